/*
 * Checks the chain from the colour table text to the colours and fonts the views use. The table
 * compiled into the program is parsed and compared with the theme's tokens, then its inks are
 * measured against the surfaces for contrast. Small hand-written or altered tables show how bad
 * lines and missing names are reported. Other tests compare addresses, to prove that colours and
 * fonts are built once and handed out by reference, and switch the current scheme, which is shared
 * by the whole process.
 */
#include "app/look/ColourTable.h"
#include "app/look/Theme.h"
#include "tests/app/Contrast.h"

#include <QFile>
#include <QFont>
#include <gtest/gtest.h>

using namespace moravel;

namespace {

// Reads the table from the Qt resources. A failed open is reported with EXPECT because the fatal
// ASSERT macros return without a value and cannot be used in a function that returns one; the
// caller then parses an empty table and fails as well.
QByteArray compiledTable()
{
    QFile file(QStringLiteral(":/moravel/colours.txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(Theme, everyTokenResolvesInBothSchemesFromTheCompiledTable)
{
    const ColourTable table = ColourTable::parse(compiledTable());
    // No token lacks a row, and the equal sizes below then leave no room for a row without a
    // token.
    EXPECT_EQ(Theme::missingFrom(table), QStringList());
    EXPECT_EQ(table.colours.size(), Theme::colourCount); // no colour the program never uses
    // A fixed count makes adding or removing a token a deliberate step that has to be repeated
    // here.
    EXPECT_EQ(Theme::colourCount, 70);
    for (ThemeColour token : Theme::allColours()) {
        const QString name = Theme::name(token);
        for (ColourScheme scheme : {ColourScheme::light, ColourScheme::dark}) {
            const QColor &colour = Theme::colour(token, scheme);
            EXPECT_TRUE(colour.isValid()) << name.toStdString();
            // The lookup returns a temporary, which this reference keeps alive to the end of the
            // block.
            const SchemeColours &row = table.colours.value(name);
            EXPECT_EQ(colour, scheme == ColourScheme::light ? row.light : row.dark) << name.toStdString();
        }
    }
}

TEST(Theme, contrastsFollowTheWebGuidelinesMeasure)
{
    // Black on white is (1 + 0.05) / (0 + 0.05) = 21, and swapping the two must not change the
    // ratio.
    EXPECT_DOUBLE_EQ(test::contrastRatio(Qt::black, Qt::white), 21);
    EXPECT_DOUBLE_EQ(test::contrastRatio(Qt::white, Qt::black), 21);
    EXPECT_DOUBLE_EQ(test::contrastRatio(QColor("#777777"), QColor("#777777")), 1);
    // #767676 is the lightest grey that reads at 4.5:1 on white; #777777 falls just short.
    EXPECT_GE(test::contrastRatio(QColor("#767676"), Qt::white), 4.5);
    EXPECT_LT(test::contrastRatio(QColor("#777777"), Qt::white), 4.5);
}

// Text that carries a value reads at 4.5:1 or more on every surface text is drawn on, in both
// schemes; a measured value is fainter than a tagged one; the faint ink of hints and of what
// cannot be used stays below the inks of values, but at 3:1 or more.
TEST(Theme, inksReadOnEverySurfaceInBothSchemes)
{
    const ColourTable table = ColourTable::parse(compiledTable());
    // Reads straight from the parsed table, so the test does not depend on the current scheme.
    const auto colour = [&](const char *name, ColourScheme scheme) {
        const SchemeColours found = table.colours.value(QString::fromLatin1(name));
        return scheme == ColourScheme::light ? found.light : found.dark;
    };
    for (ColourScheme scheme : {ColourScheme::light, ColourScheme::dark}) {
        for (const char *surface : {"bg", "surface", "surfaceRaised", "well"}) {
            // Names the scheme and surface in each failure message of this round, since the checks
            // themselves print only the ink.
            SCOPED_TRACE(testing::Message() << (scheme == ColourScheme::light ? "light " : "dark ") << surface);
            const auto contrast = [&](const char *ink) { return test::contrastRatio(colour(ink, scheme), colour(surface, scheme)); };
            for (const char *ink : {"ink", "inkMuted", "inkMeasured"})
                EXPECT_GE(contrast(ink), 4.5) << ink;
            // The order must be strict on every surface: muted over measured over faint.
            EXPECT_GT(contrast("inkMuted"), contrast("inkMeasured"));
            EXPECT_GT(contrast("inkMeasured"), contrast("inkFaint"));
            EXPECT_GE(contrast("inkFaint"), 3.0);
        }
    }
}

TEST(Theme, aTokenIsBuiltOnceAndReadInTheCurrentScheme)
{
    // Kept to be restored at the end, because applyScheme changes the scheme for the tests that
    // run afterwards.
    const ColourScheme before = Theme::scheme();
    Theme::applyScheme(ColourScheme::light);
    const QColor *first = &Theme::surface();
    // Equal addresses show that the second call hands out the same object instead of building a
    // new one.
    EXPECT_EQ(first, &Theme::surface());
    EXPECT_EQ(first, &Theme::colour(ThemeColour::surface, ColourScheme::light));
    EXPECT_EQ(Theme::playhead(), Theme::colour(ThemeColour::playhead, ColourScheme::light));

    Theme::applyScheme(ColourScheme::dark);
    EXPECT_EQ(&Theme::surface(), &Theme::colour(ThemeColour::surface, ColourScheme::dark));
    // The pointer still leads to the light colour after the switch, since each scheme has its own
    // stored object.
    EXPECT_NE(Theme::surface(), *first); // the two schemes differ where it shows
    Theme::applyScheme(ColourScheme::light);
    EXPECT_EQ(&Theme::surface(), first);
    Theme::applyScheme(before);
}

TEST(Theme, cratesFollowSlotOrder)
{
    // Slots count from 0 and names from 1, so slot 4 is crate5.
    EXPECT_EQ(&Theme::crate(0), &Theme::crate1());
    EXPECT_EQ(&Theme::crate(4), &Theme::crate5());
    EXPECT_EQ(&Theme::crate(8), &Theme::crate9());
    EXPECT_EQ(Theme::name(ThemeColour::crate9), "crate9");
}

TEST(Theme, readsColourTableLinesAndReportsTheBadOnes)
{
    const ColourTable table = ColourTable::parse("# comment\n"
                                                 "\n"
                                                 "  ink      #1d1D1f   #EDEDEF  \n"
                                                 "rowHover\t#0000000E\t#FFFFFF10\n"
                                                 "ink #000000 #FFFFFF\n"
                                                 "line #DEDCD7\n"
                                                 "well #E4E3DG #0C0C0E\n"
                                                 "bg #ECEBE #111113\n"
                                                 "surface #+ECEB1 #111113\n");
    ASSERT_EQ(table.colours.size(), 2);
    EXPECT_EQ(table.colours["ink"].light, QColor(0x1D, 0x1D, 0x1F));
    EXPECT_EQ(table.colours["ink"].dark, QColor(0xED, 0xED, 0xEF));
    // Qt's own eight-digit notation puts alpha first, so such a text cannot simply be passed to
    // QColor.
    EXPECT_EQ(table.colours["rowHover"].light, QColor(0, 0, 0, 0x0E)); // alpha last
    EXPECT_EQ(table.colours["rowHover"].dark, QColor(255, 255, 255, 0x10));
    ASSERT_EQ(table.problems.size(), 5);
    // Comments and blank lines count towards the number, so it matches what an editor shows.
    EXPECT_TRUE(table.problems[0].startsWith("Line 5: ")); // the second "ink" is refused
    EXPECT_TRUE(table.problems[1].startsWith("Line 6: "));
    EXPECT_TRUE(table.problems[4].startsWith("Line 9: "));
}

TEST(Theme, aTableWithoutANameTheViewsUseIsIncomplete)
{
    QByteArray text = compiledTable();
    // The line break and the space around the name limit the change to the table entry itself,
    // leaving mentions elsewhere alone.
    text.replace("\nplayhead ", "\nplayhed ");
    const QStringList missing = Theme::missingFrom(ColourTable::parse(text));
    // Only the lost name is reported; the misspelt row that took its place adds no entry to this
    // list.
    ASSERT_EQ(missing.size(), 1);
    EXPECT_TRUE(missing[0].contains("playhead"));
}

TEST(Theme, fontsHaveTheirSizesAndWeightsInPixels)
{
    struct Row {
        // Refers to the theme's own font object, so the rows copy nothing.
        const QFont &font;
        int pixels;
        QFont::Weight weight;
        bool monospaced;
    };
    const Row rows[] = {
        {Theme::system20Semibold(), 20, QFont::DemiBold, false}, {Theme::system15Semibold(), 15, QFont::DemiBold, false},
        {Theme::system13(), 13, QFont::Normal, false},           {Theme::system12(), 12, QFont::Normal, false},
        {Theme::system12Semibold(), 12, QFont::DemiBold, false}, {Theme::system11(), 11, QFont::Normal, false},
        {Theme::system10Semibold(), 10, QFont::DemiBold, false}, {Theme::mono13Medium(), 13, QFont::Medium, true},
        {Theme::mono11Medium(), 11, QFont::Medium, true},        {Theme::mono10Semibold(), 10, QFont::DemiBold, true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.font.pixelSize(), row.pixels);
        EXPECT_EQ(row.font.weight(), row.weight);
        // Comparing the two booleans checks both ways: a monospaced font must have the hint, and
        // the others must not.
        EXPECT_EQ(row.font.styleHint() == QFont::Monospace, row.monospaced) << row.pixels;
    }
    EXPECT_EQ(&Theme::system13(), &Theme::system13());
}
