// Rows dragged within the track list and out of it: which tracks a drag takes, where a drop
// lands in a grouped list, the track the dropped ones go before, and what a drag carries.
#include "app/tracklist/TrackDragDrop.h"
#include "tests/app/TrackTableTestSupport.h"

#include <QMimeData>
#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using moravel::test::VisibleList;

namespace {

// Albums A (4 tracks), B (3) and C (2), one row per cover: A is rows 0–4 (header 0), B rows
// 5–8 (header 5), C rows 9–11 (header 9); 12 rows.
struct GroupedForDrag {
    VisibleList list = [] {
        VisibleList l = VisibleList::of(9);
        l.groupBy({4, 3, 2});
        return l;
    }();
    TrackTableState state;

    explicit GroupedForDrag(std::optional<double> coverWidth = std::nullopt) { state.update(list.value(), {coverWidth, {}}); }

    std::vector<QUrl> tracksAt(std::initializer_list<int> rows) const
    {
        std::vector<QUrl> urls;
        for (const int row : rows)
            urls.push_back(state.trackAt(row)->url);
        return urls;
    }
};

TEST(TrackDragDropTest, aDragTakesTheSelectionWhenItStartsOnIt)
{
    const GroupedForDrag g;
    const std::vector<int> selected{2, 3, 7};
    EXPECT_EQ(TrackDragDrop::draggedTracks(g.state, 3, selected), g.tracksAt({2, 3, 7}));
    EXPECT_EQ(TrackDragDrop::draggedTracks(g.state, 6, selected), g.tracksAt({6}));
    // A header row is no track: a drag from it takes nothing.
    EXPECT_TRUE(TrackDragDrop::draggedTracks(g.state, 5, selected).empty());
    // A selection that holds a header row drags only its tracks.
    EXPECT_EQ(TrackDragDrop::draggedTracks(g.state, 1, std::vector<int>{0, 1, 2}), g.tracksAt({1, 2}));
    EXPECT_TRUE(TrackDragDrop::draggedTracks(g.state, 40, selected).empty());
}

TEST(TrackDragDropTest, theDropPlaceIsTheNearestGapBetweenRows)
{
    struct Case {
        double y;
        int expected;
    };
    const Case cases[] = {{-30, 0}, {0, 0}, {11.9, 0}, {12, 1}, {30, 1}, {36, 2}, {287, 12}, {5000, 12}};
    for (const Case &c : cases)
        EXPECT_EQ(TrackDragDrop::dropPlace(c.y, 24, 12), c.expected) << c.y;
    EXPECT_EQ(TrackDragDrop::dropPlace(100, 24, 0), 0);
}

TEST(TrackDragDropTest, dropsKeepOtherAlbumsWhole)
{
    const GroupedForDrag g;
    struct Case {
        const char *what;
        std::vector<QUrl> dragged;
        int place;
        int expected;
    };
    const Case cases[] = {
        {"two of A between two other tracks of A", g.tracksAt({1, 2}), 4, 4},
        {"into B's middle, nearer its header (a tie)", g.tracksAt({1, 2}), 7, 5},
        {"into B, nearer its end", g.tracksAt({1, 2}), 8, 9},
        {"into B, right below its header", g.tracksAt({1, 2}), 6, 5},
        {"all of A inside A, nearer its end", g.tracksAt({1, 2, 3, 4}), 3, 5},
        {"all of A inside A, nearer its header", g.tracksAt({1, 2, 3, 4}), 2, 0},
        {"tracks of A and B into A", g.tracksAt({2, 6}), 3, 5},
        {"onto a header row", g.tracksAt({1}), 5, 5},
        {"below the last row", g.tracksAt({1}), 12, 12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackDragDrop::dropRow(g.state, c.place, c.dragged), c.expected) << c.what;

    const VisibleList flat = VisibleList::of(5);
    TrackTableState ungrouped;
    ungrouped.update(flat.value(), {});
    EXPECT_EQ(TrackDragDrop::dropRow(ungrouped, 3, std::vector<QUrl>{flat.url(0)}), 3);
}

TEST(TrackDragDropTest, fillerRowsBelongToTheirAlbum)
{
    // Six rows per cover: B is header 6, tracks 7–9, filler 10–11; C header 12, tracks 13–14,
    // fillers 15–17.
    const GroupedForDrag g(144.0);
    ASSERT_EQ(g.state.rows().rowsPerCover, 6);
    ASSERT_EQ(g.state.entries().size(), 18u);
    EXPECT_EQ(TrackDragDrop::dropRow(g.state, 16, g.tracksAt({1})), 18);
    EXPECT_EQ(TrackDragDrop::dropRow(g.state, 14, g.tracksAt({1})), 12);
    // Past the fillers of B lies C's first track.
    EXPECT_EQ(TrackDragDrop::insertionTrack(g.state, 10), g.list.url(7));
}

TEST(TrackDragDropTest, droppedTracksGoBeforeTheFirstTrackBelowTheLine)
{
    const GroupedForDrag g;
    EXPECT_EQ(TrackDragDrop::insertionTrack(g.state, 0), g.list.url(0));
    EXPECT_EQ(TrackDragDrop::insertionTrack(g.state, 5), g.list.url(4)) << "a header row passes to its first track";
    EXPECT_EQ(TrackDragDrop::insertionTrack(g.state, 11), g.list.url(8));
    EXPECT_EQ(TrackDragDrop::insertionTrack(g.state, 12), std::nullopt) << "the end of the list";
}

TEST(TrackDragDropTest, aDragCarriesTheFilesAndTheirPaths)
{
    const std::vector<QUrl> tracks{QUrl::fromLocalFile("/music/A/01 One.mp3"), QUrl::fromLocalFile("/music/B/Ünder.flac")};
    const std::unique_ptr<QMimeData> data(TrackDragDrop::mimeData(tracks));
    EXPECT_EQ(data->urls(), QList<QUrl>(tracks.begin(), tracks.end()));
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
    EXPECT_EQ(QString::fromUtf8(data->data(TrackDragDrop::rowType)), "/music/A/01 One.mp3\n/music/B/Ünder.flac\n");
}

} // namespace
