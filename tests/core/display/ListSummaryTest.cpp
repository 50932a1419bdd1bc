/*
 * Checks the one-line summary of a track list: the count, the total size and the total playing
 * time. The same text can be made from whole tracks, from rows that pick some of them by index, or
 * from running totals that tracks are added to and removed from. The later tests hold these paths
 * to equal sums, so a list may update its totals step by step instead of summing afresh.
 */
#include "core/display/ListSummary.h"

#include "tests/support/LocaleScope.h"

#include <gtest/gtest.h>

#include <limits>

using namespace moravel;

namespace {
Track sized(std::optional<qint64> size, std::optional<double> duration)
{
    Track t(QUrl::fromLocalFile("/music/a.mp3"), 0);
    t.size = size;
    t.duration = duration;
    return t;
}
} // namespace

TEST(ListSummary, texts)
{
    // The expected texts contain a decimal point, as in "1.5 MB", so the locale is fixed for the
    // test.
    test::LocaleScope c("C");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Two sizes of this value would overflow a qint64 sum; the text must stay at 9.22 EB, which is
    // the type's maximum.
    constexpr qint64 huge = std::numeric_limits<qint64>::max();
    struct Case {
        std::vector<Track> tracks;
        const char16_t *text;
    } cases[] = {
        {{}, u"0 tracks"},
        {{sized(5'000'000, 59)}, u"1 track \u00B7 5 MB \u00B7 under a minute"},
        {{sized(std::nullopt, std::nullopt), sized(std::nullopt, std::nullopt)}, u"2 tracks"},
        {{sized(1'000'000, 1800), sized(500'000, 1800), sized(std::nullopt, 300)}, u"3 tracks \u00B7 1.5 MB \u00B7 1 h 5 min"},
        {{sized(0, 0)}, u"1 track"},
        {{sized(std::nullopt, 125)}, u"1 track \u00B7 2 min"},
        // Numbers that mean nothing are left out rather than spoiling the totals.
        {{sized(2000, nan), sized(std::nullopt, 120)}, u"2 tracks \u00B7 2 KB \u00B7 2 min"},
        {{sized(huge, 1e308), sized(huge, 1e308)}, u"2 tracks \u00B7 9.22 EB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ListSummary::text(c.tracks), QString::fromUtf16(c.text)) << QString::fromUtf16(c.text).toStdString();
}

TEST(ListSummary, durations)
{
    // Leftover seconds are dropped, not rounded: 3599 s is 59 min and 59.9 s is still under a
    // minute. An infinite length must not reach the conversion to whole minutes.
    const std::pair<double, const char *> cases[] = {
        {0, "under a minute"}, {59.9, "under a minute"}, {60, "1 min"},     {2520, "42 min"},
        {3599, "59 min"},      {3600, "1 h 0 min"},      {3900, "1 h 5 min"}, {7200, "2 h 0 min"},
        {std::numeric_limits<double>::infinity(), "under a minute"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(ListSummary::durationText(seconds), text) << seconds;
}

TEST(ListSummary, rowsCountOnlyTheTracksTheyPointAt)
{
    test::LocaleScope c("C");
    const std::vector<Track> tracks{sized(1'000'000, 60), sized(2'000'000, 120), sized(500'000, 1800)};
    // Rows 2 and 0 give 500,000 + 1,000,000 bytes and 1800 + 60 s, hence 1.5 MB and 31 min. Track
    // 1 must not count.
    const TrackIndices order{2, 0};
    EXPECT_EQ(ListSummary::text(TrackRows{tracks, order}), QString::fromUtf16(u"2 tracks \u00B7 1.5 MB \u00B7 31 min"));
    const TrackIndices none;
    EXPECT_EQ(ListSummary::text(TrackRows{tracks, none}), "0 tracks");
}

// Sums kept by a long list as tracks come and go end where a fresh sum would, to the microsecond.
TEST(ListSummary, totalsTakenApartGiveBackTheSumsBefore)
{
    test::LocaleScope c("C");
    constexpr qint64 huge = std::numeric_limits<qint64>::max();
    std::vector<Track> tracks{sized(1'000'000, 0.1), sized(2'500'000, 0.2), sized(std::nullopt, 1799.7),
                              sized(huge, 1e308)};
    ListSummary::Totals totals;
    for (const Track &t : tracks)
        totals.add(t);
    EXPECT_EQ(ListSummary::text(totals), QString::fromUtf16(u"4 tracks \u00B7 9.22 EB"));
    // The huge track had pushed the shown size to its limit. A running sum capped at that limit
    // could not get back to 3.5 MB here, so the totals have to keep more than they show.
    totals.remove(tracks[3]);
    // 0.1 + 0.2 + 1799.7 is exactly 30 minutes, so a sum even slightly short would read 29 min.
    EXPECT_EQ(ListSummary::text(totals), QString::fromUtf16(u"3 tracks \u00B7 3.5 MB \u00B7 30 min"));
    totals.remove(tracks[0]);
    // Adding the first track again changes the order of summing, which with plain doubles could
    // leave a rounding difference and fail the equality below.
    totals.add(tracks[0]);
    const std::vector<TrackIndex> firstThree{0, 1, 2};
    EXPECT_EQ(totals, ListSummary::totals(TrackRows{tracks, firstThree}));
}

// A list long enough to be summed in parts on several threads gives the sums one made a track at
// a time gives, also when only a track far into it is endless.
TEST(ListSummary, aLongListSummedInPartsGivesTheSumsOfTheWhole)
{
    std::vector<Track> tracks;
    for (int i = 0; i < 40'000; ++i)
        tracks.push_back(sized(i % 7 == 0 ? std::nullopt : std::optional<qint64>(1'000 + i), i % 5 == 0 ? std::nullopt : std::optional<double>(0.3 * i)));
    TrackIndices order;
    // Picks every second track from the end backwards, 20,000 rows in all, so the parts must
    // follow the order given and not the tracks' own positions.
    for (TrackIndex i = 0; i < tracks.size(); i += 2)
        order.push_back(TrackIndex(tracks.size()) - 1 - i);
    // The plain pass has to come first, as the change made for the second one stays in the tracks.
    // It hits row 17,000 of 20,000, which is track 39,999 - 34,000 = 5,999.
    for (const bool withEndless : {false, true}) {
        if (withEndless)
            tracks[order[17'000]].duration = 1e300;
        ListSummary::Totals oneByOne;
        for (const TrackIndex position : order)
            oneByOne.add(tracks[position]);
        EXPECT_EQ(ListSummary::totals(TrackRows{tracks, order}), oneByOne) << withEndless;
        // Makes sure the reference itself noticed the endless track; otherwise both sides could
        // ignore it and still agree.
        EXPECT_EQ(oneByOne.endless, withEndless ? 1u : 0u);
    }
}
