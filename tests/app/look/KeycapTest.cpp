/*
 * Checks small static look widgets by size, by drawn pixels and by what assistive technology
 * reads. Keycaps are measured against their own font and rendered in both sizes, while hairlines
 * are stretched along one axis to show that the other stays one pixel thick. Pixel checks compare
 * with the light scheme's colours.
 */
#include "tests/app/ControlTestSupport.h"

#include "app/look/Hairline.h"
#include "app/look/Keycap.h"
#include "app/look/SectionLabel.h"

#include <QAccessible>
#include <QFontMetricsF>

#include <cmath>

using namespace moravel;
using namespace moravel::test;

TEST(Keycap, hasItsMinimumSideAndGrowsWithItsText)
{
    struct Row {
        const char *text;
        bool small;
    };
    for (const Row row : {Row{"K", false}, Row{"1", true}, Row{"Ctrl+O", false}, Row{"Ctrl+Shift+D", true}, Row{"Space", false},
                          Row{"Delete", true}}) {
        const QString text = QString::fromUtf8(row.text);
        const int side = row.small ? 16 : 18;
        // The text gets 8 pixels of room in total and is rounded up so that it is not clipped: an
        // advance of 20.3 gives 28.3 and so 29. A narrow text such as "K" falls back to the side
        // length, which makes the cap square.
        const int textWidth = int(std::ceil(QFontMetricsF(Keycap::font(row.small)).horizontalAdvance(text) + 8));
        Keycap keycap(text, row.small);
        EXPECT_EQ(keycap.sizeHint(), QSize(qMax(side, textWidth), side)) << row.text;
        EXPECT_GE(keycap.sizeHint().width(), side);
    }
}

TEST(Keycap, onlyTheFullSizeHasABaseLine)
{
    const QColor border = Theme::colour(ThemeColour::controlBorder, ColourScheme::light);
    const QColor face = Theme::colour(ThemeColour::surfaceRaised, ColourScheme::light);
    for (bool small : {false, true}) {
        Keycap keycap(QStringLiteral("Space"), small);
        keycap.resize(keycap.sizeHint());
        const QImage image = drawn(keycap);
        // Half-way between the text and the left edge, one row above the outline.
        const QPoint base(5, image.height() - 2);
        // This row tells the sizes apart: the full size has the border colour here, a thicker
        // bottom edge, and the small one still shows its face.
        EXPECT_TRUE(closeColours(image.pixelColor(base), small ? face : border)) << small;
        EXPECT_TRUE(closeColours(image.pixelColor(5, image.height() - 1), border)) << small;
    }
}

TEST(Keycap, andSectionLabelReadAsTheirText)
{
    Keycap keycap(QStringLiteral("Ctrl+O"), true);
    // The interface belongs to Qt's accessibility cache and is not deleted here.
    QAccessibleInterface *key = QAccessible::queryAccessibleInterface(&keycap);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->role(), QAccessible::StaticText);
    EXPECT_EQ(key->text(QAccessible::Name), "Ctrl+O");

    SectionLabel label(QStringLiteral("Destinations"));
    QAccessibleInterface *caption = QAccessible::queryAccessibleInterface(&label);
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->role(), QAccessible::StaticText);
    EXPECT_EQ(caption->text(QAccessible::Name), "Destinations");
    // 0.6 is 38.4 sixty-fourths, so the stored value can be off by a fraction of one step.
    EXPECT_NEAR(SectionLabel::font().letterSpacing(), 0.6, 1.0 / 64); // kept in 64ths
    EXPECT_EQ(SectionLabel::font().pixelSize(), 10);
}

TEST(Hairline, isOnePointOfLineColour)
{
    Hairline across;
    // Only the length is set; the thickness must come from the widget itself.
    across.resize(40, across.height());
    VerticalHairline down;
    down.resize(down.width(), 40);
    EXPECT_EQ(across.height(), 1);
    EXPECT_EQ(down.width(), 1);
    const QColor line = Theme::colour(ThemeColour::line, ColourScheme::light);
    EXPECT_TRUE(closeColours(drawn(across).pixelColor(20, 0), line));
    EXPECT_TRUE(closeColours(drawn(down).pixelColor(0, 20), line));
}
