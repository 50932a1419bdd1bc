/*
 * Checks how key texts are read into Camelot keys and how keys relate to each other on a wheel of
 * twelve numbers with two letters each. Parsing is tested with a wide table for the general parser
 * and a few texts for the stricter Camelot one. The rest covers the order of the 24 keys, the
 * conversion from pitch classes, and the neighbours that count as compatible. Numbers wrap at both
 * ends, so 12 and 1 are next to each other.
 */
#include "core/music/CamelotKey.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace moravel;

namespace {
std::string show(const std::optional<CamelotKey> &key)
{
    // Turns a failed parse into a plain text, so one table can hold both accepted and refused
    // inputs.
    return key ? key->description().toStdString() : "none";
}
} // namespace

TEST(CamelotKey, parsesEveryNotation)
{
    struct Case {
        // UTF-16 text can hold the real sharp and flat signs used below. Open Key numbers sit
        // seven steps away from Camelot ones: 1m is 8A, and 6m wraps round to 1A. A text of
        // several words gives the key of a word that can be read alone, so "8 A" is A major, 11B,
        // and not 8A.
        const char16_t *text;
        const char *expected;
    } cases[] = {
        // Camelot
        {u"8A", "8A"}, {u" 8a ", "8A"}, {u"08A", "8A"}, {u"+8A", "8A"}, {u"10B", "10B"}, {u"12b", "12B"},
        {u"0A", "none"}, {u"13B", "none"}, {u"8C", "none"}, {u"-1A", "1A"} /* the hyphen splits off the word 1A */, {u"99999999999999999999A", "none"},
        // Open Key
        {u"1m", "8A"}, {u"5d", "12B"}, {u"6m", "1A"}, {u"12m", "7A"}, {u"12d", "7B"}, {u"1d", "8B"},
        {u"0m", "none"}, {u"13d", "none"},
        // Musical
        {u"Am", "8A"}, {u"A minor", "8A"}, {u"A", "11B"}, {u"A maj", "11B"}, {u"Bb", "6B"}, {u"bm", "10A"},
        {u"C#m", "12A"}, {u"Abm", "1A"}, {u"AM", "8A"}, {u"B", "1B"}, {u"D", "10B"}, {u"M", "none"},
        {u"Ebm", "2A"}, {u"F\u266Fm", "11A"}, {u"G\u266D", "2B"}, {u"E#", "7B"}, {u"Cb", "1B"}, {u"B#m", "5A"},
        {u"Am7", "none"}, {u"A dorian", "11B"}, {u"C major", "8B"}, {u"c min", "5A"},
        // Words
        {u"8A - Am", "8A"}, {u"Am/8A", "8A"}, {u"Key: 5A", "5A"}, {u"8 A", "11B"}, {u"x,4A", "4A"},
        // Nothing
        {u"", "none"}, {u"   ", "none"}, {u"hello", "none"}, {u"H", "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(show(CamelotKey::parse(QStringView(c.text))), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST(CamelotKey, camelotOnlyParserRejectsOtherNotations)
{
    // Spaces and tabs around the key and a small letter are accepted, but a gap between number and
    // letter is not.
    EXPECT_EQ(show(CamelotKey::parseCamelot(u" 11b\t")), "11B");
    EXPECT_EQ(show(CamelotKey::parseCamelot(u"Am")), "none");
    EXPECT_EQ(show(CamelotKey::parseCamelot(u"1m")), "none");
    EXPECT_EQ(show(CamelotKey::parseCamelot(u"8 A")), "none");
    // The general parser finds 1A in this text by splitting at the hyphen. This one takes the text
    // as a whole and refuses it.
    EXPECT_EQ(show(CamelotKey::parseCamelot(u"-1A")), "none");
}

TEST(CamelotKey, indexOrderAndAllKeys)
{
    const auto &all = CamelotKey::allKeys();
    ASSERT_EQ(all.size(), 24u);
    // The index equals the position in the list: 1A is 0, 1B is 1, and 12B is 23.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].index(), int(i));
    EXPECT_EQ(all.front().description(), "1A");
    EXPECT_EQ(all[1].description(), "1B");
    EXPECT_EQ(all.back().description(), "12B");
    // The number decides before the letter, so 2B comes before 3A.
    EXPECT_LT((CamelotKey{2, CamelotKey::Mode::b}), (CamelotKey{3, CamelotKey::Mode::a}));
}

TEST(CamelotKey, fromPitchClass)
{
    // Pitch 0 is C, and values outside 0 to 11 wrap: 14 becomes 2, D minor. -13 becomes 11, B
    // minor, which a bare C++ remainder would not give, as it yields -1.
    struct Case {
        int pitch;
        bool minor;
        const char *expected;
    } cases[] = {{9, true, "8A"}, {0, false, "8B"}, {-1, false, "1B"}, {14, true, "7A"}, {-13, true, "10A"}, {6, false, "2B"}};
    for (const auto &c : cases)
        EXPECT_EQ(CamelotKey::fromPitchClass(c.pitch, c.minor).description(), c.expected) << c.pitch;
}

TEST(CamelotKey, mixingPartners)
{
    // Joins the keys in the order given, so the comparisons below check the order as well as the
    // content.
    auto texts = [](const std::vector<CamelotKey> &keys) {
        QStringList out;
        for (const auto &k : keys)
            out << k.description();
        return out.join(' ').toStdString();
    };
    const CamelotKey oneA{1, CamelotKey::Mode::a};
    const CamelotKey twelveB{12, CamelotKey::Mode::b};
    // The key itself comes first, then one number down, one up, and the same number with the other
    // letter. The boosted list adds two down and two up.
    EXPECT_EQ(texts(CamelotKey::compatibleKeys(oneA, false)), "1A 12A 2A 1B");
    EXPECT_EQ(texts(CamelotKey::compatibleKeys(oneA, true)), "1A 12A 2A 1B 11A 3A");
    EXPECT_EQ(texts(CamelotKey::compatibleKeys(twelveB, true)), "12B 11B 1B 12A 10B 2B");
    // 25 steps back are two full turns and one step, which leads from 1 to 12.
    EXPECT_EQ(CamelotKey::shifted(oneA, -25).description(), "12A");
    EXPECT_EQ(CamelotKey::relative(twelveB).description(), "12A");

    // 3A and 4B differ in both number and letter and never match. 12A and 2A are two steps apart
    // across the wrap, so they match only when boosted.
    struct Case {
        const char16_t *a;
        const char16_t *b;
        bool plain;
        bool boosted;
    } cases[] = {
        {u"3A", u"3B", true, true}, {u"3A", u"4B", false, false}, {u"12A", u"2A", false, true},
        {u"5A", u"8A", false, false}, {u"12B", u"1B", true, true}, {u"7A", u"7A", true, true},
    };
    for (const auto &c : cases) {
        // The result is dereferenced unchecked, so each text in the table must be a valid key.
        const auto a = *CamelotKey::parse(QStringView(c.a));
        const auto b = *CamelotKey::parse(QStringView(c.b));
        EXPECT_EQ(CamelotKey::isCompatible(a, b, false), c.plain);
        EXPECT_EQ(CamelotKey::isCompatible(a, b, true), c.boosted);
        // Swapping the two keys must not change the answer.
        EXPECT_EQ(CamelotKey::isCompatible(b, a, true), c.boosted);
    }
}
