/*
 * Checks how a Camelot key leads to its colour: number and mode give an index, the index picks a
 * theme token, and the token names the colour. One test samples that path from both ends, the
 * other walks the full key list in both schemes.
 */
#include "app/look/KeyColourTable.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace moravel;

TEST(KeyColourTable, takesTheKeyTokensInCamelotOrder)
{
    using Mode = CamelotKey::Mode;
    struct Row {
        int number;
        Mode mode;
        int index;
        ThemeColour token;
    };
    // The index is two per number plus one for mode b, so 8b gives (8 - 1) * 2 + 1 = 15.
    const Row rows[] = {
        {1, Mode::a, 0, ThemeColour::key1a},    {1, Mode::b, 1, ThemeColour::key1b},
        {2, Mode::a, 2, ThemeColour::key2a},    {7, Mode::b, 13, ThemeColour::key7b},
        {8, Mode::a, 14, ThemeColour::key8a},   {8, Mode::b, 15, ThemeColour::key8b},
        {10, Mode::a, 18, ThemeColour::key10a}, {11, Mode::b, 21, ThemeColour::key11b},
        {12, Mode::a, 22, ThemeColour::key12a}, {12, Mode::b, 23, ThemeColour::key12b},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(KeyColourTable::indexOf(row.number, row.mode), row.index) << row.number;
        EXPECT_EQ(KeyColourTable::tokenFor(row.number, row.mode), row.token) << row.number;
        // Comparing addresses demands a reference to the theme's own colour, not an equal copy.
        EXPECT_EQ(&KeyColourTable::keyColour(CamelotKey{row.number, row.mode}), &Theme::colour(row.token));
    }
}

TEST(KeyColourTable, everyKeyHasAColourOfItsOwnNamedAfterIt)
{
    QSet<ThemeColour> seen;
    for (const CamelotKey &key : CamelotKey::allKeys()) {
        const ThemeColour token = KeyColourTable::tokens()[size_t(key.index())];
        EXPECT_EQ(Theme::name(token), "key" + key.description().toLower());
        seen.insert(token);
        for (ColourScheme scheme : {ColourScheme::light, ColourScheme::dark})
            EXPECT_TRUE(Theme::colour(token, scheme).isValid());
    }
    // The set drops duplicates, so two keys sharing a token would leave it too small.
    EXPECT_EQ(seen.size(), KeyColourTable::size);
}
