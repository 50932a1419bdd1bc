/*
 * Checks how a visible list and its album groups become table rows, and when rows already built
 * may be kept. The layout functions turn the cover's width and the row height into a number of
 * rows per cover, and the build uses that number to lengthen short albums with fillers. Groups
 * that do not fit the list are dropped as a whole, which leaves one row per track. The state is
 * then asked for the row of a URL, and the layout comparison decides whether a new list still
 * matches the stored one.
 */
#include "app/tracklist/TrackTableRows.h"
#include "app/tracklist/TrackTableState.h"
#include "tests/app/TrackTableTestSupport.h"

#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::VisibleList;

namespace {

using EntryKind = TrackTableEntry::Kind;

// A snapshot in visible order, taken by value so that later changes to the list do not reach it.
std::vector<QUrl> visibleURLs(const VisibleList &list)
{
    std::vector<QUrl> urls;
    for (size_t row = 0; row < list.order.size(); ++row)
        urls.push_back(list.url(row));
    return urls;
}

} // namespace

TEST(TrackTableRows, rowsPerCover)
{
    struct Row {
        std::optional<double> width;
        double rowHeight;
        int rows;
    };
    // The width is divided by the row height and rounded up, so that the cover fits: 120 / 24 is
    // exactly 5, while 121 / 24 is just over 5 and takes 6. Anything without a usable quotient,
    // such as no width, no height or a NaN, gives one row, and huge quotients stop at the maximum.
    const Row rows[] = {
        {120, 24, 5},
        {121, 24, 6},
        {130, 24, 6},
        {56, 28, 2},
        {1, 24, 1},
        {0, 24, 1},
        {std::nullopt, 24, 1}, // no cover column showing
        {120, 0, 1},           // rows of no height
        {120, -3, 1},
        {std::nan(""), 24, 1},
        {1e300, 20, TrackTableLayout::maximumRowsPerCover}, // capped: no billions of filler rows
        {1e9, 1e-9, TrackTableLayout::maximumRowsPerCover},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TrackTableLayout::rowsPerCover(row.width, row.rowHeight), row.rows)
            << row.width.value_or(-1) << " / " << row.rowHeight;
}

TEST(TrackTableRows, rowHeightFollowsTheTextSizeWhenThatIsTaller)
{
    // The taller of the two wins: the density's own height or what the text needs. Text of 20
    // needs 28 and lifts rows of 24, while text of 12 fits even rows of 20.
    EXPECT_EQ(TrackTableLayout::rowHeight(24, 20), 28); // "normal" with text of 20
    EXPECT_EQ(TrackTableLayout::rowHeight(28, 12), 28); // "comfortable" with text of 12
    EXPECT_EQ(TrackTableLayout::rowHeight(20, 12), 20);
    EXPECT_EQ(TrackTableLayout::rowHeight(24, 16.5), 25); // whole pixels
}

TEST(TrackTableRows, shortAlbumsAreLengthenedToTheirCover)
{
    VisibleList list = VisibleList::of(8);
    list.groupBy({2, 6});
    // Each entry below gives its kind, its album, its line within the album counted from the
    // header, and its place in the visible list. Headers and fillers have no track, so their place
    // is -1.
    const TrackTableRows rows = TrackTableRows::build(list.order.size(), list.groups, 5);
    // An album of two takes five rows; one of six takes seven and no fillers.
    const std::vector<TrackTableEntry> expected = {
        {EntryKind::header, 0, 0, -1}, {EntryKind::track, 0, 1, 0},  {EntryKind::track, 0, 2, 1},  {EntryKind::filler, 0, 3, -1},
        {EntryKind::filler, 0, 4, -1}, {EntryKind::header, 1, 0, -1}, {EntryKind::track, 1, 1, 2},  {EntryKind::track, 1, 2, 3},
        {EntryKind::track, 1, 3, 4},   {EntryKind::track, 1, 4, 5},   {EntryKind::track, 1, 5, 6},  {EntryKind::track, 1, 6, 7},
    };
    EXPECT_EQ(rows.entries, expected);
    EXPECT_EQ(rows.rowsPerCover, 5);
    // A span is the first track row and the number of tracks, without header and fillers. Album 0
    // has tracks on rows 1 and 2; album 1 has its header on row 5 and six tracks from row 6.
    EXPECT_EQ(rows.rowsByGroup, (std::vector<TrackTableRows::Span>{{1, 2}, {6, 6}}));
    EXPECT_EQ(rows.rowOfTrack, (std::vector<int>{1, 2, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(rows.rowOfPlace(2), 6);
    EXPECT_FALSE(rows.rowOfPlace(8));
    EXPECT_FALSE(rows.rowOfPlace(-1));
}

TEST(TrackTableRows, anUngroupedListHasOneRowPerTrack)
{
    const VisibleList list = VisibleList::of(3);
    // The five rows per cover have no effect without albums: no header, no filler, and -1 as the
    // album of each row.
    const TrackTableRows rows = TrackTableRows::build(list.order.size(), {}, 5);
    ASSERT_EQ(rows.entries.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows.entries[size_t(i)], (TrackTableEntry{EntryKind::track, -1, 0, i}));
    EXPECT_TRUE(rows.rowsByGroup.empty());
}

TEST(TrackTableRows, aRepeatedURLFindsItsLaterRow)
{
    VisibleList list = VisibleList::of(3);
    // Track 0 stands on rows 0 and 2, and row 2 is the one to be found.
    list.order = {0, 1, 0};
    // Found by a walk of the rows, and by the playlist's own lookup.
    for (const bool lookup : {false, true}) {
        TrackTableValue value = list.value();
        // This lookup answers with a position in the playlist, not with a row. The state still has
        // to get from position 0 to row 2, and must agree with the walk of the rows.
        if (lookup)
            value.positionOf = [&list](const QUrl &url) -> std::optional<TrackIndex> {
                for (size_t i = 0; i < list.playlist.size(); ++i)
                    if (list.playlist[i].url == url)
                        return TrackIndex(i);
                return std::nullopt;
            };
        TrackTableState state;
        state.update(value, {});
        EXPECT_EQ(state.row(list.url(0)), 2) << lookup;
        EXPECT_EQ(state.row(list.url(1)), 1) << lookup;
        EXPECT_FALSE(state.row(test::trackUrl("elsewhere.mp3"))) << lookup;
    }
}

TEST(TrackTableRows, albumsThatAreNotRunsOfTheListLeaveItUngrouped)
{
    VisibleList list = VisibleList::of(3);
    // The groups add up to four tracks against three in the list. Using them would give a row to a
    // track that is not there, so even the first group, which would fit, is not used.
    list.groupBy({2, 2}); // one track more than the list holds
    const TrackTableRows rows = TrackTableRows::build(list.order.size(), list.groups, 5);
    EXPECT_EQ(rows.entries.size(), 3u);
    EXPECT_EQ(rows.entries[0].kind, EntryKind::track);
}

TEST(TrackTableRows, sameLayoutAsksForTheSameURLsAndAlbums)
{
    VisibleList list = VisibleList::of(4);
    list.groupBy({2, 2});
    const std::vector<QUrl> stored = visibleURLs(list);
    const auto storedGroups = list.groups;
    // Each case below changes one thing in a fresh copy of the list and compares it with the
    // stored snapshot.
    auto same = [&](const VisibleList &l) {
        return TrackTableLayout::hasSameLayout(stored, storedGroups, l.playlist, l.order, l.groups);
    };
    EXPECT_TRUE(same(list));

    VisibleList retagged = list;
    // Neither a tag nor the folder's release name decides which rows there are, so both may change
    // under the stored rows.
    retagged.playlist[1].bpm = 140;
    retagged.groups[0].folderRelease = QStringLiteral("Release");
    EXPECT_TRUE(same(retagged));

    VisibleList sorted = list;
    sorted.order = {1, 0, 2, 3};
    EXPECT_FALSE(same(sorted));

    VisibleList renamed = list;
    renamed.groups[1].title = QStringLiteral("Other");
    EXPECT_FALSE(same(renamed));

    VisibleList regrouped = list;
    // The same files in the same order, but the second album now starts one track earlier, which
    // moves its header.
    regrouped.groupBy({1, 3});
    EXPECT_FALSE(same(regrouped));

    VisibleList shorter = list;
    shorter.order.pop_back();
    EXPECT_FALSE(same(shorter));

    VisibleList moved = list;
    moved.playlist[2].url = test::trackUrl("elsewhere.mp3");
    EXPECT_FALSE(same(moved));

    VisibleList shrunk = list; // the playlist lost tracks the order still names
    // The order still names positions 2 and 3, which no longer exist. The comparison has to answer
    // no without reading them.
    shrunk.playlist.resize(2);
    EXPECT_FALSE(same(shrunk));
}
