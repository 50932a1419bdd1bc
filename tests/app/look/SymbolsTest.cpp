/*
 * Checks that symbols are found by name and drawn at the asked size and in the asked colour. A
 * list of names in use is compared with what the symbol store offers, in both directions, so
 * neither a missing nor a surplus symbol gets by. Pixels are counted by a helper that also
 * compares their colour. The remaining tests cover screen scaling, unknown names and icons that
 * change with the colour scheme.
 */
#include "app/look/Symbols.h"
#include "app/look/Theme.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace moravel;

namespace {

// Every symbol the views name.
const char *const symbolsInUse[] = {
    "arrow.down.circle", "arrow.right.to.line", "arrow.triangle.2.circlepath", "arrow.uturn.backward",
    "backward.end.fill", "checkmark", "circle.lefthalf.filled", "doc.on.doc", "exclamationmark.triangle",
    "externaldrive", "folder", "forward", "forward.end.fill", "info.circle", "magnifyingglass", "music.note",
    "pause.fill", "play.fill", "plus", "rectangle.compress.vertical", "rectangle.expand.vertical", "repeat",
    "repeat.1", "shuffle", "sidebar.right", "slider.horizontal.3", "speaker.slash", "speaker.wave.1",
    "speaker.wave.2", "square.stack", "star", "star.fill", "text.badge.xmark", "trash", "xmark.circle.fill",
};

// How many pixels are drawn, and whether all of them have the colour asked for.
struct Coverage {
    int drawn = 0;
    // Stays true when nothing is drawn, so it says something only together with the pixel count.
    bool inColour = true;
};

Coverage coverage(const QPixmap &pixmap, const QColor &colour)
{
    Coverage result;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Transparent pixels are skipped. Half-covered edge pixels count as drawn, but only
            // opaque ones are compared, because the colour of a partly transparent pixel can shift
            // by rounding when alpha is multiplied in and out.
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++result.drawn;
            if (pixel.alpha() == 255 && pixel.rgb() != colour.rgb())
                result.inColour = false;
        }
    return result;
}

} // namespace

TEST(Symbols, everySymbolInUseIsDrawnInTheColourAskedFor)
{
    QStringList expected;
    for (const char *name : symbolsInUse) {
        expected << QString::fromLatin1(name);
        const QPixmap symbol = Symbols::pixmap(QString::fromLatin1(name), 14, QColor(0x20, 0x80, 0xC0), 1.0);
        // Stops the whole test, since the checks below need a pixmap to measure.
        ASSERT_FALSE(symbol.isNull()) << name;
        // The pixmap is one and a half times the symbol size: 14 * 1.5 = 21.
        EXPECT_EQ(symbol.size(), QSize(21, 21)) << name;
        const Coverage drawn = coverage(symbol, QColor(0x20, 0x80, 0xC0));
        EXPECT_GT(drawn.drawn, 20) << name;
        EXPECT_TRUE(drawn.inColour) << name;
        EXPECT_FALSE(Symbols::icon(QString::fromLatin1(name)).isNull()) << name;
    }
    // The names are compared as one sorted string, so names() has to return them in sorted order
    // as well.
    expected.sort();
    EXPECT_EQ(Symbols::names().join(u' ').toStdString(), expected.join(u' ').toStdString()); // nothing unnamed
}

TEST(Symbols, scaleWithTheScreenAndTheSize)
{
    const QPixmap sharp = Symbols::pixmap(QStringLiteral("folder"), 14, Qt::black, 2.0);
    // The screen scale multiplies the real pixels, 14 * 1.5 * 2 = 42, while the size in layout
    // units stays 42 / 2 = 21.
    EXPECT_EQ(sharp.size(), QSize(42, 42));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(21, 21));
    EXPECT_EQ(Symbols::pixmap(QStringLiteral("folder"), 20, Qt::black, 1.0).size(), QSize(30, 30));
}

TEST(Symbols, anUnknownNameDrawsNothing)
{
    // An empty name and names shaped like paths count as unknown too; they must not lead to
    // another resource.
    for (const char *name : {"no.such.symbol", "", "../colours.txt", "symbols/folder"}) {
        EXPECT_FALSE(Symbols::has(QString::fromLatin1(name))) << name;
        EXPECT_TRUE(Symbols::pixmap(QString::fromLatin1(name), 14, Qt::black, 1.0).isNull()) << name;
        EXPECT_TRUE(Symbols::icon(QString::fromLatin1(name)).isNull()) << name;
    }
    QImage canvas(30, 30, QImage::Format_ARGB32);
    // The canvas starts fully transparent, so any paint at the centre would show as alpha above 0.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    Symbols::paint(painter, QRectF(0, 0, 30, 30), QStringLiteral("no.such.symbol"), 14, Qt::black);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(15, 15).alpha(), 0);
}

TEST(Symbols, iconsFollowTheScheme)
{
    // The icon is made once, before either scheme is applied, so it has to look up its colour when
    // a pixmap is requested and not when it is built.
    const QIcon icon = Symbols::icon(QStringLiteral("trash"));
    for (ColourScheme scheme : {ColourScheme::light, ColourScheme::dark}) {
        Theme::applyScheme(scheme);
        EXPECT_TRUE(coverage(icon.pixmap(QSize(16, 16)), Theme::ink()).inColour);
        EXPECT_TRUE(coverage(icon.pixmap(QSize(16, 16), QIcon::Disabled), Theme::inkFaint()).inColour);
    }
}
