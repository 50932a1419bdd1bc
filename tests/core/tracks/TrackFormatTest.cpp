/*
 * Checks the texts shown for a track's numbers, dates and titles. Each TrackFormat function takes
 * a value that may be absent and gives finished text; absent or non-finite numbers become an empty
 * text, or "0:00" for times. Sizes follow the locale of the process and dates its time zone, so
 * those tests set this shared state before they format. titleParts() cuts a closing bracketed part
 * off a title.
 */
#include "core/tracks/TrackFormat.h"

#include "tests/support/LocaleScope.h"
#include "tests/support/NonFinite.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using test::infinity;
using test::notANumber;

TEST(TrackFormat, times)
{
    // Fractions of a second are cut off, not rounded: 59.9 stays "0:59" and 3599.99 does not
    // become an hour. 3725 is 3600 + 2 × 60 + 5, and minutes get two digits once there are hours.
    const std::pair<std::optional<double>, const char *> cases[] = {
        {std::nullopt, "0:00"},   {0, "0:00"},          {59.9, "0:59"},           {60, "1:00"},
        {187, "3:07"},            {3599.99, "59:59"},   {3600, "1:00:00"},        {3725, "1:02:05"},
        {-5, "0:00"},             {notANumber, "0:00"},        {infinity, "0:00"},            {-infinity, "0:00"},
        {360'000, "100:00:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(TrackFormat::time(seconds), text) << (seconds ? *seconds : -1);
    // Far beyond any whole-number type: still hours, minutes and seconds.
    EXPECT_TRUE(QRegularExpression("^2777777777777777\\d{11}:\\d\\d:\\d\\d$").match(TrackFormat::time(1e30)).hasMatch())
        << TrackFormat::time(1e30).toStdString();
}

TEST(TrackFormat, tempos)
{
    // Tempos are rounded to one decimal and a zero decimal is dropped: 127.96 gives 128.0 and so
    // "128", and 120.25 gives "120.3". What rounds to zero loses its minus sign, as -0.04 does.
    const std::pair<std::optional<double>, const char *> cases[] = {
        {std::nullopt, ""}, {128, "128"},   {127.96, "128"}, {120.25, "120.3"}, {99.95, "100"},
        {127.5, "127.5"},   {0.04, "0"},    {-0.04, "0"},    {notANumber, ""},         {infinity, ""},
        {1e30, "1000000000000000019884624838656"},
    };
    for (const auto &[bpm, text] : cases)
        EXPECT_EQ(TrackFormat::bpm(bpm), text) << (bpm ? *bpm : -1);
}

TEST(TrackFormat, frequenciesBitratesAndLoudness)
{
    // Shown in thousands with at most one decimal: 22.05 becomes "22.1" and 96 stays whole. Zero
    // and negative rates count as unknown.
    EXPECT_EQ(TrackFormat::sampleRate(22'050), "22.1");
    EXPECT_EQ(TrackFormat::sampleRate(44'100), "44.1");
    EXPECT_EQ(TrackFormat::sampleRate(96'000), "96");
    EXPECT_EQ(TrackFormat::sampleRate(0), "");
    EXPECT_EQ(TrackFormat::sampleRate(-44'100), "");
    EXPECT_EQ(TrackFormat::sampleRate(notANumber), "");
    EXPECT_EQ(TrackFormat::sampleRate(std::nullopt), "");

    EXPECT_EQ(TrackFormat::cutoff(16'500), "16.5 kHz");
    // Unlike a sample rate, a cutoff keeps its zero decimal: 19.049 becomes "19.0", with the unit
    // added.
    EXPECT_EQ(TrackFormat::cutoff(19'049), "19.0 kHz");
    EXPECT_EQ(TrackFormat::cutoff(0), "");
    EXPECT_EQ(TrackFormat::cutoff(infinity), "");

    EXPECT_EQ(TrackFormat::bitrate(320), "320");
    EXPECT_EQ(TrackFormat::bitrate(std::nullopt), "");

    // The sign is U+2212, not the ASCII hyphen. It goes by the rounded value: -0.04 becomes a
    // plain "0.0", while -0.05 rounds away from zero and keeps its minus.
    const std::pair<std::optional<double>, const char16_t *> loudness[] = {
        {-14.2, u"\u221214.2 LUFS"}, {-0.04, u"0.0 LUFS"}, {3.2, u"3.2 LUFS"},   {0, u"0.0 LUFS"},
        {-0.05, u"\u22120.1 LUFS"},  {infinity, u""},            {-infinity, u""},          {notANumber, u""},
        {std::nullopt, u""},
    };
    for (const auto &[lufs, text] : loudness)
        EXPECT_EQ(TrackFormat::loudness(lufs), QString::fromUtf16(text)) << (lufs ? *lufs : -1);
}

TEST(TrackFormat, sizesAreDecimal)
{
    test::LocaleScope c("C");
    // KB are whole, MB have up to one decimal, and GB and EB up to two. The unit is chosen after
    // rounding: 999'500 would be 1000 KB and so becomes "1 MB". The lowest qint64 has no positive
    // counterpart, so its sign cannot simply be flipped in that type.
    const std::pair<std::optional<qint64>, const char *> cases[] = {
        {std::nullopt, ""},
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {5'000'000, "5 MB"},
        {1'500'000, "1.5 MB"},
        {2'345'678'901, "2.35 GB"},
        {2'000'000'000, "2 GB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
        {-2'000, "-2 KB"},
        {std::numeric_limits<qint64>::min(), "-9.22 EB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(TrackFormat::size(bytes), text) << (bytes ? *bytes : -1);

    // The decimal comma must come from the locale now in force, so the formatter may not hold on
    // to the one used above.
    test::LocaleScope german("de_DE.UTF-8");
    EXPECT_EQ(TrackFormat::size(1'500'000), "1,5 MB");
}

TEST(TrackFormat, datesAreNumericWithoutTime)
{
    qputenv("TZ", "UTC");
    // The C library reads TZ again at this call, so it has to follow each change of the variable.
    tzset();
    const QDateTime date(QDate(2024, 1, 5), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(TrackFormat::date(date, QLocale(QLocale::English, QLocale::UnitedStates)), "1/5/2024");
    EXPECT_EQ(TrackFormat::date(date, QLocale(QLocale::German, QLocale::Germany)), "05.01.2024");
    EXPECT_EQ(TrackFormat::date(date, QLocale(QLocale::Japanese, QLocale::Japan)), "2024/01/05");
    EXPECT_EQ(TrackFormat::date(date, QLocale::c()), "2024-01-05");
    EXPECT_EQ(TrackFormat::date(std::nullopt, QLocale::c()), "");
    // A null date is treated as no date.
    EXPECT_EQ(TrackFormat::date(QDateTime(), QLocale::c()), "");

    // The day is the user's: late evening in UTC is the next morning further east.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    // 23:30 in UTC is 08:30 on the 6th in Tokyo, nine hours ahead.
    EXPECT_EQ(TrackFormat::date(date, QLocale::c()), "2024-01-06");
    // The environment belongs to the whole process; later tests would otherwise run on Tokyo time.
    qunsetenv("TZ");
    tzset();
}

TEST(TrackFormat, titleParts)
{
    // The version is the last bracketed part, provided the title ends with the matching bracket
    // and something stands before it. "(Intro)" alone therefore stays the main title, and "Song
    // (Mix]" is not cut.
    struct Case {
        const char16_t *title;
        const char16_t *mainTitle;
        const char16_t *version; // null for none
    } cases[] = {
        {u"Song (Extended Mix)", u"Song", u"(Extended Mix)"},
        {u"  Song \t[Remix]  ", u"Song", u"[Remix]"},
        {u"(Intro)", u"(Intro)", nullptr},
        {u"A (B) (C)", u"A (B)", u"(C)"},
        {u"A (B (C))", u"A (B", u"(C))"}, // cut at the last "(", not the matching one
        {u"Song", u"Song", nullptr},
        {u"Song (Mix]", u"Song (Mix]", nullptr},
        {u"Song)", u"Song)", nullptr},
        {u"  (x) ", u"(x)", nullptr},
        {u"", u"", nullptr},
        {u"   ", u"", nullptr},
    };
    for (const auto &c : cases) {
        const auto parts = TrackFormat::titleParts(QStringView(c.title));
        EXPECT_EQ(parts.mainTitle, QString::fromUtf16(c.mainTitle)) << QString::fromUtf16(c.title).toStdString();
        // A missing version is nullopt and not an empty string, so the null pointer of a case is
        // turned into that.
        EXPECT_EQ(parts.version, c.version ? std::optional(QString::fromUtf16(c.version)) : std::nullopt)
            << QString::fromUtf16(c.title).toStdString();
    }
}
