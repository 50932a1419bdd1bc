/*
 * Pins how star counts from 1 to 5 convert to and from a popularimeter byte with its owner, a
 * percentage, a digit and free text. Writing gives one fixed value per star, while reading accepts
 * the values in between. The readers answer an unrated track with an empty optional, which keeps
 * it apart from a low rating.
 */
#include "core/tags/TrackRating.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>

using namespace moravel;

TEST(TrackRating, ourPopularimeterBytesReadBackAsTheirStars)
{
    // The star changes at 32, 96, 160 and 224, so 95 gives 2 and 96 gives 3. Zero reads as no
    // rating, which is why the round trip starts at one star.
    const QString owner = TrackRating::popmOwner;
    for (int stars = 1; stars <= 5; ++stars)
        EXPECT_EQ(TrackRating::stars(owner, TrackRating::popmValue(stars)), stars);
    struct Case {
        qint64 value;
        std::optional<int> stars;
    } cases[] = {{1, 1}, {64, 2}, {128, 3}, {196, 4}, {255, 5}, {31, 1}, {32, 2}, {95, 2}, {96, 3},
                 {159, 3}, {160, 4}, {223, 4}, {224, 5}, {0, std::nullopt}, {-4, std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(TrackRating::stars(owner, c.value), c.stars) << c.value;
}

TEST(TrackRating, theDjOwnerUsesFiftyOnePerStar)
{
    // Rounded division by 51 fits the rows: 76 / 51 is 1.49 and gives 1, 77 / 51 is 1.51 and gives
    // 2. The result is held within 1 to 5, so 25 still gives 1 and 1000 gives 5.
    const QString dj = TrackRating::djOwner;
    struct Case {
        qint64 value;
        int stars;
    } cases[] = {{51, 1}, {102, 2}, {153, 3}, {204, 4}, {255, 5}, {25, 1}, {26, 1}, {77, 2}, {76, 1}, {1000, 5}};
    for (const Case &c : cases)
        EXPECT_EQ(TrackRating::stars(dj, c.value), c.stars) << c.value;
    // The same bytes from anyone else follow the general scale.
    EXPECT_EQ(TrackRating::stars("someone@example.com", 51), 2);
}

TEST(TrackRating, writtenForms)
{
    const int bytes[] = {0, 1, 64, 128, 196, 255};
    for (int stars = 0; stars <= 5; ++stars)
        EXPECT_EQ(TrackRating::popmValue(stars), bytes[stars]);
    // Star counts out of range are clamped here and at the top of percentText, whereas text(6)
    // gives nothing.
    EXPECT_EQ(TrackRating::popmValue(-3), 0);
    EXPECT_EQ(TrackRating::popmValue(9), 255);

    EXPECT_EQ(TrackRating::percentText(0), std::nullopt);
    EXPECT_EQ(TrackRating::percentText(-1), std::nullopt);
    EXPECT_EQ(TrackRating::percentText(1), "20");
    EXPECT_EQ(TrackRating::percentText(4), "80");
    EXPECT_EQ(TrackRating::percentText(7), "100");

    EXPECT_EQ(TrackRating::text(3), "3");
    EXPECT_EQ(TrackRating::text(0), std::nullopt);
    EXPECT_EQ(TrackRating::text(6), std::nullopt);
    EXPECT_EQ(TrackRating::text(std::nullopt), std::nullopt);
}

TEST(TrackRating, popularimeterListing)
{
    // A line is an owner, a tab and a number, which may carry a sign but no blank or trailing
    // letter. The -128 counts as no rating, so the next frame's 255 decides.
    struct Case {
        const char *listing;
        std::optional<int> stars;
    } cases[] = {
        // Our own frame decides alone, even when it holds no rating.
        {"Windows Media Player 9 Series\t0\nother\t255\n", std::nullopt},
        {"other\t255\nWindows Media Player 9 Series\t64\n", 2},
        {"Windows Media Player 9 Series\t196\nWindows Media Player 9 Series\t1\n", 4},
        // Otherwise the first frame with a rating, by its own owner's scale.
        {"other\t0\nthird\t64\n", 2},
        {"other\t0\ntraktor@native-instruments.de\t102\nthird\t255\n", 2},
        {"only a line without a tab\n", std::nullopt},
        {"a\tb\tc\n", std::nullopt},
        {"a\t\n", std::nullopt},
        {"a\t12x\n", std::nullopt},
        {"a\t 12\n", std::nullopt},
        {"a\t+128\n", 3},
        {"a\t-128\nb\t255\n", 5},
        {"\tr\n\n\r\nx\t128\r\n", 3},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackRating::fromPopmList(QString::fromUtf8(c.listing)), c.stars) << c.listing;
    // Unicode line separators end lines too.
    EXPECT_EQ(TrackRating::fromPopmList(QStringLiteral(u"a\tb\u2028x\t255")), 5);
}

TEST(TrackRating, fromText)
{
    // The rows fit three scales. Below 1 is a fraction of five stars (0.5 * 5 = 2.5, rounded to
    // 3), 1 to 5 are stars, and above that up to 100 is a percentage (5.4 / 20 = 0.27, raised to
    // 1).
    struct Case {
        const char *text;
        std::optional<int> stars;
    } cases[] = {
        {"60", 3}, {"3", 3}, {"0.5", 3}, {"3,5", 4}, {"0.1", 1}, {"5.4", 1}, {"100", 5}, {"1", 1}, {"5", 5},
        {"80", 4}, {" \t4\t ", 4}, {"1e2", 5}, {"+3", 3},
        {"0", std::nullopt}, {"-3", std::nullopt}, {"101", std::nullopt}, {"great", std::nullopt},
        {"", std::nullopt}, {"\n3", std::nullopt}, {"3\n", std::nullopt}, {"3 stars", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"+-3", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackRating::fromText(QString::fromUtf8(c.text)), c.stars) << c.text;
}

TEST(TrackRating, fromTextIgnoresTheLocale)
{
    // The next setlocale call may overwrite the text this pointer refers to, so it is copied
    // before the locale changes.
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    const QLocale qtSaved;
    // A decimal comma in the C library and in Qt must not change how "0.5" and "3,5" read.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TrackRating::fromText("0.5"), 3);
    EXPECT_EQ(TrackRating::fromText("3,5"), 4);
    // German groups thousands with a dot; read that way, this would be 1000, past the limit of
    // 100.
    EXPECT_EQ(TrackRating::fromText("1.000"), 1);
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(qtSaved);
}
