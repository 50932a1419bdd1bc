/*
 * Checks both directions of the session's work with the analysis queue: the plans it sends out and
 * the results it takes in. Plans are made from the visible or shuffled order, the playing track
 * and the settings, and delivered on another thread. Results count at once for readiness and
 * loudness by URL, but wait as pending facts until a flush half a second later merges them into
 * the tracks. Most cases use URLs without files and move a virtual clock by hand; the last ones
 * analyse generated audio with the real queue and cache. After the tracks are replaced, the index
 * must be rebuilt before the order is refreshed.
 */
#include "tests/session/SessionRig.h"

#include "core/dsp/LoudnessMatch.h"
#include "session/SettingsDefaults.h"
#include "session/list/SessionList.h"
#include "tests/support/FloatWav.h"
#include "tests/support/MusicSignals.h"
#include "tests/support/PlayerLoads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace moravel;
using moravel::test::SessionRig;
namespace K = SettingKey;

namespace {

// Two minutes, as an upper limit for waits on other threads and on real analysis. A wait ends as
// soon as its condition holds, so a passing run does not take this long.
constexpr int analysisPatienceMs = 120'000;

// Number 7 gives /music/album/07.mp3. The zero keeps names in number order up to 99; larger
// numbers simply take more digits. No file is made at these paths, so cases that use them must not
// need to read one.
QUrl fileURL(int n)
{
    return QUrl::fromLocalFile(QString("/music/album/%1.mp3").arg(n, 2, 10, QChar('0')));
}

// URLs of the tracks numbered from 1, as the cases count them.
std::vector<QUrl> numbered(std::initializer_list<int> numbers)
{
    std::vector<QUrl> urls;
    for (int n : numbers)
        urls.push_back(fileURL(n));
    return urls;
}

// Tracks 1 to `count` of one album, tags read, in folder order and shown in it.
void openAlbum(PlayerSession &session, int count)
{
    // The number counts from 1 and the folder position from 0, so track 1 stands at position 0.
    // The titles, “Song 1” and so on, are what the filter cases match.
    std::vector<Track> tracks;
    for (int n = 1; n <= count; ++n)
        tracks.push_back(test::taggedTrack(fileURL(n).toLocalFile(), n - 1, "Band", QString("Song %1").arg(n), "Album"));
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    session.refreshOrder();
}

// Changes a copy of the whole list and hands it back, so the session sees an ordinary replacement
// of its tracks. The index is not rebuilt, which suits changes that leave URLs and positions
// alone; cases that change those call rebuildIndex() themselves. `number` counts from 1 and must
// be in the playlist.
void setTrack(PlayerSession &session, int number, const std::function<void(Track &)> &change)
{
    std::vector<Track> tracks = session.tracks();
    change(tracks[size_t(number - 1)]);
    session.setTracks(std::move(tracks));
    session.refreshOrder();
}

// The defaults give a track with a cutoff but no measured tempo or key, so a case names only the
// values it is about.
TrackFacts facts(const QUrl &url, std::optional<double> loudness, std::optional<double> cutoff = 16000,
                 std::optional<MusicFacts> music = std::nullopt)
{
    return {url, loudness, cutoff, music};
}

// Only the tempo varies. Key and confidences are fixed, so two calls with the same tempo compare
// equal.
MusicFacts music(double bpm)
{
    MusicFacts m;
    m.bpm = bpm;
    m.bpmConfidence = 0.9;
    m.key = CamelotKey::parse(u"8A");
    m.keyConfidence = 0.8;
    return m;
}

// Counts the signals that tell of a change of the playlist, of a rebuilt list, and of tracks
// changed where they stand.
struct Changes {
    int tracks = 0;
    int rebuilds = 0;
    int inPlace = 0;
    // The connections hold this object's address, so it must stay where it was made and not be
    // copied. Made after the playlist is set up, it counts only what the case itself causes.
    explicit Changes(PlayerSession &session)
    {
        QObject::connect(&session, &PlayerSession::tracksChanged, [this] { ++tracks; });
        QObject::connect(&session, &PlayerSession::orderChanged, [this, &session] {
            // When the order changes, merged positions mean that rows were updated where they
            // stand; without them the list was rebuilt. Each order signal thus counts as exactly
            // one of the two.
            ++(session.mergedPositions() ? inPlace : rebuilds);
        });
    }
};

} // namespace

// ---- planning

struct PlanCase {
    // One row of settings and the plan expected from it. Tracks are named by number, from 1. `now`
    // is a list only so that it can be written like the others: it holds one URL or none.
    const char *name;
    std::optional<int> playing;
    bool ahead = true;
    bool whileIdle = true;
    std::vector<int> unplayable;
    QString filter;
    std::vector<QUrl> now;
    std::vector<QUrl> next;
    std::vector<QUrl> background;
};

TEST(PlayerSessionAnalysis, plansFollowThePlayingTrackThroughTheVisibleOrder)
{
    // With 5 playing out of ten, 5 is analysed now, the three after it come next, and 1 to 4, 9
    // and 10 fill the background in visible order. Without a playing track, the next three are
    // taken from the top. The filter “Song 1” matches songs 1 and 10 alone, so those two are next
    // and nothing is left for the background.
    const PlanCase cases[] = {
        {"nothing playing", std::nullopt, true, true, {}, "", {}, numbered({1, 2, 3}), numbered({4, 5, 6, 7, 8, 9, 10})},
        {"playing in the middle", 5, true, true, {}, "", numbered({5}), numbered({6, 7, 8}),
         numbered({1, 2, 3, 4, 9, 10})},
        {"playing the last: nothing wraps", 10, true, true, {}, "", numbered({10}), {},
         numbered({1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"playing the second to last", 9, true, true, {}, "", numbered({9}), numbered({10}),
         numbered({1, 2, 3, 4, 5, 6, 7, 8})},
        {"not looking ahead", 5, false, true, {}, "", numbered({5}), {}, numbered({1, 2, 3, 4, 6, 7, 8, 9, 10})},
        {"not while idle", 5, true, false, {}, "", numbered({5}), numbered({6, 7, 8}), {}},
        {"neither", 5, false, false, {}, "", numbered({5}), {}, {}},
        {"unplayable tracks are skipped", 5, true, true, {2, 6, 7}, "", numbered({5}), numbered({8, 9, 10}),
         numbered({1, 3, 4})},
        {"an unplayable playing track is still analysed now", 5, true, true, {5}, "", numbered({5}),
         numbered({1, 2, 3}), numbered({4, 6, 7, 8, 9, 10})},
        {"a filter hides the playing track", 5, true, true, {}, "Song 1", numbered({5}), numbered({1, 10}), {}},
    };
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        PlayerSession &session = rig.start();
        rig.defaults->set(K::analyseAhead, c.ahead);
        rig.defaults->set(K::analyseWhileIdle, c.whileIdle);
        openAlbum(session, 10);
        for (int n : c.unplayable)
            setTrack(session, n, [](Track &t) { t.isUnplayable = true; });
        session.setFilterText(c.filter);
        // Repeating the whole list is on in every case, so the rows that play track 9 or 10 show
        // that looking ahead stops at the end even when playback would go round.
        session.setRepeatMode(RepeatMode::all);
        if (c.playing)
            session.setPlayingID(fileURL(*c.playing));
        const AnalysisPlan plan = session.analysisPlan();
        EXPECT_EQ(plan.now, c.now.empty() ? std::nullopt : std::optional(c.now[0]));
        EXPECT_EQ(plan.next, c.next);
        EXPECT_EQ(plan.background, c.background);
        // No case sets this, so it is the setting's default that shows here.
        EXPECT_TRUE(plan.easesOnPlayingDrive);
    }
}

TEST(PlayerSessionAnalysis, aPlayingTrackThatLeftThePlaylistIsPlannedAsNothingPlaying)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    openAlbum(session, 5);
    // The playing ID names a URL outside the playlist. The plan must not take it as `now`, and
    // starts from the top as if nothing were playing.
    session.setPlayingID(QUrl::fromLocalFile("/elsewhere/gone.mp3"));
    rig.defaults->set(K::easeOnPlayingDrive, false);
    const AnalysisPlan plan = session.analysisPlan();
    EXPECT_FALSE(plan.now);
    EXPECT_EQ(plan.next, numbered({1, 2, 3}));
    EXPECT_EQ(plan.background, numbered({4, 5}));
    EXPECT_FALSE(plan.easesOnPlayingDrive);

    // An empty playlist plans nothing.
    session.setTracks({});
    session.rebuildIndex();
    session.refreshOrder();
    // A default plan is empty but for its flags. The setting switched off above still applies to
    // an empty playlist, so the flag has to be cleared before comparing.
    AnalysisPlan nothing;
    nothing.easesOnPlayingDrive = false;
    EXPECT_EQ(session.analysisPlan(), nothing);
}

TEST(PlayerSessionAnalysis, whileShufflingThePlanFollowsTheShuffleOrder)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    openAlbum(session, 10);
    // Set before shuffling starts, as the shuffle order is built with the playing track at its
    // head.
    session.setPlayingID(fileURL(4));
    session.setIsShuffling(true);
    const std::vector<QUrl> &shuffled = session.shuffledIDs();
    ASSERT_EQ(shuffled.size(), 10u);
    ASSERT_EQ(shuffled[0], fileURL(4)) << "the playing track leads the shuffle order";
    const AnalysisPlan plan = session.analysisPlan();
    EXPECT_EQ(plan.now, fileURL(4));
    // Positions 1 to 3 of the shuffle order are next and the remaining six are the background.
    // Comparing with slices of the actual order keeps the case independent of how the shuffle
    // falls.
    EXPECT_EQ(plan.next, std::vector<QUrl>(shuffled.begin() + 1, shuffled.begin() + 4));
    EXPECT_EQ(plan.background, std::vector<QUrl>(shuffled.begin() + 4, shuffled.end()));
}

TEST(PlayerSessionAnalysis, knownMusicIsTheTracksWhoseLoadedTagsGiveTempoAndKey)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    openAlbum(session, 4);
    // Track 1 alone has everything: loaded tags, a tempo and a key. Track 2 lacks the key, track 3
    // has both but its tags do not count as loaded, and track 4 has neither.
    setTrack(session, 1, [](Track &t) {
        t.bpm = 120;
        t.key = "8A";
        t.keySource = MusicInfoSource::comment;
    });
    setTrack(session, 2, [](Track &t) { t.bpm = 120; });
    setTrack(session, 3, [](Track &t) {
        t.bpm = 120;
        t.key = "8A";
        t.tagsLoaded = false;
    });
    session.setFilterText("Song 4"); // the filter does not matter
    // Track 1 is hidden by the filter and still counts, so the set is taken from the whole
    // playlist, not from the visible order.
    EXPECT_EQ(session.analysisPlan().knownMusic, QSet<QUrl>{fileURL(1)});
}

TEST(PlayerSessionAnalysis, plansReachTheirReceiverInTheOrderTheyWereMade)
{
    std::mutex mutex;
    std::condition_variable delivered;
    std::vector<QUrl> received;
    {
        // The receiver runs on the delivery's own thread, so it shares the list with the test
        // under the mutex and wakes the wait below after each plan.
        PlanDelivery delivery([&](const AnalysisPlan &plan) {
            std::lock_guard lock(mutex);
            received.push_back(*plan.now);
            delivered.notify_all();
        });
        for (int n = 0; n < 500; ++n) {
            AnalysisPlan plan;
            plan.now = fileURL(n);
            delivery.post(std::move(plan));
        }
        // Declared after the delivery, so at the end of the block the lock is released first and
        // the delivery destroyed next. Its thread can then finish without waiting for a mutex held
        // here.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(delivered.wait_for(lock, std::chrono::milliseconds(analysisPatienceMs), [&] { return received.size() == 500; }));
    }
    // Read without the lock, as the delivery and its thread are gone by now. Each plan carried its
    // number in `now`, so a swapped or lost plan shows up as a wrong URL.
    for (int n = 0; n < 500; ++n)
        ASSERT_EQ(received[size_t(n)], fileURL(n));
}

// A plan names its background by position and is resolved on the delivery's thread: the URLs
// it resolves against are the playlist's as it stood when the plan was made, never those of
// the playlist before an edit.
TEST(PlayerSessionAnalysis, aDeliveredPlanNamesThePlaylistAsItStoodWhenThePlanWasMade)
{
    const QUrl renamed = QUrl::fromLocalFile("/music/album/renamed.mp3");
    const struct {
        const char *name;
        // Changes the playlist between two plans. Each edit takes a different way of replacing
        // tracks or URLs, and each must leave the second plan resolving against the new list.
        std::function<void(PlayerSession &)> edit;
        std::vector<QUrl> background;
    } cases[] = {
        {"a track removed before the others", [](PlayerSession &s) { s.removeFromPlaylist({fileURL(1)}); },
         numbered({2, 3, 4, 5})},
        {"a file renamed", [&](PlayerSession &s) { s.replaceURLs({{fileURL(3), renamed}}); },
         {fileURL(1), fileURL(2), renamed, fileURL(4), fileURL(5)}},
        {"another playlist", [](PlayerSession &s) { openAlbum(s, 2); }, numbered({1, 2})},
        {"another playlist, indexed beside its scan",
         [](PlayerSession &s) {
             std::vector<Track> tracks;
             for (const int n : {7, 8})
                 tracks.push_back(test::taggedTrack(fileURL(n).toLocalFile(), n, "Band", "Song", "Album"));
             // The tracks arrive with their index already built, so this way has no call to
             // rebuildIndex(). Only the order is refreshed.
             s.list().setTracks(SessionList::indexed(std::move(tracks)));
             s.refreshOrder();
         },
         numbered({7, 8})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The mutex and the list stand before the rig, so they are destroyed after it and remain
        // valid for any plan delivered while the session shuts down.
        std::mutex mutex;
        std::vector<std::vector<QUrl>> delivered;
        SessionRig rig;
        // Set before start(), so that the session is made with this receiver. Only the background
        // is kept, since that is the part named by position.
        rig.deliverPlan = [&](const AnalysisPlan &plan) {
            std::lock_guard lock(mutex);
            delivered.push_back(plan.background);
        };
        PlayerSession &session = rig.start();
        // With nothing playing and looking ahead switched off, the whole playlist goes into the
        // background, so the expected list is simply every track.
        rig.defaults->set(K::analyseAhead, false);
        rig.defaults->set(K::analyseWhileIdle, true);
        const auto count = [&] {
            std::lock_guard lock(mutex);
            return delivered.size();
        };
        openAlbum(session, 5);
        session.planAnalysis();
        ASSERT_TRUE(QTest::qWaitFor([&] { return count() > 0; }, analysisPatienceMs));
        EXPECT_EQ(delivered.back(), numbered({1, 2, 3, 4, 5}));

        c.edit(session);
        // Counted after the edit, so the wait below needs one more delivery than had arrived by
        // then and cannot end on the plan from before.
        const size_t before = count();
        session.planAnalysis();
        ASSERT_TRUE(QTest::qWaitFor([&] { return count() > before; }, analysisPatienceMs));
        std::lock_guard lock(mutex);
        EXPECT_EQ(delivered.back(), c.background);
    }
}

// ---- intake

TEST(PlayerSessionAnalysis, aBurstOfFactsIsMergedByOneFlushWhereTheTracksStand)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    openAlbum(session, 300);
    Changes changes(session);
    // Loudness falls by 0.01 for each track: −10.01 for track 1 and −13 for track 300. Every track
    // therefore has a value of its own, and facts merged into the wrong one would show.
    for (int n = 1; n <= 300; ++n)
        session.receiveFacts(facts(fileURL(n), -10.0 - n / 100.0));
    // A URL sent twice keeps its later facts.
    session.receiveFacts(facts(fileURL(7), -5, 12000, music(128)));
    // 301 facts were sent for 300 URLs, so the repeated one counts once.
    EXPECT_EQ(session.readyURLs().size(), 300) << "ready at once";
    EXPECT_EQ(session.loudnessByURL().value(fileURL(7)), -5) << "loudness at once";

    // The flush is due half a second after the first fact. At 0.49 s the tracks must be untouched,
    // and the next 0.01 s brings the single merge.
    rig.clock.advance(0.49);
    EXPECT_EQ(changes.tracks, 0);
    EXPECT_FALSE(session.tracks()[0].loudness);
    rig.clock.advance(0.01);
    EXPECT_EQ(changes.tracks, 1);
    EXPECT_EQ(changes.inPlace, 1);
    EXPECT_EQ(changes.rebuilds, 0) << "facts move no row of a list in folder order";
    EXPECT_TRUE(session.pendingFacts().isEmpty());
    EXPECT_DOUBLE_EQ(session.tracks()[0].loudness.value_or(0), -10.01);
    EXPECT_DOUBLE_EQ(session.tracks()[299].loudness.value_or(0), -13.0);
    EXPECT_EQ(session.tracks()[299].cutoff, 16000);
    EXPECT_EQ(session.tracks()[6].loudness, -5);
    EXPECT_EQ(session.tracks()[6].cutoff, 12000);
    EXPECT_EQ(session.tracks()[6].measured, music(128));

    // The same facts again write nothing and rebuild nothing.
    for (int n = 1; n <= 300; ++n)
        session.receiveFacts(facts(fileURL(n), session.tracks()[size_t(n - 1)].loudness, session.tracks()[size_t(n - 1)].cutoff));
    // Well past a further half second, so a flush for the repeated facts has had its time. The
    // counts stay where they were because no track's value differs.
    rig.clock.advance(1);
    EXPECT_EQ(changes.tracks, 1);
    EXPECT_EQ(changes.inPlace + changes.rebuilds, 1);
    EXPECT_EQ(session.tracks()[6].measured, music(128)) << "facts without key and tempo keep the measured ones";
}

// A list sorted by tempo is rebuilt once when measured tempos move rows, and left as it stands
// when they fall where the tracks are.
TEST(PlayerSessionAnalysis, factsThatMoveRowsRebuildTheListOnce)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    openAlbum(session, 3);
    // Sorting by tempo makes the measured values decide the rows, unlike the folder order of the
    // case before.
    session.setSort({TrackSortKey::bpm, SortDirection::ascending});
    session.refreshOrder();
    Changes changes(session);
    // No tempo yet: folder order. Track 1 measured slowest stays first.
    session.receiveFacts(facts(fileURL(1), -9, 16000, music(90)));
    rig.clock.advance(0.5);
    EXPECT_EQ(changes.rebuilds, 0);
    EXPECT_EQ(changes.inPlace, 1);
    // Track 3 measured slower than track 1 moves to the top.
    session.receiveFacts(facts(fileURL(3), -9, 16000, music(80)));
    rig.clock.advance(0.5);
    EXPECT_EQ(changes.rebuilds, 1);
    std::vector<QUrl> shown;
    for (const TrackIndex position : session.order())
        shown.push_back(session.tracks()[position].url);
    // 80 comes before 90, and track 2 stands last because it has no tempo.
    EXPECT_EQ(shown, (std::vector<QUrl>{fileURL(3), fileURL(1), fileURL(2)}));
}

TEST(PlayerSessionAnalysis, laterFactsJoinTheScheduledFlushWithoutPuttingItOff)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    openAlbum(session, 3);
    session.receiveFacts(facts(fileURL(1), -8));
    // The first fact sets the flush for 0.5 s. The second arrives at 0.4 s and is merged at 0.5 s,
    // only 0.1 s after it came; a flush that started its wait again would not run before 0.9 s.
    rig.clock.advance(0.4);
    session.receiveFacts(facts(fileURL(2), -9));
    rig.clock.advance(0.1);
    EXPECT_EQ(session.tracks()[0].loudness, -8);
    EXPECT_EQ(session.tracks()[1].loudness, -9);
    // The next fact schedules a flush of its own.
    session.receiveFacts(facts(fileURL(3), std::nullopt, std::nullopt));
    // Gives the track a loudness while its facts are pending. Without it the track would have none
    // to begin with, and the check could not tell clearing from doing nothing.
    setTrack(session, 3, [](Track &t) { t.loudness = -20; });
    rig.clock.advance(0.5);
    EXPECT_FALSE(session.tracks()[2].loudness) << "facts without loudness clear it";
}

TEST(PlayerSessionAnalysis, factsOfATrackThatLeftThePlaylistAreDroppedAtTheFlush)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    openAlbum(session, 3);
    session.receiveFacts(facts(fileURL(2), -8));
    session.setTracks({session.tracks()[0], session.tracks()[2]});
    session.rebuildIndex();
    session.refreshOrder();
    // Made after the track was removed, so the signals of that edit are not counted and a zero
    // means that the flush itself changed nothing.
    Changes changes(session);
    rig.clock.advance(0.5);
    EXPECT_EQ(changes.tracks, 0);
    EXPECT_EQ(changes.rebuilds, 0);
    // Readiness and loudness are kept by URL, not by playlist row, so they stay although the facts
    // found no track to go to.
    EXPECT_TRUE(session.readyURLs().contains(fileURL(2)));
    EXPECT_EQ(session.loudnessByURL().value(fileURL(2)), -8);
}

TEST(PlayerSessionAnalysis, pendingFactsAndLoudnessFollowARenamedOrReplacedTrack)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    openAlbum(session, 4);
    const QUrl renamed = QUrl::fromLocalFile("/music/album/Renamed.mp3");
    const QUrl converted = QUrl::fromLocalFile("/music/album/03.flac");
    // A different loudness for each URL lets the checks tell whose result ended up where.
    session.receiveFacts(facts(fileURL(1), -7));
    session.receiveFacts(facts(fileURL(2), -8));
    session.receiveFacts(facts(fileURL(3), -9));
    session.receiveFacts(facts(fileURL(4), -10));
    session.receiveFacts(facts(converted, -11)); // already measured under the new URL

    // 1 and 2 trade places; an old URL given twice takes its last pair; 3 meets facts of its own.
    const std::vector<std::pair<QUrl, QUrl>> pairs{
        {fileURL(1), fileURL(2)}, {fileURL(2), fileURL(1)}, {fileURL(4), QUrl::fromLocalFile("/x.mp3")},
        {fileURL(4), renamed},    {fileURL(3), converted},
    };
    // The playlist follows as the URL sweep leaves it.
    std::vector<Track> tracks = session.tracks();
    // Positions stay and only URLs change, so index 0 is still the track measured at −7, now under
    // the URL of number 2.
    tracks[0].url = fileURL(2);
    tracks[1].url = fileURL(1);
    tracks[2].url = converted;
    tracks[3].url = renamed;
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    // Called after the playlist has its new URLs. All pairs must be read from the state before the
    // move: carried one after the other, −7 would overwrite −8 under URL 2 and then be moved back
    // to URL 1.
    session.carryAnalysisResults(pairs);

    EXPECT_EQ(session.loudnessByURL().value(fileURL(2)), -7);
    EXPECT_EQ(session.loudnessByURL().value(fileURL(1)), -8);
    EXPECT_EQ(session.loudnessByURL().value(renamed), -10);
    // The −11 already measured under the new URL wins over the −9 carried from the old one.
    EXPECT_EQ(session.loudnessByURL().value(converted), -11);
    EXPECT_FALSE(session.loudnessByURL().contains(fileURL(4)));
    EXPECT_FALSE(session.loudnessByURL().contains(fileURL(3)));
    // The URL inside the facts has to change along with the key they are stored under, or the two
    // would name different tracks.
    EXPECT_EQ(session.pendingFacts().value(renamed).url, renamed);

    // The flush scheduled before the renaming still runs, and finds each track under its new URL.
    rig.clock.advance(0.5);
    EXPECT_EQ(session.tracks()[0].loudness, -7);
    EXPECT_EQ(session.tracks()[1].loudness, -8);
    EXPECT_EQ(session.tracks()[2].loudness, -11);
    EXPECT_EQ(session.tracks()[3].loudness, -10);
}

TEST(PlayerSessionAnalysis, theQueuesStreamsReachTheSessionOnTheMainThread)
{
    SessionRig rig;
    rig.deliverPlan = [](const AnalysisPlan &) {}; // the queue stays idle; the test sends
    PlayerSession &session = rig.start();
    openAlbum(session, 3);
    session.setPlayingID(fileURL(2));
    WaveformQueue &queue = session.waveforms();

    // Two waveforms that differ in loudness, so the check below can tell which of them was kept.
    Waveform playing;
    playing.loudness = -9;
    Waveform other;
    other.loudness = -20;
    queue.updates().send({fileURL(2), playing});
    queue.updates().send({fileURL(3), other});
    queue.activity().send(fileURL(3));
    queue.ready().send(fileURL(3));
    queue.facts().send(facts(fileURL(1), -12));
    EXPECT_FALSE(session.waveform()) << "nothing is handled on the sending call";
    QCoreApplication::processEvents();
    EXPECT_EQ(session.waveform(), playing) << "only the playing track's waveform is kept";
    EXPECT_EQ(session.analyzingURL(), fileURL(3));
    // Number 3 was sent as ready; number 1 became ready through its facts alone. Number 2 had only
    // a waveform update, which does not make it ready.
    EXPECT_EQ(session.readyURLs(), (QSet<QUrl>{fileURL(1), fileURL(3)}));
    EXPECT_TRUE(session.pendingFacts().contains(fileURL(1)));

    // An empty activity means that no file is being analysed any more.
    queue.activity().send(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(session.analyzingURL());
}

// The player plays a real file on the manual engine; only the virtual clock moves the ramp.
class PlayingLoudness : public testing::Test {
protected:
    // Loads the player directly and then sets the playing ID by hand, because the session's own
    // play() is not used here. The two must name the same file, or facts for `url` would not be
    // taken as those of the playing track.
    void SetUp() override
    {
        rig.deliverPlan = [](const AnalysisPlan &) {}; // the facts come from the test
        session = &rig.start();
        rig.dir.makeFolder("music");
        const QString path = test::writeLevelWav(rig.dir.path("music/playing.wav"), 8000, 1, 16000, 0.5f);
        url = QUrl::fromLocalFile(path);
        session->setTracks({Track(url, 0)});
        session->rebuildIndex();
        session->refreshOrder();
        ASSERT_EQ(url.fileName(), "playing.wav");
        // loadNow() returns the error if there is one, so an empty result means the file was
        // loaded.
        ASSERT_FALSE(test::loadNow(session->player(), url));
        session->player().play();
        session->setPlayingID(url);
    }

    SessionRig rig;
    PlayerSession *session = nullptr;
    QUrl url;
};

TEST_F(PlayingLoudness, theLevelGlidesToTheGainOfANewLoudnessAtOnce)
{
    // The target is worked out with the program's own function, so the test checks how the level
    // gets there and not the formula.
    const float gain = LoudnessMatch::gain(-6);
    session->receiveFacts(facts(url, -6));
    EXPECT_EQ(session->playingLoudness(), -6);
    EXPECT_EQ(session->player().level(), 1.0f) << "a ramp, not a jump";
    // At 0.15 s the level is between full and the target; by 0.35 s it has arrived. Both are
    // earlier than the flush at 0.5 s, so the ramp depends on the facts' arrival and not on their
    // merge into the track.
    rig.clock.advance(0.15);
    EXPECT_LT(session->player().level(), 1.0f);
    EXPECT_GT(session->player().level(), gain);
    rig.clock.advance(0.2);
    EXPECT_FLOAT_EQ(session->player().level(), gain) << "before the flush";
    EXPECT_TRUE(session->pendingFacts().contains(url));

    // The same loudness again changes nothing; facts without one leave the track unmeasured,
    // and its level where it is.
    int changes = 0;
    QObject::connect(session, &PlayerSession::playingLoudnessChanged, [&] { ++changes; });
    // Counts signals of the playing loudness: none for the same value, one when it is cleared.
    session->receiveFacts(facts(url, -6));
    EXPECT_EQ(changes, 0);
    session->receiveFacts(facts(url, std::nullopt));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(session->playingLoudness());
    rig.clock.advance(0.5);
    EXPECT_FLOAT_EQ(session->player().level(), gain);
}

TEST_F(PlayingLoudness, withoutLoudnessMatchingTheLevelGoesToFull)
{
    session->receiveFacts(facts(url, -6));
    rig.clock.advance(0.5);
    rig.defaults->set(K::matchLoudness, false);
    // The loudness differs from the −6 before, because an equal one would change nothing and the
    // level would not be set again under the new setting.
    session->receiveFacts(facts(url, -4));
    rig.clock.advance(0.5);
    EXPECT_EQ(session->player().level(), 1.0f);
    // Loudness of another track does not touch the level.
    rig.defaults->set(K::matchLoudness, true);
    // With matching on again, facts for the playing track could lower the level. These belong to
    // another URL, so both the level and the playing loudness must stay.
    session->receiveFacts(facts(fileURL(1), -3));
    rig.clock.advance(0.5);
    EXPECT_EQ(session->player().level(), 1.0f);
    EXPECT_EQ(session->playingLoudness(), -4);
}

// ---- with the real queue and cache

TEST(PlayerSessionAnalysis, realFilesGetTheirLoudnessCutoffTempoAndKeyAndThePlayingLevelRamps)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    rig.dir.makeFolder("music");
    constexpr double rate = 44100, seconds = 20; // a cutoff needs a rate of 32 kHz or more
    // Grooves over a held A minor chord, with a little noise for the highs.
    std::vector<QUrl> urls;
    // A, A, C and E, counted in semitones from an A: −24 and −12 are octaves of it, −9 is three
    // semitones above the lower A and −5 is seven. A minor is 8A in Camelot notation, the key
    // expected below for both grooves.
    const test::Samples chord = test::heldChord({-24, -12, -9, -5}, rate, seconds, 0.03);
    for (double bpm : {100.0, 124.0}) {
        test::Samples audio = test::drumGroove(bpm, rate, seconds);
        test::addInto(audio, chord);
        test::addInto(audio, test::pinkNoise(long(audio.size()), 0.01));
        urls.push_back(QUrl::fromLocalFile(test::writeFloatWav(rig.dir.path(QString("music/groove %1.wav").arg(bpm)),
                                                               int(rate), 1, std::int64_t(audio.size()),
                                                               [&](std::int64_t f, int) { return audio[size_t(f)]; })));
    }
    // A loud tone plays; its loudness is above the target, so the level comes down.
    const QUrl loud = QUrl::fromLocalFile(
        test::writeFloatWav(rig.dir.path("music/loud.wav"), int(rate), 1, std::int64_t(3 * rate),
                            [](std::int64_t f, int) { return 0.5f * float(std::sin(double(f) * 0.25)); }));
    // Added last, so the grooves are tracks 0 and 1 and the tone is track 2 in the checks below.
    urls.push_back(loud);

    // Records the number of ready files at each signal, which shows that they arrive one at a time
    // and that no signal comes without a change.
    std::vector<int> readyCounts;
    QObject::connect(&session, &PlayerSession::readyURLsChanged, [&] { readyCounts.push_back(int(session.readyURLs().size())); });
    std::vector<Track> tracks;
    for (const QUrl &url : urls)
        tracks.emplace_back(url, int(tracks.size()));
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    // Loaded and playing before the order is refreshed, so that the plan made there already has
    // the tone as its playing track.
    const std::optional<AudioFileError> failed = test::loadNow(session.player(), loud);
    ASSERT_FALSE(failed) << failed->what();
    session.player().play();
    session.setPlayingID(loud);
    session.refreshOrder(); // plans: the loud tone now, the grooves next

    // Waits in real time for the analysis while the virtual clock stands still. The flush cannot
    // run meanwhile, so all three facts collect as pending and the level stays at full until the
    // clock is moved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.readyURLs().size() == 3 && session.pendingFacts().size() == 3; },
                                analysisPatienceMs));
    EXPECT_EQ(readyCounts, (std::vector<int>{1, 2, 3})) << "the ready count grows to the total";
    ASSERT_TRUE(session.playingLoudness());
    const float gain = LoudnessMatch::gain(session.playingLoudness());
    EXPECT_LT(gain, 0.9f);
    EXPECT_EQ(session.player().level(), 1.0f) << "the ramp has not moved yet";
    ASSERT_TRUE(session.waveform());
    EXPECT_TRUE(session.waveform()->isComplete());

    // One step covers both the whole ramp and the half second until the flush, so the level and
    // the tracks can be checked together.
    rig.clock.advance(0.5);
    EXPECT_FLOAT_EQ(session.player().level(), gain);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(urls[i].fileName().toStdString());
        const Track &t = session.tracks()[i];
        EXPECT_TRUE(t.loudness);
        EXPECT_TRUE(t.cutoff);
        ASSERT_TRUE(t.measured && t.measured->bpm && t.measured->key);
        EXPECT_NEAR(*t.measured->bpm, i == 0 ? 100.0 : 124.0, 1.0);
        EXPECT_EQ(t.measured->key->description(), "8A");
    }
    // The playing loudness came straight from the facts and the track's through the flush; both
    // must be the same measurement.
    EXPECT_EQ(session.tracks()[2].loudness, session.playingLoudness());
}

// What the analysis found comes back with the tracks however they come into the playlist again
// in the same run, as it would after a restart: the queue serves it from its cache.
TEST(PlayerSessionAnalysis, factsComeBackWithTracksThatReturnToThePlaylist)
{
    struct Case {
        const char *name;
        // Takes the first folder out of the playlist and brings it back. The second URL is a
        // folder to open in between, which only one case uses.
        std::function<void(PlayerSession &, const QUrl &first, const QUrl &other)> leaveAndReturn;
    };
    const Case cases[] = {
        {"cleared, then opened again",
         [](PlayerSession &s, const QUrl &first, const QUrl &) {
             s.clearPlaylist();
             s.open({first}, OpenMode::replace);
         }},
        {"another folder opened in its place, then it again",
         [](PlayerSession &s, const QUrl &first, const QUrl &other) {
             s.open({other}, OpenMode::replace);
             // Waits until the other folder's single file is the playlist. Opening the first
             // folder sooner could replace it before its tracks had really left.
             ASSERT_TRUE(QTest::qWaitFor([&] { return s.tracks().size() == 1; }, analysisPatienceMs));
             s.open({first}, OpenMode::replace);
         }},
        {"cleared, then added",
         [](PlayerSession &s, const QUrl &first, const QUrl &) {
             s.clearPlaylist();
             s.open({first}, OpenMode::add);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        PlayerSession &session = rig.start();
        // Nothing is to play here: the case is about facts coming back, not about the playing
        // track.
        rig.defaults->set(K::autoplayOnOpen, false);
        constexpr double rate = 44100, seconds = 8; // a cutoff needs a rate of 32 kHz or more
        rig.dir.makeFolder("Promos");
        for (double bpm : {100.0, 124.0}) {
            test::Samples audio = test::drumGroove(bpm, rate, seconds);
            test::addInto(audio, test::heldChord({-24, -12, -9, -5}, rate, seconds, 0.03));
            test::addInto(audio, test::pinkNoise(long(audio.size()), 0.01));
            test::writeFloatWav(rig.dir.path(QString("Promos/groove %1.wav").arg(bpm)), int(rate), 1,
                                std::int64_t(audio.size()), [&](std::int64_t f, int) { return audio[size_t(f)]; });
        }
        rig.dir.makeFolder("Other");
        // A single file, so a playlist of one track can be told from the two of Promos.
        test::writeLevelWav(rig.dir.path("Other/tone.wav"), 8000, 1, 44100, 0.3f);
        const QUrl promos = rig.dir.url("Promos");

        // Every track of the playlist with its loudness, cutoff and measured tempo and key, the
        // flush that merges them moved on by hand.
        const auto allMeasured = [&] {
            // The wait keeps turning the event loop, so opened tracks and queue results come in
            // while it runs. It asks for exactly two tracks, each fully measured, so an empty
            // playlist or the one from Other does not end it early.
            return QTest::qWaitFor(
                [&] {
                    if (!session.pendingFacts().isEmpty())
                        rig.clock.advance(0.5);
                    const std::vector<Track> &tracks = session.tracks();
                    return tracks.size() == 2 && std::all_of(tracks.begin(), tracks.end(), [](const Track &t) {
                               return t.loudness && t.cutoff && t.measured;
                           });
                },
                analysisPatienceMs);
        };
        session.open({promos}, OpenMode::replace);
        ASSERT_TRUE(allMeasured());
        // A copy, because the session's own list is replaced by what follows and these values are
        // needed for comparison.
        const std::vector<Track> first = session.tracks();

        c.leaveAndReturn(session, promos, rig.dir.url("Other"));
        ASSERT_TRUE(allMeasured()) << "the facts did not come back";
        ASSERT_EQ(session.tracks().size(), first.size());
        for (size_t i = 0; i < first.size(); ++i) {
            const Track &again = session.tracks()[i];
            SCOPED_TRACE(again.url.fileName().toStdString());
            EXPECT_EQ(again.url, first[i].url);
            // Compared exactly and not within a tolerance, as the values should be the ones found
            // before.
            EXPECT_EQ(again.loudness, first[i].loudness);
            EXPECT_EQ(again.cutoff, first[i].cutoff);
            // Tempo and key as the cache keeps them, as after a restart.
            ASSERT_TRUE(again.measured);
            // Tempo and key are compared one by one, so the case asks nothing of the other
            // measured values, such as the confidences.
            EXPECT_EQ(again.measured->bpm, first[i].measured->bpm);
            EXPECT_EQ(again.measured->key, first[i].measured->key);
        }
        // The two tracks now in the playlist, also in the case that opened a third file in
        // between.
        EXPECT_EQ(session.readyCount(), 2);
    }
}
