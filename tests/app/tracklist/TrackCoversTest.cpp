// What the track list asks the cover cache for, and which rows a delivered cover redraws.
#include "app/tracklist/TrackCovers.h"
#include "core/tracks/AlbumGrouper.h"
#include "tests/app/TrackTableTestSupport.h"

#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::VisibleList;

namespace {

Track albumTrack(const QString &name, int folderIndex, const QString &album)
{
    Track t = test::track(name, folderIndex);
    t.album = album;
    return t;
}

TrackTableState stateOf(const VisibleList &list, std::optional<double> coverWidth = std::nullopt,
                        std::optional<std::pair<int, int>> visible = std::nullopt)
{
    TrackTableState state;
    state.update(list.value(), {coverWidth, visible});
    return state;
}

TEST(TrackCoversTest, pixelSizesComeInStepsOf80)
{
    struct Case {
        std::optional<double> width;
        double scale;
        int expected;
    };
    const Case cases[] = {
        {56, 2, 160}, {64, 2, 160}, {80, 2, 160}, {81, 2, 240}, {120, 2, 240},
        {80, 1, 80},  {81, 1, 160}, {24, 1, 80},  {std::nullopt, 2, 240}, {0, 2, 240},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackCovers::pixels(c.width, c.scale), c.expected) << c.width.value_or(-1) << " @" << c.scale;
}

TEST(TrackCoversTest, theTwoKeySpacesNeverMeet)
{
    VisibleList list = VisibleList::of(3);
    list.groupBy({2, 1});
    const TrackTableState state = stateOf(list);
    EXPECT_EQ(TrackCovers::albumKey(state, 0), QStringLiteral("/music/t0.mp3"));
    EXPECT_EQ(TrackCovers::albumKey(state, 1), QStringLiteral("/music/t2.mp3"));
    EXPECT_FALSE(TrackCovers::albumKey(state, 2));
    EXPECT_TRUE(TrackCovers::rowKey(list.playlist[0]).startsWith(QStringLiteral("row\n")));
    EXPECT_EQ(TrackCovers::albumSources(state, 0), (std::vector<QUrl>{list.url(0), list.url(1)}));
}

// Asked on every paint of an album's cover rows: one list per album until the list is stored
// anew, and then the new list's albums.
TEST(TrackCoversTest, anAlbumsFilesAreKeptUntilTheListIsStoredAnew)
{
    VisibleList list = VisibleList::of(3);
    list.groupBy({2, 1});
    TrackTableState state = stateOf(list);
    const TrackCovers::AlbumSourceLists lists;
    const CoverLoads::Sources first = lists.of(state, 0);
    EXPECT_EQ(first, (std::vector<QUrl>{list.url(0), list.url(1)}));
    EXPECT_EQ(&lists.of(state, 0).urls(), &first.urls());

    list.groupBy({1, 2});
    state.update(list.value(), {});
    EXPECT_EQ(lists.of(state, 0), (std::vector<QUrl>{list.url(0)}));
    EXPECT_EQ(lists.of(state, 1), (std::vector<QUrl>{list.url(1), list.url(2)}));
}

TEST(TrackCoversTest, anAlbumWithoutTracksHasNoKey)
{
    VisibleList list = VisibleList::of(2);
    list.groupBy({2, 0});
    const TrackTableState state = stateOf(list);
    EXPECT_FALSE(TrackCovers::albumKey(state, 1));
    EXPECT_TRUE(TrackCovers::albumSources(state, 1).empty());
}

TEST(TrackCoversTest, albumFilesAreInFolderOrderWhateverTheSort)
{
    // Shown sorted by title: the folder order is 2, 0, 1 for album A, with two tracks sharing
    // place 5 in album B keeping their list order.
    VisibleList list;
    list.playlist = {
        albumTrack("c.mp3", 1, "A"), albumTrack("a.mp3", 2, "A"), albumTrack("y.mp3", 5, "B"),
        albumTrack("b.mp3", 0, "A"), albumTrack("x.mp3", 5, "B"),
    };
    list.order = {3, 2, 0, 4, 1}; // read through an order, as the table reads its rows
    TrackTableState state = stateOf(list);
    TrackCovers::RowCoverFiles files;
    files.update(state, state.takeTrackChanges());
    const std::vector<Track> &tracks = list.playlist;
    const std::vector<QUrl> albumA{tracks[3].url, tracks[0].url, tracks[1].url};
    for (const size_t place : {0, 2, 4}) // the places of c, b and a
        EXPECT_EQ(files.files(state, place), albumA) << place;
    // One list for the album, not a copy per row drawn.
    EXPECT_EQ(&files.files(state, 0).urls(), &files.files(state, 4).urls());
    EXPECT_EQ(files.files(state, 1), (std::vector<QUrl>{tracks[2].url, tracks[4].url}));
    EXPECT_EQ(files.keyOf(state, 0), AlbumGrouper::defaultGroupKey(tracks[3]));
    EXPECT_TRUE(files.files(state, 5).urls().empty());
}

// Tags merged into a few rows move those tracks between albums, and what each album holds is
// what a look at the whole list would find.
TEST(TrackCoversTest, smallCoverFilesFollowTracksChangedWhereTheyStand)
{
    VisibleList list;
    for (int i = 0; i < 6; ++i)
        list.playlist.push_back(albumTrack(QStringLiteral("t%1.mp3").arg(i), i, i < 3 ? "A" : "B"));
    // Read, without album: on its own.
    list.playlist.push_back(test::track("t6.mp3", 6));
    for (Track &t : list.playlist)
        t.tagsLoaded = true;
    list.order = allTrackIndices(7);
    TrackTableState state = stateOf(list);
    TrackCovers::RowCoverFiles files;
    files.update(state, state.takeTrackChanges());
    ASSERT_EQ(files.files(state, 3), (std::vector<QUrl>{list.url(3), list.url(4), list.url(5)}));
    ASSERT_EQ(files.files(state, 6), (std::vector<QUrl>{list.url(6)}));
    EXPECT_EQ(files.keyOf(state, 6), AlbumGrouper::defaultGroupKey(list.playlist[6]));

    // Track 1 joins album B, track 4 leaves it for a new album C, track 2 loses its album and
    // track 6 gains one, as a merge tells them.
    list.playlist[1].album = QStringLiteral("B");
    list.playlist[4].album = QStringLiteral("C");
    list.playlist[2].album.reset();
    list.playlist[6].album = QStringLiteral("B");
    TrackTableValue value = list.value();
    const std::vector<TrackIndex> changed{1, 2, 4, 6};
    value.changedPositions = std::span<const TrackIndex>(changed);
    state.update(value, {});
    const TrackTableState::TrackChanges changes = state.takeTrackChanges();
    EXPECT_FALSE(changes.all);
    files.update(state, changes);
    EXPECT_EQ(files.files(state, 0), (std::vector<QUrl>{list.url(0)}));
    EXPECT_EQ(files.files(state, 2), (std::vector<QUrl>{list.url(2)}));
    EXPECT_EQ(files.files(state, 5), (std::vector<QUrl>{list.url(1), list.url(3), list.url(5), list.url(6)}));
    EXPECT_EQ(files.files(state, 4), (std::vector<QUrl>{list.url(4)}));

    TrackCovers::RowCoverFiles fresh;
    fresh.update(state, {});
    for (size_t place = 0; place < 7; ++place) {
        EXPECT_EQ(files.keyOf(state, place), fresh.keyOf(state, place)) << place;
        EXPECT_EQ(files.files(state, place), fresh.files(state, place)) << place;
    }
}

// A load's merges take tracks out of one album of the whole folder, a few at a time and in any
// order: after each round every album holds what a fresh look finds.
TEST(TrackCoversTest, tracksLeaveABigAlbumRoundByRound)
{
    VisibleList list;
    for (int i = 0; i < 40; ++i)
        list.playlist.push_back(albumTrack(QStringLiteral("t%1.mp3").arg(i), i, "All"));
    list.order = allTrackIndices(list.playlist.size());
    TrackTableState state = stateOf(list);
    TrackCovers::RowCoverFiles files;
    files.update(state, state.takeTrackChanges());
    const std::vector<std::vector<TrackIndex>> rounds{{39, 0, 17, 5}, {1, 2, 3, 38, 20}, {4, 6, 0}, {19, 21, 18}};
    for (size_t round = 0; round < rounds.size(); ++round) {
        for (const TrackIndex p : rounds[round])
            list.playlist[p].album = QStringLiteral("Album %1").arg(p % 3 + round % 2);
        TrackTableValue value = list.value();
        value.changedPositions = std::span<const TrackIndex>(rounds[round]);
        state.update(value, {});
        const TrackTableState::TrackChanges changes = state.takeTrackChanges();
        ASSERT_FALSE(changes.all);
        files.update(state, changes);
        TrackCovers::RowCoverFiles fresh;
        fresh.update(state, {});
        for (size_t place = 0; place < list.playlist.size(); ++place) {
            ASSERT_EQ(files.keyOf(state, place), fresh.keyOf(state, place)) << round << " " << place;
            ASSERT_EQ(files.files(state, place), fresh.files(state, place)) << round << " " << place;
        }
    }
}

TEST(TrackCoversTest, anAlbumCoverRedrawsEveryRowOfItsAlbums)
{
    // Four rows per cover: album 0 (two tracks) is header, 2 tracks, 1 filler; album 1 (four
    // tracks) header and tracks.
    VisibleList list = VisibleList::of(6);
    list.groupBy({2, 4});
    const TrackTableState state = stateOf(list, 96.0);
    ASSERT_EQ(state.rows().rowsPerCover, 4);
    const std::pair onScreen{0, 8};
    EXPECT_EQ(TrackCovers::albumCoverRows(state, "/music/t0.mp3", onScreen), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(TrackCovers::albumCoverRows(state, "/music/t2.mp3", onScreen), (std::vector<int>{4, 5, 6, 7, 8}));
    EXPECT_TRUE(TrackCovers::albumCoverRows(state, "/music/t1.mp3", onScreen).empty());
}

TEST(TrackCoversTest, anAlbumCoverRedrawsOnlyRowsNearTheScreen)
{
    // Albums of two tracks, four rows each (header, two tracks, filler): album a at rows 4a … 4a+3.
    VisibleList list = VisibleList::of(60);
    std::vector<size_t> sizes(30, 2);
    list.groupBy(sizes);
    const TrackTableState state = stateOf(list, 96.0);
    ASSERT_EQ(state.rows().rowsPerCover, 4);
    // Album 10 (rows 40 to 43) is more than the margin below rows 0 to 9, and within it of rows 55 to 60.
    const QString key = "/music/t20.mp3";
    EXPECT_TRUE(TrackCovers::albumCoverRows(state, key, std::pair{0, 9}).empty());
    EXPECT_EQ(TrackCovers::albumCoverRows(state, key, std::pair{55, 60}), (std::vector<int>{40, 41, 42, 43}));
    EXPECT_TRUE(TrackCovers::albumCoverRows(state, key, std::nullopt).empty());
}

TEST(TrackCoversTest, aSmallCoverRedrawsOnlyRowsNearTheScreen)
{
    // Rows 0 to 9 on screen; tracks of one album at rows 2, 5 and 40, another at row 3.
    VisibleList list = VisibleList::of(60);
    for (Track &t : list.playlist)
        t.album = QStringLiteral("Other");
    for (const int row : {2, 5, 40})
        list.playlist[size_t(row)].album = QStringLiteral("Shared");
    const TrackTableState state = stateOf(list);
    const QString key = TrackCovers::rowKey(list.playlist[2]);
    EXPECT_EQ(TrackCovers::rowCoverRows(state, key, std::pair{0, 9}), (std::vector<int>{2, 5}));
    EXPECT_EQ(TrackCovers::rowCoverRows(state, key, std::pair{24, 25}), (std::vector<int>{5, 40}));
    EXPECT_TRUE(TrackCovers::rowCoverRows(state, key, std::nullopt).empty());
}

} // namespace
