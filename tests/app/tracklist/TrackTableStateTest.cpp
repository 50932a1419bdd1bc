// The update pass's reload sets: exactly which rows a change reloads, in which columns.
#include "app/tracklist/TrackTableState.h"
#include "tests/app/TrackTableTestSupport.h"

#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::VisibleList;

namespace {

using Rows = TrackTableState::Plan::Rows;

TrackTableFacts onScreen(int first, int last, std::optional<double> coverWidth = std::nullopt)
{
    return {coverWidth, std::make_pair(first, last)};
}

TrackTableValue toldNone(const VisibleList &list)
{
    return list.unchangedValue();
}

// A value naming the playlist positions whose tracks changed; they must outlive its use.
TrackTableValue told(const VisibleList &list, const TrackIndices &positions)
{
    TrackTableValue value = list.value();
    value.changedPositions = std::span<const TrackIndex>(positions);
    return value;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> rows;
    for (int r = first; r <= last; ++r)
        rows.push_back(r);
    return rows;
}

// A state loaded with `list` (one full reload done).
TrackTableState loaded(const VisibleList &list, TrackTableFacts facts = onScreen(0, 29))
{
    TrackTableState state;
    EXPECT_TRUE(state.update(list.value(), facts).all);
    return state;
}

} // namespace

TEST(TrackTableState, theFirstPassLoadsEverythingAndAnEmptyOneNothing)
{
    TrackTableState empty;
    EXPECT_TRUE(empty.update(TrackTableValue{}, {}).isEmpty());

    const VisibleList list = VisibleList::of(100);
    TrackTableState state;
    const TrackTableReloads first = state.update(list.value(), onScreen(0, 29));
    EXPECT_TRUE(first.all);
    EXPECT_EQ(first.rowCount(100), 100);
    EXPECT_EQ(state.entries().size(), 100u);
    EXPECT_EQ(state.trackOfPlace(42)->url, list.url(42));
    EXPECT_EQ(state.trackAt(42), &list.playlist[42]); // read where it stands, not copied
}

TEST(TrackTableState, nothingChangedReloadsNothing)
{
    const VisibleList list = VisibleList::of(100);
    TrackTableState state = loaded(list);
    EXPECT_EQ(state.plan(toldNone(list), onScreen(0, 29)).rows, Rows::unchanged);
    EXPECT_TRUE(state.update(toldNone(list), onScreen(0, 29)).isEmpty());
}

TEST(TrackTableState, aChangedTrackReloadsItsRowOnlyWhileOnScreen)
{
    VisibleList list = VisibleList::of(100);
    TrackTableState state = loaded(list);

    list.playlist[5].bpm = 128;
    const TrackTableReloads shown = state.update(told(list, {5}), onScreen(0, 29));
    EXPECT_FALSE(shown.all);
    EXPECT_EQ(shown.rows, std::vector<int>{5});
    EXPECT_EQ(state.trackAt(5)->bpm, 128);

    list.playlist[50].bpm = 90;
    const TrackTableReloads hidden = state.update(told(list, {50}), onScreen(0, 29));
    EXPECT_TRUE(hidden.isEmpty());
    // The row reads the new values when it comes on screen.
    EXPECT_EQ(state.trackAt(50)->bpm, 90);
}

TEST(TrackTableState, changesNotNamedRedrawTheRowsOnScreenAndKeepTheRows)
{
    // Without being told which tracks changed, the table cannot know: the rows stay while they
    // show the same files, and those on screen are drawn again.
    VisibleList list = VisibleList::of(100);
    list.groupBy({40, 60});
    TrackTableState state = loaded(list, onScreen(0, 29, 120));
    list.playlist[5].title = QStringLiteral("Retitled");
    list.playlist[70].bpm = 99;
    EXPECT_EQ(state.plan(list.value(), onScreen(10, 39, 120)).rows, Rows::inPlace);
    const TrackTableReloads reloads = state.update(list.value(), onScreen(10, 39, 120));
    EXPECT_FALSE(reloads.all);
    EXPECT_EQ(reloads.rows, range(10, 39));
    EXPECT_EQ(state.trackAt(6)->title, QStringLiteral("Retitled")); // after the album's header
    EXPECT_EQ(state.trackAt(*state.row(list.playlist[70].url))->bpm, 99);

    // Another file where a track stood is a new list.
    list.playlist[5].url = test::trackUrl("moved.mp3");
    EXPECT_TRUE(state.update(list.value(), onScreen(10, 39, 120)).all);
    EXPECT_EQ(state.row(test::trackUrl("moved.mp3")), 6);
    EXPECT_FALSE(state.row(test::trackUrl("t5.mp3")));
    // So is a named change of a track that is another file now.
    list.playlist[7].url = test::trackUrl("renamed.mp3");
    EXPECT_TRUE(state.update(told(list, {7}), onScreen(10, 39, 120)).all);
    EXPECT_EQ(state.row(test::trackUrl("renamed.mp3")), 8);
}

TEST(TrackTableState, aPlaylistShorterThanTheStoredListReadsNoTrackPastItsEnd)
{
    // The playlist shrank and no pass has run yet: the places past its end have no track, and
    // nothing reads beyond it.
    VisibleList list = VisibleList::of(10);
    list.order = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    list.groupBy({4, 6});
    TrackTableState state = loaded(list, onScreen(0, 29, 48));
    list.playlist.resize(3);
    int tracksRead = 0;
    for (int row = 0; row < int(state.entries().size()); ++row)
        if (const Track *track = state.trackAt(row)) {
            EXPECT_LT(track, list.playlist.data() + list.playlist.size());
            ++tracksRead;
        }
    EXPECT_EQ(tracksRead, 3);
    EXPECT_FALSE(state.trackOfPlace(0));
    EXPECT_EQ(state.trackOfPlace(9)->url, list.playlist[0].url);
    EXPECT_FALSE(state.trackOfPlace(10));
    EXPECT_EQ(state.visibleTracks().size(), 0u); // nothing that walks the list reads past it
    EXPECT_EQ(state.headerTitle(0).text, QStringLiteral("Album 0"));
    // The next pass brings the rows in line.
    list.order = {2, 1, 0};
    list.groupBy({3});
    EXPECT_TRUE(state.update(list.value(), onScreen(0, 29, 48)).all);
    EXPECT_EQ(state.visibleTracks().size(), 3u);
    EXPECT_EQ(state.trackAt(1)->url, list.playlist[2].url);
}

TEST(TrackTableState, anotherPlaylistIsANewList)
{
    const VisibleList list = VisibleList::of(5);
    const VisibleList same = list; // the same files, in another list
    TrackTableState state = loaded(list);
    EXPECT_TRUE(state.update(toldNone(same), onScreen(0, 29)).all);
    EXPECT_EQ(state.trackAt(0), &same.playlist[0]);
}

TEST(TrackTableState, aNewOrderReloadsEverything)
{
    VisibleList list = VisibleList::of(10);
    TrackTableState state = loaded(list);
    std::reverse(list.order.begin(), list.order.end()); // sorted the other way
    EXPECT_EQ(state.plan(list.value(), onScreen(0, 9)).rows, Rows::full);
    EXPECT_TRUE(state.update(list.value(), onScreen(0, 9)).all);
    EXPECT_EQ(state.trackAt(0)->url, list.url(0));
}

TEST(TrackTableState, thePlayingTrackReloadsItsOldAndItsNewRow)
{
    VisibleList list = VisibleList::of(100);
    TrackTableState state = loaded(list);
    TrackTableValue value = toldNone(list);

    value.playingID = list.url(7);
    const TrackTableReloads first = state.update(value, onScreen(0, 29));
    EXPECT_EQ(first.rows, std::vector<int>{7}); // nothing played before
    EXPECT_EQ(first.playingRows, std::vector<int>{7});

    value.playingID = list.url(60); // off screen: its row is reloaded all the same
    const TrackTableReloads next = state.update(value, onScreen(0, 29));
    EXPECT_EQ(next.rows, (std::vector<int>{7, 60}));
    EXPECT_EQ(next.playingRows, (std::vector<int>{7, 60})); // old first
    EXPECT_EQ(next.rowCount(100), 2);

    value.playingID = test::trackUrl("not in the list.mp3");
    EXPECT_EQ(state.update(value, onScreen(0, 29)).rows, std::vector<int>{60});
    value.playingID.reset();
    EXPECT_TRUE(state.update(value, onScreen(0, 29)).isEmpty());
}

TEST(TrackTableState, heardChangesReloadTheirRows)
{
    VisibleList list = VisibleList::of(100);
    TrackTableState state = loaded(list);
    TrackTableValue value = toldNone(list);
    value.heard = {list.url(3), list.url(80)};
    EXPECT_EQ(state.update(value, onScreen(0, 29)).rows, (std::vector<int>{3, 80}));
    // Dimming turned off: the heard set empties, and every heard row is drawn again.
    value.heard.clear();
    EXPECT_EQ(state.update(value, onScreen(0, 29)).rows, (std::vector<int>{3, 80}));
}

TEST(TrackTableState, aNewKeyStyleReloadsTheKeyColumnOfTheRowsOnScreen)
{
    VisibleList list = VisibleList::of(100);
    TrackTableState state = loaded(list);
    TrackTableValue value = toldNone(list);
    value.keyStyle.mixKey = CamelotKey{8, CamelotKey::Mode::a};
    const TrackTableReloads reloads = state.update(value, onScreen(10, 39));
    EXPECT_TRUE(reloads.rows.empty());
    EXPECT_EQ(reloads.keyRows, range(10, 39));
    EXPECT_TRUE(state.update(value, onScreen(10, 39)).isEmpty());
}

TEST(TrackTableState, theTrackUnderAnalysisReloadsTheIndexColumn)
{
    VisibleList list = VisibleList::of(100);
    TrackTableState state = loaded(list);
    TrackTableValue value = toldNone(list);
    value.analyzing = list.url(4);
    EXPECT_EQ(state.update(value, onScreen(0, 29)).indexRows, std::vector<int>{4});
    value.analyzing = list.url(9);
    const TrackTableReloads next = state.update(value, onScreen(0, 29));
    EXPECT_EQ(next.indexRows, (std::vector<int>{4, 9}));
    EXPECT_TRUE(next.rows.empty());
}

TEST(TrackTableState, staleCoversReloadTheCoverColumnsOfTheRowsOnScreen)
{
    VisibleList list = VisibleList::of(100);
    TrackTableState state = loaded(list);
    TrackTableValue value = toldNone(list);
    value.staleCovers = StaleCovers{1, QSet<QUrl>{list.url(2)}};
    const TrackTableReloads reloads = state.update(value, onScreen(0, 29));
    EXPECT_EQ(reloads.coverRows, range(0, 29));
    EXPECT_EQ(reloads.staleCovers, value.staleCovers);
    EXPECT_TRUE(state.update(value, onScreen(0, 29)).isEmpty()); // served once
    // Another set of URLs under the same count is a new request too.
    value.staleCovers.urls = QSet<QUrl>{list.url(3)};
    EXPECT_EQ(state.update(value, onScreen(0, 29)).coverRows, range(0, 29));
    value.staleCovers.urls.reset();
    EXPECT_EQ(state.update(value, onScreen(0, 29)).coverRows, range(0, 29));
}

TEST(TrackTableState, aNewRowHeightOrTextSizeReloadsEverything)
{
    const VisibleList list = VisibleList::of(10);
    TrackTableState state = loaded(list);
    TrackTableValue value = toldNone(list);
    value.textSize = 20; // normal density: rows of 28
    EXPECT_TRUE(state.update(value, onScreen(0, 9)).all);
    EXPECT_EQ(state.rowHeight(), 28);
    EXPECT_EQ(state.fonts().size, 20);
    EXPECT_TRUE(state.update(value, onScreen(0, 9)).isEmpty());
    value.textSize = 12;
    value.rowHeight = 28; // comfortable
    EXPECT_TRUE(state.update(value, onScreen(0, 9)).all);
    EXPECT_EQ(state.rowHeight(), 28);
}

TEST(TrackTableState, aCoverSpanningOtherRowsRebuildsAGroupedList)
{
    VisibleList list = VisibleList::of(6);
    list.groupBy({2, 4});
    TrackTableState state = loaded(list, onScreen(0, 20, 120));
    EXPECT_EQ(state.entries().size(), 5u + 5u);
    // Within the same number of rows nothing is rebuilt.
    EXPECT_TRUE(state.update(toldNone(list), onScreen(0, 20, 110)).isEmpty());
    const TrackTableReloads wider = state.update(list.value(), onScreen(0, 20, 130));
    EXPECT_TRUE(wider.all);
    EXPECT_EQ(state.rows().rowsPerCover, 6);
    EXPECT_EQ(state.entries().size(), 6u + 6u);
    // An ungrouped list has no fillers to change.
    VisibleList flat = VisibleList::of(6);
    TrackTableState ungrouped = loaded(flat, onScreen(0, 5, 120));
    EXPECT_TRUE(ungrouped.update(toldNone(flat), onScreen(0, 5, 200)).isEmpty());
}

TEST(TrackTableState, coverWidthChangesRebuildOnlyWhenTheRowsPerCoverChange)
{
    VisibleList list = VisibleList::of(6);
    list.groupBy({2, 4});
    TrackTableState state = loaded(list, onScreen(0, 20, 120));
    EXPECT_FALSE(state.rebuildForCoverWidth(115));
    EXPECT_TRUE(state.rebuildForCoverWidth(130));
    EXPECT_EQ(state.entries().size(), 12u);
    EXPECT_TRUE(state.rebuildForCoverWidth(std::nullopt));
    EXPECT_EQ(state.entries().size(), 2u + 1 + 4 + 1);
}

TEST(TrackTableState, aRetitledAlbumReloadsEverythingButANewReleaseNameOnlyStoresIt)
{
    VisibleList list = VisibleList::of(4);
    list.groupBy({2, 2});
    TrackTableState state = loaded(list, onScreen(0, 10, 120));
    list.groups[1].folderRelease = QStringLiteral("Live");
    EXPECT_EQ(state.plan(toldNone(list), onScreen(0, 10, 120)).rows, Rows::inPlace);
    EXPECT_TRUE(state.update(toldNone(list), onScreen(0, 10, 120)).isEmpty());
    EXPECT_EQ(state.groups()[1].folderRelease, QStringLiteral("Live"));
    list.groups[1].title = QStringLiteral("Renamed");
    EXPECT_TRUE(state.update(list.value(), onScreen(0, 10, 120)).all);
}

TEST(TrackTableState, aListPointingPastThePlaylistShowsNothing)
{
    VisibleList list = VisibleList::of(3);
    list.order = {0, 1, 7};
    TrackTableState state;
    state.update(list.value(), onScreen(0, 2));
    EXPECT_TRUE(state.entries().empty());
}

TEST(TrackTableState, headerTitlesFollowTheAlbumsTracks)
{
    VisibleList list = VisibleList::of(4);
    list.groupBy({2, 2});
    list.groups[1].title.reset();
    list.playlist[3].tagsLoaded = false;
    TrackTableState state = loaded(list, onScreen(0, 10, 48));
    EXPECT_EQ(state.headerTitle(0), (AlbumGroup::HeaderTitle{QStringLiteral("Album 0"), true}));
    // Untitled while one of its tracks still loads: the folder's name.
    EXPECT_EQ(state.headerTitle(1), (AlbumGroup::HeaderTitle{QStringLiteral("music"), false}));
    EXPECT_EQ(state.headerTitle(7).text, QStringLiteral("No album"));
}

TEST(TrackTableState, toldWhichTracksChangedItReloadsTheirRowsInAGroupedList)
{
    VisibleList list = VisibleList::of(12);
    list.order = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    list.groupBy({5, 7});
    TrackTableState state = loaded(list);

    // Playlist position 9 is the third track of the first album: its row is 3 (after the header).
    list.playlist[9].title = QStringLiteral("New");
    list.playlist[2].bpm = 99; // not named: its row is not drawn again
    const TrackIndices told{9, 40};
    TrackTableValue value = toldNone(list);
    value.changedPositions = std::span<const TrackIndex>(told);
    const TrackTableReloads reloads = state.update(value, onScreen(0, 29));
    EXPECT_FALSE(reloads.all);
    EXPECT_EQ(reloads.rows, std::vector<int>{3});
    EXPECT_EQ(state.trackOfPlace(2)->title, QStringLiteral("New"));
    EXPECT_EQ(state.trackOfPlace(9)->bpm, 99); // read where it stands when next drawn
    EXPECT_EQ(state.row(list.playlist[9].url), 3);
}

TEST(TrackTableState, aNamedChangeWithANewOrderIsLookedAtWhole)
{
    // Whatever the value names, a list that is not the stored one is compared in full.
    const struct {
        const char *name;
        TrackIndices order;
        bool all;
    } cases[] = {
        {"tracks in another order", {1, 0, 2, 3}, true},
        {"a track hidden", {0, 1, 2}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        VisibleList list = VisibleList::of(4);
        TrackTableState state = loaded(list);
        list.order = c.order;
        const TrackIndices told{0};
        TrackTableValue value = toldNone(list);
        value.changedPositions = std::span<const TrackIndex>(told);
        EXPECT_EQ(state.update(value, onScreen(0, 29)).all, c.all);
        EXPECT_EQ(state.trackCount(), c.order.size());
        EXPECT_EQ(state.trackOfPlace(0)->url, list.url(0));
    }
}
