/*
 * Checks blank detection and trimming, the ordering of names and the parsing of plain numbers,
 * mostly through tables of UTF-16 literals. The ordering is tested pair by pair and then as a
 * whole sort repeated under several locales, because the result must not depend on the user's
 * settings.
 */
#include "core/base/Text.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>

using namespace moravel;

TEST(Text, blankMeansOnlySpaceSeparatorsAndTabs)
{
    struct Case {
        const char16_t *text;
        bool blank;
    } cases[] = {
        {u"", true},
        {u"   ", true},
        {u"\t \t", true},
        {u"\u00A0\u2003\u3000", true}, // no-break, em and ideographic spaces
        {u"\n", false},
        {u" \r\n ", false},
        {u" a ", false},
        {u"\u200B", false}, // a zero-width space is a format character, not a separator
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text::isBlank(QStringView(c.text)), c.blank) << QString::fromUtf16(c.text).toStdString();
}

TEST(Text, trimmingKeepsLineBreaksAndInnerSpaces)
{
    // The no-break space goes along with the ordinary space and the tab, but a line break is not a
    // blank, so it stays at either end.
    EXPECT_EQ(Text::trimmedBlanks(u" \tA minor\u00A0"), u"A minor");
    EXPECT_EQ(Text::trimmedBlanks(u"\nx\n"), u"\nx\n");
    EXPECT_EQ(Text::trimmedBlanks(u"   "), u"");
}

TEST(Text, comparesLikeTheFileBrowser)
{
    // Runs of digits compare by value, so 2 comes before 10 and 02 equals 2, even for runs too
    // long for a 64-bit integer. Case makes no difference. Accents decide only between equal
    // letters, and then the first difference from the left counts: coté comes before côte because
    // the o already differs.
    struct Case {
        const char16_t *a;
        const char16_t *b;
        int expected;
    } cases[] = {
        {u"Track 2", u"Track 10", -1},
        {u"track 10", u"Track 9", 1},
        {u"ABC", u"abc", 0},
        {u"a", u"B", -1},
        {u"Track 02", u"Track 2", 0},
        {u"Track 007", u"Track 10", -1},
        {u"x99999999999999999999999", u"x100000000000000000000000", -1},
        {u"resume", u"résumé", -1},
        {u"résumé", u"resumes", -1},   // the accent counts only after the letters
        {u"Éclair", u"eclair", 1},
        {u"e\u0301", u"\u00E9", 0},    // canonically equivalent
        {u"cote", u"coté", -1},
        {u"coté", u"côte", -1},
        {u"a b", u"ab", -1},           // a space before any letter
        {u"a_b", u"a1", -1},           // punctuation before digits
        {u"a1", u"aa", -1},            // digits before letters
        {u"Track 2.mp3", u"Track 2b.mp3", -1},
        {u"", u"a", -1},
        {u"a", u"", 1},
        {u"", u"", 0},
        {u"\U0001F3B5 song", u"\U0001F3B5 song", 0},
    };
    for (const auto &c : cases) {
        const int result = Text::compare(QStringView(c.a), QStringView(c.b));
        // Reduces the result to its sign, so a result of 5 becomes 1 - 0 = 1 and -3 becomes 0 - 1
        // = -1; the magnitude carries no meaning here.
        EXPECT_EQ((result > 0) - (result < 0), c.expected)
            << QString::fromUtf16(c.a).toStdString() << " vs " << QString::fromUtf16(c.b).toStdString();
        // Swapping the sides must flip the sign and leave equality at 0, since sorting relies on
        // both directions agreeing.
        const int reverse = Text::compare(QStringView(c.b), QStringView(c.a));
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.expected);
    }
}

TEST(Text, orderIsTheSameInEveryLocale)
{
    const QStringList names{"Zebra", "äpfel", "apfel", "Track 10", "track 9", "İstanbul", "istanbul", "Ω", "Öl", "ol", "_x", "10", "9"};
    auto sorted = [&names] {
        QStringList copy = names;
        // A stable sort keeps equal names in their listed order, so a changed result can come only
        // from the comparison.
        std::stable_sort(copy.begin(), copy.end(), [](const QString &a, const QString &b) { return Text::lessThan(a, b); });
        return copy;
    };
    const char *const locales[] = {"C", "C.UTF-8", "tr_TR.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8"};
    // The environment, the C library and Qt each hold a locale of their own, so all three are set,
    // here for the reference and again for each locale in the loop.
    setenv("LC_ALL", "C", 1);
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    const QStringList reference = sorted();
    for (const char *locale : locales) {
        setenv("LC_ALL", locale, 1);
        setenv("LANG", locale, 1);
        // For a locale that is not installed this call changes nothing, but the environment and
        // Qt's default are switched all the same.
        std::setlocale(LC_ALL, locale);
        // Cuts the encoding off, so tr_TR.UTF-8 becomes tr_TR.
        QLocale::setDefault(QLocale(QString::fromLatin1(locale).section('.', 0, 0)));
        EXPECT_EQ(sorted(), reference) << locale;
    }
    // The accented name must follow its plain twin directly, as the accent is only a tie-break.
    EXPECT_EQ(reference.indexOf("apfel") + 1, reference.indexOf("äpfel"));
    EXPECT_LT(reference.indexOf("track 9"), reference.indexOf("Track 10"));
}

TEST(Text, plainNumbersTakeOneSignAndNothingAround)
{
    // The two columns differ where the type matters: 2.5 and 1e3 are no whole numbers but valid
    // decimals, and the run of nines overflows long long, which gives nullopt instead of a clamped
    // value, while a double rounds it to 1e20.
    const struct {
        const char16_t *text;
        std::optional<long long> whole;
        std::optional<double> decimal;
    } cases[] = {
        {u"42", 42, 42.0},
        {u"+42", 42, 42.0},
        {u"-42", -42, -42.0},
        {u"2.5", std::nullopt, 2.5},
        {u"1e3", std::nullopt, 1000.0},
        {u"", std::nullopt, std::nullopt},
        {u"+", std::nullopt, std::nullopt},
        {u"+-1", std::nullopt, std::nullopt},
        {u"++1", std::nullopt, std::nullopt},
        {u" 1", std::nullopt, std::nullopt},
        {u"1 ", std::nullopt, std::nullopt},
        {u"2,5", std::nullopt, std::nullopt},
        {u"\uff11", std::nullopt, std::nullopt}, // a fullwidth digit
        {u"99999999999999999999", std::nullopt, 1e20},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(Text::plainNumber<long long>(text), c.whole) << text.toStdString();
        EXPECT_EQ(Text::plainNumber<double>(text), c.decimal) << text.toStdString();
    }
}
