/*
 * Checks two widgets that show a track's properties: a table of names and values, and a badge that
 * names a format. The table is filled through setFields and read back through its labels, and its
 * copy function is checked on the real clipboard. The badge is drawn into an image for each tone
 * and judged by the colour of two pixels.
 */
#include "app/properties/FieldTable.h"
#include "app/properties/FormatBadgeLabel.h"

#include "app/look/FormatBadgeLook.h"
#include "tests/app/ControlTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

TEST(FieldTable, rowsInOrderWithLongValuesWrappingAndPlainText)
{
    FieldTable table;
    table.setFields({{"Codec", "FLAC"}, {"Comment", "first line\nsecond line"}, {"Title", "<b>Bold</b> & Co"}});
    table.resize(500, table.sizeHint().height());
    // The last row must exist before the checks below dereference the labels.
    ASSERT_NE(table.valueLabel(2), nullptr);
    EXPECT_EQ(table.nameLabel(0)->text(), "Codec");
    EXPECT_EQ(table.nameLabel(0)->width(), FieldTable::nameWidth);
    EXPECT_EQ(table.valueLabel(1)->text(), "first line\nsecond line");
    EXPECT_TRUE(table.valueLabel(1)->wordWrap());
    // With QLabel's automatic text format, "<b>Bold</b> & Co" would be taken for markup and lose
    // its tags on screen.
    EXPECT_EQ(table.valueLabel(2)->textFormat(), Qt::PlainText);
    EXPECT_TRUE(table.valueLabel(2)->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(table.valueLabel(3), nullptr);

    // A second call replaces the rows instead of adding to them, so even row 0 is gone.
    table.setFields({});
    EXPECT_EQ(table.valueLabel(0), nullptr);
    EXPECT_EQ(table.sizeHint().height(), 0) << "an empty list draws nothing";
}

TEST(FieldTable, copyPutsTheWholeValueAsPlainText)
{
    FieldTable::copyValue(QStringLiteral("first line\nsecond line"));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), "first line\nsecond line");
    EXPECT_FALSE(data->hasHtml());
    EXPECT_FALSE(data->hasImage());
}

TEST(FormatBadgeLabel, eachToneDrawsItsChip)
{
    using T = FormatBadge::Tone;
    const auto light = [](ThemeColour token) { return Theme::colour(token, ColourScheme::light); };
    struct Case {
        T tone;
        std::optional<ThemeColour> fill;
        std::optional<ThemeColour> border;
    } cases[] = {
        {T::plain, std::nullopt, ThemeColour::line},
        {T::lossless, ThemeColour::okSoft, std::nullopt},
        {T::low, ThemeColour::dangerSoft, std::nullopt},
        {T::cutShort, std::nullopt, ThemeColour::danger},
    };
    for (const Case &c : cases) {
        FormatBadgeLabel label(FormatBadge(QStringLiteral("MP3 320"), c.tone));
        label.resize(label.sizeHint());
        EXPECT_EQ(label.height(), 16);
        const QImage image = drawn(label);
        // Inside the chip, clear of the text; and its left edge at mid-height.
        const QColor inside = image.pixelColor(2, 3);
        const QColor edge = image.pixelColor(0, 8);
        // Without a fill of its own, the chip shows the window's background, and the same colour
        // then lies under the border.
        const QColor fill = c.fill ? composed(light(*c.fill), windowBackground()) : windowBackground();
        EXPECT_TRUE(closeColours(inside, fill, 6)) << int(c.tone);
        // A border is matched loosely, within 24, and a plain edge within 6. Without a border the
        // edge must have the fill's colour, so a stray line fails too.
        if (c.border)
            EXPECT_TRUE(closeColours(edge, composed(light(*c.border), fill), 24)) << int(c.tone);
        else
            EXPECT_TRUE(closeColours(edge, fill, 6)) << int(c.tone);
    }
}
