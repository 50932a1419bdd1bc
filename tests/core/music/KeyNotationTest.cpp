/*
 * Checks how a Camelot key is written in the musical, Camelot and Open Key notations, and that
 * each spelling can be read back. It also fixes the raw names and the labels of the notations. The
 * round trip ties the spelling code to CamelotKey::parse, so a change to either one can break it.
 */
#include "core/music/KeyNotation.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {
CamelotKey key(int number, CamelotKey::Mode mode)
{
    return CamelotKey{number, mode};
}
constexpr auto A = CamelotKey::Mode::a;
constexpr auto B = CamelotKey::Mode::b;
} // namespace

TEST(KeyNotation, spellsEveryKeyInEachNotation)
{
    // Entry n - 1 belongs to Camelot number n, and each step up is a fifth: number 8 gives Am and
    // C, number 9 Em and G. The mix of sharps and flats is part of the expected output, with F#m
    // next to Dbm.
    const char *minor[] = {"Abm", "Ebm", "Bbm", "Fm", "Cm", "Gm", "Dm", "Am", "Em", "Bm", "F#m", "Dbm"};
    const char *major[] = {"B", "F#", "Db", "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E"};
    for (int n = 1; n <= 12; ++n) {
        EXPECT_EQ(KeyNotations::text(KeyNotation::musical, key(n, A)), minor[n - 1]) << n;
        EXPECT_EQ(KeyNotations::text(KeyNotation::musical, key(n, B)), major[n - 1]) << n;
        EXPECT_EQ(KeyNotations::text(KeyNotation::camelot, key(n, A)), QString::number(n) + "A");
        EXPECT_EQ(KeyNotations::text(KeyNotation::camelot, key(n, B)), QString::number(n) + "B");
    }
    // The Open Key number is the Camelot number moved back by seven on the wheel: 8 becomes 1, 1
    // wraps to 6, and 12 becomes 5.
    struct Case {
        CamelotKey key;
        const char *openKey;
    } cases[] = {{key(8, B), "1d"}, {key(8, A), "1m"}, {key(1, A), "6m"}, {key(12, B), "5d"},
                 {key(7, A), "12m"}, {key(6, B), "11d"}};
    for (const Case &c : cases)
        EXPECT_EQ(KeyNotations::text(KeyNotation::openKey, c.key), c.openKey) << c.key.description().toStdString();
}

TEST(KeyNotation, everySpellingParsesBackToItsKey)
{
    // The parser is not told which notation it gets, so no spelling may be mistaken for a
    // different key in another notation.
    for (const CamelotKey &k : CamelotKey::allKeys())
        for (KeyNotation notation : KeyNotations::allCases)
            EXPECT_EQ(CamelotKey::parse(KeyNotations::text(notation, k)), k)
                << KeyNotations::text(notation, k).toStdString();
}

TEST(KeyNotation, storedNamesAndLabels)
{
    struct Case {
        KeyNotation notation;
        const char *raw;
        const char *label;
    } cases[] = {{KeyNotation::musical, "musical", "Musical"},
                 {KeyNotation::camelot, "camelot", "Camelot"},
                 {KeyNotation::openKey, "openKey", "Open Key"}};
    for (const Case &c : cases) {
        // Raw names must convert both ways. Changing one would make names saved earlier
        // unreadable.
        EXPECT_EQ(KeyNotations::rawValue(c.notation), c.raw);
        EXPECT_EQ(KeyNotations::fromRawValue(c.raw), c.notation);
        EXPECT_EQ(KeyNotations::label(c.notation), c.label);
    }
    // Raw names match exactly, including case. Labels and the empty text give no notation instead
    // of a default.
    for (const char *other : {"", "Musical", "openkey", "Open Key"})
        EXPECT_EQ(KeyNotations::fromRawValue(other), std::nullopt) << other;
}
