/*
 * Checks how tags that were read reach the playlist, the visible list and the analysis plan. Some
 * tests call loadTags on real FLAC files and run the event loop until the workers' readings are
 * merged; the others hand made-up readings to applyTags, for which the files need not exist. A
 * merge either changes rows where they stand, with mergedPositions naming them while the signals
 * are sent, or rebuilds the visible list, with mergedPositions empty. Batches larger than
 * SessionTagWork::mergeSlice are merged in steps from the event loop, so their tests look at the
 * state between the steps too.
 */
#include "tests/session/SessionRig.h"

#include "session/tagwork/SessionTagWork.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <algorithm>
#include <mutex>

using namespace moravel;
using moravel::test::SessionRig;

namespace {

// Real work on workers is waited for this long at most; it takes far less.
constexpr int tagLoadingPatienceMs = 120'000;

// `count` FLAC files, each tagged with its own title and artist by the tag library.
std::vector<QUrl> taggedFiles(SessionRig &rig, int count)
{
    // One file is made and then copied, and each copy gets its own tags. The original lies outside
    // the music folder and is not among the returned URLs.
    const QString original = test::taggableFile(rig.dir, test::AudioFormat::flac, "original");
    rig.dir.makeFolder("music");
    std::vector<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const QString path = rig.dir.path(QString("music/%1.flac").arg(i, 3, 10, QChar('0')));
        // QFile::copy refuses to overwrite and reports failure by its result. Throwing ends the
        // test here, since the callers rely on urls[i] being the file titled "Song i".
        if (!QFile::copy(original, path))
            throw std::runtime_error("cannot copy the fixture");
        test::setPropertyValues(path, "TITLE", {QString("Song %1").arg(i)});
        test::setPropertyValues(path, "ARTIST", {"Band"});
        urls.push_back(QUrl::fromLocalFile(path));
    }
    return urls;
}

// The scanned playlist: tracks that carry only their URL and folder order.
std::vector<Track> untaggedTracks(const std::vector<QUrl> &urls)
{
    std::vector<Track> tracks;
    // The size is read before the track is added, so folder indices run 0, 1, 2 and match the
    // positions.
    for (const QUrl &url : urls)
        tracks.emplace_back(url, int(tracks.size()));
    return tracks;
}

// Opens a playlist the way the tests need it: tracks first, then the index that records their
// positions, then the visible order made from them.
void openUntagged(PlayerSession &session, const std::vector<QUrl> &urls)
{
    session.setTracks(untaggedTracks(urls));
    session.rebuildIndex();
    session.refreshOrder();
}

// "/music/00000.mp3" … of no file.
std::vector<QUrl> numberedURLs(int count)
{
    std::vector<QUrl> urls;
    for (int i = 0; i < count; ++i)
        urls.push_back(QUrl::fromLocalFile(QString("/music/%1.mp3").arg(i, 5, 10, QChar('0'))));
    return urls;
}

// The visible list and its albums are the ones a rebuild makes now.
void expectOrderAsRebuilt(PlayerSession &session)
{
    // Both are copied before refreshOrder replaces what the session holds. The call leaves the
    // session freshly rebuilt, which would hide a wrong list from later checks, so it belongs at
    // the end of a test.
    const TrackIndices order = session.order();
    const auto groups = session.groups();
    session.refreshOrder();
    EXPECT_EQ(session.order(), order);
    EXPECT_EQ(session.groups(), groups);
}

// Counts tracks whose reading was merged, including files that turned out to be unreadable.
int loadedCount(const PlayerSession &session)
{
    return int(std::count_if(session.tracks().begin(), session.tracks().end(), [](const Track &t) { return t.tagsLoaded; }));
}

// A reading with a title alone; the other tags keep their defaults, so there is no album, tempo or
// key.
TagReading reading(const QUrl &url, const QString &title)
{
    TrackTags tags;
    tags.title = title;
    return {url, tags};
}

// With an album, so that readings can decide the groups; the artist is the same throughout, which
// leaves the album to tell groups apart.
TagReading reading(const QUrl &url, const QString &title, const QString &album, const std::optional<QString> &genre = {})
{
    TrackTags tags;
    tags.title = title;
    tags.artist = "Band";
    tags.album = album;
    tags.genre = genre;
    return {url, tags};
}

} // namespace

TEST(PlayerSessionTagLoading, tagsOfManyFilesMergeInOneBatchWhileTheClockStandsStill)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const std::vector<QUrl> urls = taggedFiles(rig, 250);
    openUntagged(session, urls);

    // Connected after the playlist is opened, so that its own signals are not counted. Each entry
    // is the number of loaded tracks at one change: a single 250 means a single merge.
    std::vector<int> loadedAtEachChange;
    int rebuilds = 0;
    QObject::connect(&session, &PlayerSession::tracksChanged, [&] { loadedAtEachChange.push_back(loadedCount(session)); });
    QObject::connect(&session, &PlayerSession::orderChanged, [&] { ++rebuilds; });
    session.loadTags(urls);
    EXPECT_TRUE(loadedAtEachChange.empty()) << "nothing is read on the main thread";
    // Waiting runs the event loop, which the workers' results need to reach the session.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedCount(session) == 250; }, tagLoadingPatienceMs));

    // Batches close by time alone, and the virtual clock stands still: the readings wait for the
    // end of the list. The albums are made of the loaded tags, so the grouped list is rebuilt.
    EXPECT_EQ(loadedAtEachChange, (std::vector<int>{250}));
    EXPECT_EQ(rebuilds, 1);
    // The first, a middle and the last file. A duration above zero shows that the audio file
    // itself was read, since the fixture sets only title and artist.
    for (int i : {0, 137, 249}) {
        const Track &t = session.tracks()[size_t(i)];
        EXPECT_EQ(t.url, urls[size_t(i)]);
        EXPECT_EQ(t.title, QString("Song %1").arg(i));
        EXPECT_EQ(t.artist, "Band");
        EXPECT_TRUE(t.duration && *t.duration > 0);
        EXPECT_EQ(t.folderIndex, i) << "the playlist keeps its order";
    }
    EXPECT_EQ(session.orderRows()[137].title, "Song 137") << "the visible list shows the merged tags";
}

TEST(PlayerSessionTagLoading, twoLoadsAtOnceBothMergeAndAnUnreadableFileCountsAsLoaded)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    std::vector<QUrl> urls = taggedFiles(rig, 12);
    // Four thousand bytes of x are no FLAC stream despite the suffix. The file comes last, at
    // position 12.
    const QUrl broken = QUrl::fromLocalFile(rig.dir.write("music/broken.flac", QByteArray(4000, 'x')));
    urls.push_back(broken);
    openUntagged(session, urls);

    // The loads cover positions 0 to 5 and 6 to 12. The event loop does not run between them, so
    // the second starts before a result of the first can be merged.
    session.loadTags({urls.begin(), urls.begin() + 6});
    session.loadTags({urls.begin() + 6, urls.end()});
    // Thirteen includes the broken file: if it were not marked as loaded, the wait would run out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedCount(session) == 13; }, tagLoadingPatienceMs));
    EXPECT_EQ(session.tracks()[3].title, "Song 3");
    EXPECT_EQ(session.tracks()[9].title, "Song 9");
    EXPECT_TRUE(session.tracks()[12].isUnplayable);
    EXPECT_FALSE(session.tracks()[11].isUnplayable);
}

TEST(PlayerSessionTagLoading, readingsOfTracksThatLeftThePlaylistAreSkipped)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const QUrl a = QUrl::fromLocalFile("/music/a.mp3"), b = QUrl::fromLocalFile("/music/b.mp3"),
               c = QUrl::fromLocalFile("/music/c.mp3");
    openUntagged(session, {a, b, c});
    // b is removed while its tags are read.
    session.setTracks({session.tracks()[0], session.tracks()[2]});
    // Moves c from position 2 to 1 in the index. Its reading must land there, while b's finds no
    // track.
    session.rebuildIndex();
    session.refreshOrder();

    int rebuilds = 0;
    QObject::connect(&session, &PlayerSession::orderChanged, [&] { ++rebuilds; });
    // Three readings, one of them without a track, still make one change of the visible list.
    session.applyTags({reading(a, "A"), reading(b, "B"), reading(c, "C")});
    ASSERT_EQ(session.tracks().size(), 2u);
    EXPECT_EQ(session.tracks()[0].title, "A");
    EXPECT_EQ(session.tracks()[1].title, "C");
    EXPECT_TRUE(session.tracks()[1].tagsLoaded);
    EXPECT_EQ(rebuilds, 1);

    // An empty batch does nothing at all.
    session.applyTags({});
    EXPECT_EQ(rebuilds, 1);
}

TEST(PlayerSessionTagLoading, aFileReadTwiceInOneBatchEndsWithItsLaterReading)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const QUrl a = QUrl::fromLocalFile("/music/a.mp3");
    openUntagged(session, {a});
    // Readings of a batch apply in their order, so the last one for a URL decides.
    session.applyTags({reading(a, "First"), reading(a, "Second")});
    EXPECT_EQ(session.tracks()[0].title, "Second");

    // The same reading again changes nothing: observers are not told.
    int changes = 0;
    QObject::connect(&session, &PlayerSession::tracksChanged, [&] { ++changes; });
    session.applyTags({reading(a, "Second")});
    EXPECT_EQ(changes, 0);
}

TEST(PlayerSessionTagLoading, aMergeRebuildsTheListOnlyWhenItMovesRows)
{
    const TrackSort folder{}, byTitle{TrackSortKey::title, SortDirection::ascending},
        byTitleDown{TrackSortKey::title, SortDirection::descending};
    // Four tracks titled Alpha, Bravo, Charlie, Delta of the album "One"; one of them read again.
    const struct {
        const char *name;
        bool grouping;
        TrackSort sort;
        QString filter;
        int track;
        QString title;
        QString album;
        std::optional<QString> genre;
        // True if the row can stay where it is. The new value alone does not decide this: "Bz"
        // still sorts between Alpha and Charlie, while "Zulu" in place of Alpha moves from first
        // to last. A filter counts as well, since a title that starts or stops matching adds or
        // removes a row.
        bool inPlace;
    } cases[] = {
        {"a new title in folder order", false, folder, "", 2, "Zulu", "One", {}, true},
        {"a new title still between its neighbours", false, byTitle, "", 1, "Bz", "One", {}, true},
        {"a new title that sorts elsewhere", false, byTitle, "", 0, "Zulu", "One", {}, false},
        {"a new title that sorts elsewhere, descending", false, byTitleDown, "", 3, "Aardvark", "One", {}, false},
        {"a new title still first, descending", false, byTitleDown, "", 3, "Echo", "One", {}, true},
        {"a title the filter now finds", false, folder, "lima", 2, "Lima", "One", {}, false},
        {"a title the filter still does not find", false, folder, "alpha", 1, "Bz", "One", {}, true},
        {"a title the filter no longer finds", false, folder, "alpha", 0, "Xray", "One", {}, false},
        {"another album in a grouped list", true, folder, "", 2, "Charlie", "Two", {}, false},
        {"a genre in a grouped list", true, folder, "", 2, "Charlie", "One", "Jazz", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        PlayerSession &session = rig.start();
        std::vector<QUrl> urls;
        for (const char *name : {"a", "b", "c", "d"})
            urls.push_back(QUrl::fromLocalFile(QString("/music/%1.mp3").arg(name)));
        openUntagged(session, urls);
        session.applyTags({reading(urls[0], "Alpha", "One"), reading(urls[1], "Bravo", "One"),
                           reading(urls[2], "Charlie", "One"), reading(urls[3], "Delta", "One")});
        // Sort, filter and grouping are settled before the handlers are connected, so that what
        // they record comes from the one merge under test.
        session.setIsGrouping(c.grouping);
        session.setSort(c.sort);
        session.setFilterText(c.filter);
        session.refreshOrder();

        // The positions are noted inside the handlers because they are gone once applyTags
        // returns.
        std::vector<std::optional<TrackIndices>> told;
        QObject::connect(&session, &PlayerSession::tracksChanged, [&] { told.push_back(session.mergedPositions()); });
        QObject::connect(&session, &PlayerSession::orderChanged, [&] { told.push_back(session.mergedPositions()); });
        session.applyTags({reading(urls[size_t(c.track)], c.title, c.album, c.genre)});

        EXPECT_EQ(session.tracks()[size_t(c.track)].title, c.title);
        ASSERT_EQ(told.size(), 2u) << "the tracks and the visible list changed";
        if (c.inPlace) {
            // The positions are those in the playlist, not rows of the visible list. Sorted by
            // descending title, track 3 is the first row and is still told as 3; with the filter
            // "alpha", track 1 is told although it has no row.
            EXPECT_EQ(told[0], TrackIndices{TrackIndex(c.track)});
            EXPECT_EQ(told[1], TrackIndices{TrackIndex(c.track)});
        } else {
            EXPECT_EQ(told[0], std::nullopt);
            EXPECT_EQ(told[1], std::nullopt);
        }
        EXPECT_FALSE(session.mergedPositions()) << "only while the change is told";
        // Whichever way it went, the list is the one a rebuild makes.
        expectOrderAsRebuilt(session);
    }
}

TEST(PlayerSessionTagLoading, aBigBatchMergesASliceAtATimeInOrderAndRegroupsOnceAfterTheLast)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    session.setIsGrouping(true);
    // Two full slices and ten readings more, so the batch takes three steps and there is a state
    // between the first and the last.
    const int count = int(SessionTagWork::mergeSlice) * 2 + 10;
    const std::vector<QUrl> urls = numberedURLs(count);
    openUntagged(session, urls);

    int rebuilds = 0;
    QObject::connect(&session, &PlayerSession::orderChanged, [&] {
        // In-place merges send orderChanged too. Only a change told without positions is a
        // rebuild.
        if (!session.mergedPositions())
            ++rebuilds;
    });
    // Albums of ten: each reading moves its track into another group.
    std::vector<TagReading> batch;
    for (int i = 0; i < count; ++i)
        batch.push_back(reading(urls[size_t(i)], QString("Song %1").arg(i), QString("Album %1").arg(i / 10)));
    session.applyTags(std::move(batch));
    // The first slice is merged within the call; the rest needs the event loop, which has not run
    // yet.
    EXPECT_EQ(loadedCount(session), int(SessionTagWork::mergeSlice)) << "the first slice at once";
    EXPECT_EQ(rebuilds, 0) << "merged where the tracks stand until the last slice";

    // Readings handed over while others wait come after them: the later reading wins, also for
    // a track whose first reading is still waiting.
    const size_t waiting = SessionTagWork::mergeSlice + 5;
    // Track 0 was merged with the first slice, while the other still has a reading in the queue.
    // "Album 100" is the name the batch gives tracks 1000 to 1009, so the second reading adds no
    // further group as long as the batch reaches that far.
    session.applyTags({reading(urls[0], "Again", "Album 0"), reading(urls[waiting], "Again", "Album 100")});
    // The new batch is small but must not overtake the queue, or the waiting track would end with
    // its older title.
    EXPECT_EQ(session.tracks()[0].title, "Song 0");

    // The rebuild is what to wait for, not the number of loaded tracks: that can be complete while
    // the second readings still wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rebuilds > 0; }, tagLoadingPatienceMs));
    EXPECT_EQ(loadedCount(session), count);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(session.tracks()[0].title, "Again");
    EXPECT_EQ(session.tracks()[waiting].title, "Again");
    // The list is the one a rebuild makes: albums of ten.
    EXPECT_EQ(session.groups().size(), size_t((count + 9) / 10));
    expectOrderAsRebuilt(session);
}

TEST(PlayerSessionTagLoading, readingsStillWaitingWhenANewPlaylistOpensAreDropped)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    // Twenty readings more than a slice: the call below merges the first slice and leaves twenty
    // waiting.
    const std::vector<QUrl> urls = numberedURLs(int(SessionTagWork::mergeSlice) + 20);
    openUntagged(session, urls);
    std::vector<TagReading> batch;
    for (const QUrl &url : urls)
        batch.push_back(reading(url, "Old"));
    session.applyTags(std::move(batch));

    // The same folder opened again: its files are read anew, not given the old readings.
    session.replacePlaylist(untaggedTracks(urls), false, std::nullopt);
    // Gives a waiting slice the chance to run. The new playlist has the same URLs, so the readings
    // would find their tracks; only dropping them keeps the old title out.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(std::none_of(session.tracks().begin(), session.tracks().end(),
                             [](const Track &t) { return t.title == std::optional<QString>("Old"); }));
}

TEST(PlayerSessionTagLoading, tagsMergedInPlaceReachTheAnalysisPlan)
{
    SessionRig rig;
    // Plans are handed over off the main thread.
    std::mutex mutex;
    // Written off the main thread and read by the test, hence the mutex around both. The reader
    // below returns a copy, so nothing is used after the lock is released.
    std::optional<AnalysisPlan> last;
    rig.deliverPlan = [&](const AnalysisPlan &plan) {
        std::lock_guard lock(mutex);
        last = plan;
    };
    const auto lastPlan = [&] {
        std::lock_guard lock(mutex);
        return last;
    };
    PlayerSession &session = rig.start();
    session.setIsGrouping(false);
    const QUrl a = QUrl::fromLocalFile("/music/a.mp3"), b = QUrl::fromLocalFile("/music/b.mp3");
    openUntagged(session, {a, b});
    session.applyTags({reading(a, "A"), reading(b, "B")});
    // The first readings carry neither tempo nor key, so no track counts as known yet.
    ASSERT_TRUE(session.analysisPlan().knownMusic.isEmpty());

    // Tempo and key read from b: known now, so the queue need not measure them.
    TrackTags known;
    known.title = "B";
    known.bpm = 124;
    known.key = "8A";
    session.applyTags({{b, known}});
    // The session's own plan is current as soon as applyTags returns; its delivery comes later and
    // is waited for. That wait also makes sure that the empty set awaited further down belongs to
    // a newer plan.
    EXPECT_EQ(session.analysisPlan().knownMusic, QSet<QUrl>{b});
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastPlan() && lastPlan()->knownMusic == QSet<QUrl>{b}; }, tagLoadingPatienceMs));

    // An unreadable file leaves the plan's playable tracks; and b's tempo goes again.
    TrackTags unreadable;
    unreadable.isPlayable = false;
    // A reading replaces the track's tags as a whole: the one for b lacks tempo and key, so those
    // read before are gone.
    session.applyTags({{a, unreadable}, reading(b, "B")});
    EXPECT_TRUE(session.analysisPlan().knownMusic.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastPlan() && lastPlan()->knownMusic.isEmpty(); }, tagLoadingPatienceMs));
    // Of the two tracks only b can be played. It may stand in either list, so the sizes are added.
    EXPECT_EQ(lastPlan()->background.size() + lastPlan()->next.size(), 1u);
}
