// Playback through the session on a manual engine and the virtual clock: where a track
// starts, skim mode, the ends of the list, files that cannot be played, listening and heard
// marks, the level and the cover.
#include "core/tracks/FolderScanner.h"
#include "core/tracks/HeardTracks.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using namespace moravel;
using moravel::test::SessionRig;

namespace {

namespace K = SettingKey;

// An upper limit in real time, not on the virtual clock. The waits return as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int playbackPatienceMs = 60000; // a safety net, never the thing measured

// Each test gets a rig and a session of its own, so files, settings and heard marks do not leak
// between tests. The session is a pointer because it can start only after the rig has been
// prepared in SetUp().
class PlayerSessionPlayback : public ::testing::Test {
protected:
    // The plan handler is replaced before start(), so the session runs with the idle one from its
    // first moment.
    void SetUp() override
    {
        // The analysis stays idle: its loudness would move the level and its facts the list.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        s = &rig.start();
    }

    // A tone of that length (8 kHz mono WAV, small even when long) in the rig's folder.
    QUrl tone(const QString &name, double seconds)
    {
        // An existing file is returned as it is, whatever its length. Within a test a name must
        // therefore stand for one duration, which is why the tables build the name from it: rows
        // of 240 s share 240.wav.
        const QString path = rig.dir.path(name);
        if (!QFile::exists(path))
            test::makeAudioFile(path, test::AudioFormat::wav, seconds, 8000, 1);
        return QUrl::fromLocalFile(path);
    }

    // The files as the playlist, in the order given, with their sizes; nothing plays. Set
    // directly, without the tag reading an open starts: nothing changes the list behind the
    // test's back.
    void playlist(const std::vector<QUrl> &urls, std::optional<double> loudness = std::nullopt)
    {
        std::vector<Track> tracks;
        for (const QUrl &url : urls) {
            // The number is the count of tracks so far, so the positions run 0, 1, 2 in the order
            // given.
            Track t(url, int(tracks.size()));
            // Without a size a track has no key for its heard mark, and the listening tests would
            // find nothing.
            t.size = FolderScanner::fileFacts(url).size;
            t.loudness = loudness;
            tracks.push_back(std::move(t));
        }
        setPlaylist(std::move(tracks));
    }

    // Stops first, so that no track of the old list is still playing when the new one arrives;
    // then tracks, index and order, in that sequence. Skim mode is left as it is, so tests that
    // use several playlists must keep track of it themselves.
    void setPlaylist(std::vector<Track> tracks)
    {
        s->stop();
        s->setTracks(std::move(tracks));
        s->rebuildIndex();
        s->refreshOrder();
    }

    // Playback is ready to be inspected only once the rig has settled. A failed assertion returns
    // from this helper, not from the test that called it.
    void start(const QUrl &url)
    {
        s->play(url);
        ASSERT_TRUE(rig.settle());
    }

    SessionRig rig;
    PlayerSession *s = nullptr;
};

} // namespace

// Start points apply to tracks of a minute or more; a stored value outside 0…90 is the start.
TEST_F(PlayerSessionPlayback, aTrackStartsAtItsStartPoint)
{
    // The stored value is raw JSON so that a wrong type can be tried too: the text "25" counts as
    // no start point. Otherwise the start is a percentage, 240 s at 25 giving 60 s. The 59 s track
    // is too short for one, and 95 falls back to 0 instead of being cut to 90.
    struct Case {
        double duration;
        QJsonValue stored;
        double start;
    };
    const Case cases[] = {
        {240, 25, 60}, {59, 25, 0}, {60, 50, 30}, {240, 90, 216}, {240, 95, 0},
        {240, -5, 0},  {240, 0, 0}, {240, "25", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s at " << c.stored.toVariant().toString().toStdString());
        const QUrl url = tone(QString("%1.wav").arg(c.duration), c.duration);
        playlist({url});
        // Stored before the track starts, because the start point is applied at that moment.
        rig.defaults->set(K::startPoint, c.stored);
        start(url);
        EXPECT_EQ(s->playingID(), url);
        EXPECT_TRUE(s->isPlaying());
        EXPECT_DOUBLE_EQ(s->duration(), c.duration);
        EXPECT_NEAR(s->currentTime(), c.start, 1e-9);
        // Skim mode is off here, yet the excerpt start still follows the place where playback
        // began.
        EXPECT_NEAR(s->skimSnippetStart(), c.start, 1e-9);
    }
}

// In skim mode a track starts at its first excerpt (a fifth in) when it is at least eight
// excerpts long, else at its start point.
TEST_F(PlayerSessionPlayback, inSkimModeATrackStartsAtItsFirstExcerpt)
{
    // Worked through: with excerpts of 8 s a track needs 64 s, so 300 s starts at 300 / 5 = 60,
    // while 60 s falls back to its start point, 50 % or 30 s. With 12 s the limit is 96 s: 100 s
    // starts at 20, 90 s at 0. A length of 0 still gives the fifth.
    struct Case {
        double duration;
        double skimLength;
        int startPoint;
        double start;
    };
    const Case cases[] = {
        {300, 8, 50, 60}, {60, 8, 50, 30}, {50, 8, 0, 0}, {300, 0, 0, 60}, {100, 12, 0, 20}, {90, 12, 0, 0},
    };
    // Switched on once for the whole table; the stop() in playlist() does not end skim mode.
    s->toggleSkim();
    ASSERT_TRUE(s->isSkimming());
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " s, excerpts of " << c.skimLength);
        const QUrl url = tone(QString("%1.wav").arg(c.duration), c.duration);
        playlist({url});
        rig.defaults->set(K::skimLength, c.skimLength);
        rig.defaults->set(K::startPoint, c.startPoint);
        start(url);
        EXPECT_NEAR(s->currentTime(), c.start, 1e-9);
    }
}

// Four excerpts of eight seconds, then the next track at its own first excerpt.
TEST_F(PlayerSessionPlayback, skimPlaysFourExcerptsAndMovesOn)
{
    const QUrl first = tone("first.wav", 300);
    // A copy has the same 300 s, so its first excerpt must also begin at 60.
    QFile::copy(first.toLocalFile(), rig.dir.path("second.wav"));
    const QUrl second = QUrl::fromLocalFile(rig.dir.path("second.wav"));
    playlist({first, second});
    s->toggleSkim();
    start(first);
    ASSERT_NEAR(s->currentTime(), 60, 1e-9);

    std::vector<std::pair<double, double>> jumps;
    // The limit on beats ends the loop should the session never leave the first track; the
    // assertions below then report it.
    for (int beat = 0; beat < 400 && s->playingID() == first; ++beat) {
        const double before = s->currentTime();
        rig.playFor(PlayerSession::tickInterval);
        // A beat of ordinary playback moves far less than a second, so a bigger step is a jump.
        // The change to the second track is kept out by the ID check, which is why four excerpts
        // leave three jumps.
        if (s->playingID() == first && std::fabs(s->currentTime() - before) > 1)
            jumps.emplace_back(before, s->currentTime());
    }
    // Has to stop the test on failure, as the loop below indexes an array of three.
    ASSERT_EQ(jumps.size(), 3u);
    const double to[] = {120, 180, 240};
    for (size_t i = 0; i < jumps.size(); ++i) {
        // Excerpts start 60 s apart and last 8 s, so the one before a jump to 120 began at 60 and
        // ends at 68, which is 120 - 52. The tolerance is there because a jump is noticed on a
        // beat, not at the exact moment.
        EXPECT_NEAR(jumps[i].first, to[i] - 52, 0.15) << "each excerpt plays its eight seconds";
        EXPECT_NEAR(jumps[i].second, to[i], 0.15);
    }
    EXPECT_EQ(s->playingID(), second);
    EXPECT_NEAR(s->currentTime(), 60, 0.15);
}

TEST_F(PlayerSessionPlayback, skimSwitchedOnMidTrackStartsWhereItIsOrAtTheFirstExcerpt)
{
    const QUrl url = tone("long.wav", 300);
    playlist({url});
    start(url);

    // Before the first excerpt: straight to it.
    s->seek(30.0 / 300);
    s->toggleSkim();
    EXPECT_NEAR(s->currentTime(), 60, 1e-9);
    EXPECT_NEAR(s->skimSnippetStart(), 60, 1e-9);
    s->toggleSkim();
    EXPECT_FALSE(s->isSkimming());

    // Past it: an excerpt from here, then the next start point.
    s->seek(100.0 / 300);
    // The new excerpt is counted from 100, so it is due to end at 108.
    s->toggleSkim();
    EXPECT_NEAR(s->currentTime(), 100, 1e-9);
    EXPECT_NEAR(s->skimSnippetStart(), 100, 1e-9);
    // Stops 0.2 s short of the excerpt's end, to show that nothing jumps early.
    rig.playFor(7.8);
    EXPECT_NEAR(s->currentTime(), 107.8, 0.15);
    // Of these 0.4 s, 0.2 s finish the excerpt at 108; the jump goes to 120, the next start point
    // after it, and the other 0.2 s play there.
    rig.playFor(0.4);
    EXPECT_NEAR(s->currentTime(), 120.2, 0.25);

    // A seek starts a new excerpt where it lands.
    s->seek(150.0 / 300);
    EXPECT_NEAR(s->skimSnippetStart(), 150, 1e-9);
    rig.playFor(7.8);
    EXPECT_NEAR(s->currentTime(), 157.8, 0.15);
    // The same sum from 150: the excerpt ends at 158, the next start point is 180, and 0.2 s are
    // left to play.
    rig.playFor(0.4);
    EXPECT_NEAR(s->currentTime(), 180.2, 0.25);
}

// Past the last track skim mode goes off and the track plays on; a short track plays through.
TEST_F(PlayerSessionPlayback, skimEndsWithTheListAndPlaysShortTracksThrough)
{
    // At 100 s the track is long enough for skimming, with excerpts at 20, 40, 60 and 80. The
    // tests here that set no excerpt length count on the default of eight seconds.
    const QUrl longer = tone("long.wav", 100);
    playlist({longer});
    s->toggleSkim();
    start(longer);
    rig.playFor(4 * 8 + 0.5); // four excerpts, the last from 80 to 88, and a little more
    EXPECT_FALSE(s->isSkimming());
    EXPECT_EQ(s->playingID(), longer);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->currentTime(), 88.5, 0.15);

    const QUrl shorter = tone("short.wav", 50);
    const QUrl after = tone("after.wav", 300);
    playlist({shorter, after});
    // Skim mode went off at the end of the list above, so this toggle switches it on again.
    s->toggleSkim();
    start(shorter);
    rig.playFor(49.5);
    EXPECT_EQ(s->playingID(), shorter) << "no excerpts in a track under 64 s";
    EXPECT_NEAR(s->currentTime(), 49.5, 0.15);
    // Half of this second finishes the 50 s track; the other half plays from the next track's
    // first excerpt at 60.
    rig.playFor(1);
    EXPECT_EQ(s->playingID(), after);
    EXPECT_NEAR(s->currentTime(), 60.5, 0.15) << "the next track skims again";
}

// What the end of a track, next and previous do at the ends of the list, by repeat mode.
TEST_F(PlayerSessionPlayback, theEndsOfTheListFollowTheRepeatMode)
{
    enum class Step { end, next, previous };
    // `from` and `to` are positions in the list of three. With repeat off, next on the last track
    // changes nothing, whereas previous on the first one starts it again.
    struct Case {
        RepeatMode repeat;
        Step step;
        int from;
        int to;
        bool playing;
        bool atEnd;
    };
    const Case cases[] = {
        {RepeatMode::off, Step::end, 0, 1, true, false},
        {RepeatMode::off, Step::end, 2, 2, false, true},
        {RepeatMode::all, Step::end, 2, 0, true, false},
        {RepeatMode::one, Step::end, 1, 1, true, false},
        {RepeatMode::off, Step::next, 2, 2, true, false},
        {RepeatMode::one, Step::next, 1, 2, true, false},
        {RepeatMode::one, Step::next, 2, 2, true, false},
        {RepeatMode::all, Step::next, 2, 0, true, false},
        {RepeatMode::off, Step::previous, 0, 0, true, false},
        {RepeatMode::all, Step::previous, 0, 2, true, false},
        {RepeatMode::one, Step::previous, 1, 0, true, false},
    };
    const std::vector<QUrl> urls{tone("a.wav", 1), tone("b.wav", 1), tone("c.wav", 1)};
    playlist(urls);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << RepeatModes::rawValue(c.repeat).toStdString() << " step " << int(c.step)
                                        << " from " << c.from);
        s->setRepeatMode(c.repeat);
        start(urls[size_t(c.from)]);
        // Half a second in before the step, so that the position afterwards tells a track that
        // played on from one that started afresh.
        rig.playFor(0.5);
        switch (c.step) {
        case Step::end:
            // Brings the total to 1.2 s, past the end of a one-second tone. A following or
            // repeated track is then about 0.2 s in, under the 0.3 s limit below.
            rig.playFor(0.7);
            break;
        case Step::next:
            s->perform(Command::nextTrack());
            break;
        case Step::previous:
            s->perform(Command::previousTrack());
            break;
        }
        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(s->playingID(), urls[size_t(c.to)]);
        EXPECT_EQ(s->isPlaying(), c.playing);
        // The beat must run exactly while something plays: it stops with the last track and goes
        // on in the other rows.
        EXPECT_EQ(s->isTicking(), c.playing);
        if (c.atEnd)
            EXPECT_EQ(s->currentTime(), s->duration());
        else if (c.to != c.from || c.step != Step::next)
            EXPECT_LT(s->currentTime(), 0.3) << "started afresh";
        else
            EXPECT_GE(s->currentTime(), 0.5) << "played on";
        s->stop();
    }
}

TEST_F(PlayerSessionPlayback, withNothingLoadedPlayPausePlaysTheCursorTrackOrTheFirstOfThePlaybackOrder)
{
    const std::vector<QUrl> urls{tone("a.wav", 1), tone("b.wav", 1), tone("c.wav", 1), tone("d.wav", 1)};
    playlist(urls);
    s->setIsShuffling(true);
    // Guards the front() below, and shows that switching shuffle on draws up an order at once.
    ASSERT_EQ(s->shuffledIDs().size(), 4u);
    s->togglePlayPause();
    ASSERT_TRUE(rig.settle());
    // Compared with the order itself and not with a fixed track, since shuffling may put any of
    // the four first.
    EXPECT_EQ(s->playingID(), s->shuffledIDs().front()) << "the shuffle order while shuffling";

    // Stopping unloads the track, so the next toggle has to choose one afresh instead of resuming.
    // Shuffle is still on, which shows that the cursor takes precedence over the playback order.
    s->stop();
    s->select(urls[2]);
    s->togglePlayPause();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s->playingID(), urls[2]);

    // Pause and resume.
    s->togglePlayPause();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(s->isTicking());
    s->togglePlayPause();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(s->isTicking());
}

TEST_F(PlayerSessionPlayback, anAlbumPlaysFromItsFirstPlayableTrackWithAllOfItSelected)
{
    std::vector<QUrl> urls{QUrl::fromLocalFile(rig.dir.write("Album/1.wav", "not audio")), tone("Album/2.wav", 1),
                           tone("Album/3.wav", 1)};
    playlist(urls);
    std::vector<Track> tracks = s->tracks();
    // Marked by hand, so that playGroup() meets a track already known to be unplayable and has to
    // choose the second one itself, without a failed attempt first.
    tracks[0].isUnplayable = true;
    setPlaylist(tracks);
    // The files share one folder and form a single group; the assertion also protects the
    // groups()[0] below.
    ASSERT_EQ(s->groups().size(), 1u);
    s->playGroup(s->groups()[0]);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s->playingID(), urls[1]);
    // The unplayable track is selected with the others, while the cursor goes to the track that
    // really plays.
    EXPECT_EQ(s->selectedIDs(), QSet<QUrl>(urls.begin(), urls.end()));
    EXPECT_EQ(s->selectedID(), urls[1]);

    // The cursor's track plays on request.
    s->setSelectedID(urls[2]);
    s->perform(Command::playSelected());
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s->playingID(), urls[2]);
}

TEST_F(PlayerSessionPlayback, playingATrackOfTheSelectionKeepsIt)
{
    const std::vector<QUrl> urls{tone("a.wav", 1), tone("b.wav", 1), tone("c.wav", 1)};
    playlist(urls);
    s->setSelectedIDs({urls[0], urls[1]});
    s->setSelectedID(urls[0]);
    // This track is inside the selection, so the cursor moves to it and the two selected tracks
    // remain.
    start(urls[1]);
    EXPECT_EQ(s->selectedIDs(), (QSet<QUrl>{urls[0], urls[1]}));
    EXPECT_EQ(s->selectedID(), urls[1]);
    // This one is outside, so it replaces the selection.
    start(urls[2]);
    EXPECT_EQ(s->selectedIDs(), QSet<QUrl>{urls[2]});
    EXPECT_EQ(s->selectedID(), urls[2]);
}

TEST_F(PlayerSessionPlayback, seekingTakesAFractionOfTheTrack)
{
    const std::vector<QUrl> urls{tone("a.wav", 10), tone("b.wav", 10)};
    playlist(urls);
    // Read beforehand, to show that a seek with nothing loaded tells the system's playback display
    // nothing either.
    const int updates = rig.nowPlayingUpdates;
    s->seek(0.5);
    EXPECT_EQ(s->currentTime(), 0) << "nothing loaded, nothing moves";
    EXPECT_EQ(rig.nowPlayingUpdates, updates);

    start(urls[0]);
    s->seek(0.5);
    EXPECT_NEAR(s->currentTime(), 5, 1e-9);
    EXPECT_GT(rig.nowPlayingUpdates, updates);
    // A negative fraction is held at the start of the track.
    s->seek(-0.2);
    EXPECT_EQ(s->currentTime(), 0);
    // Past the end: the end of the track, and on to the next.
    s->seek(1.5);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s->playingID(), urls[1]);
}

// Broken files are marked and passed over one after another, and the list is rebuilt once.
TEST_F(PlayerSessionPlayback, filesThatCannotBePlayedAreMarkedAndSkipped)
{
    // Both endings of the run are tried: with a playable track after the three broken ones, and
    // with nothing left to turn to.
    for (const bool goodOneFollows : {true, false}) {
        SCOPED_TRACE(goodOneFollows ? "a good one follows" : "none follows");
        std::vector<QUrl> urls;
        for (const QString name : {"1.wav", "2.mp3", "3.flac"})
            urls.push_back(QUrl::fromLocalFile(rig.dir.write("broken/" + name, "not audio at all")));
        if (goodOneFollows)
            urls.push_back(tone("4.wav", 1));
        playlist(urls);
        // The spies are set up after the playlist, so that its own signals are not counted.
        QSignalSpy told(s, &PlayerSession::tracksChanged);
        QSignalSpy rebuilt(s, &PlayerSession::orderChanged);
        start(urls[0]);
        // A single play() has to mark the three files, because each failure leads straight on to
        // the next.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(s->tracks()[i].isUnplayable) << i;
        // One signal for the whole run, not one per marked file.
        EXPECT_EQ(told.count(), 1);
        EXPECT_EQ(rebuilt.count(), 1);
        if (goodOneFollows) {
            EXPECT_EQ(s->playingID(), urls[3]);
            EXPECT_TRUE(s->isPlaying());
            EXPECT_FALSE(s->tracks()[3].isUnplayable);
        } else {
            // With nothing playable left the session ends up unloaded, not resting on the last
            // broken file.
            EXPECT_FALSE(s->playingID());
            EXPECT_FALSE(s->isPlaying());
        }
        EXPECT_FALSE(s->message()) << "a file that cannot be played is not a message";
    }
}

// A drive that was unplugged: thousands of files gone, skipped in one run without deepening
// the stack, each looked at once.
TEST_F(PlayerSessionPlayback, thousandsOfMissingFilesAreSkippedInOneRun)
{
    constexpr int missing = 3000;
    std::vector<Track> tracks;
    // The files are never created. Padding the number to five digits, as in gone/00042.mp3, keeps
    // name order and number order the same. The tracks are built directly, as playlist() would
    // look up the size of each missing file.
    for (int i = 0; i < missing; ++i)
        tracks.emplace_back(QUrl::fromLocalFile(rig.dir.path(QString("gone/%1.mp3").arg(i, 5, 10, QChar('0')))), i);
    // The one real file comes last by position and by name, so reaching it means the 3000 before
    // it were passed.
    tracks.emplace_back(tone("zz/last.wav", 1), missing);
    setPlaylist(tracks);
    QSignalSpy told(s, &PlayerSession::tracksChanged);
    QSignalSpy rebuilt(s, &PlayerSession::orderChanged);
    start(tracks[0].url);
    EXPECT_EQ(s->playingID(), tracks.back().url);
    EXPECT_EQ(std::count_if(s->tracks().begin(), s->tracks().end(), [](const Track &t) { return t.isUnplayable; }), missing);
    // A signal or a rebuild per file would make 3000 of each here.
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(rebuilt.count(), 1);
}

TEST_F(PlayerSessionPlayback, aFileThatVanishedSincePlayingIsPassedOver)
{
    const std::vector<QUrl> urls{tone("a.wav", 1), tone("b.wav", 1)};
    playlist(urls);
    // Removed after the playlist is set, so the list still holds the track as playable and the
    // loss shows when it is played.
    QFile::remove(urls[0].toLocalFile());
    start(urls[0]);
    EXPECT_TRUE(s->tracks()[0].isUnplayable);
    EXPECT_EQ(s->playingID(), urls[1]);
    // The list stays usable: the next step passes over it.
    s->setRepeatMode(RepeatMode::all);
    // From the last track, repeat-all wraps round to the missing first one, passes over it and
    // arrives at the second again.
    s->perform(Command::nextTrack());
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s->playingID(), urls[1]);
}

// Eight seconds of listening going forward: stretches count, jumps do not.
TEST_F(PlayerSessionPlayback, eightSecondsOfListeningMarkATrackHeard)
{
    enum class Break { none, seek, pause };
    for (const Break interruption : {Break::none, Break::seek, Break::pause}) {
        SCOPED_TRACE(int(interruption));
        // A separate file for each round, since the heard key contains the file name; with a
        // shared one the mark of the first round would satisfy the others.
        const QUrl url = tone(QString("t%1.wav").arg(int(interruption)), 80);
        playlist({url});
        // Can be dereferenced because playlist() has filled in the size.
        const QString key = *HeardTracks::trackKey(s->tracks()[0]);
        start(url);
        if (interruption == Break::none) {
            rig.playFor(7.9); // the first beat only notes where playback is
        } else {
            rig.playFor(5);
            if (interruption == Break::seek) {
                s->perform(Command::seek(60));
                EXPECT_NEAR(s->currentTime(), 65, 0.15);
            } else {
                s->togglePlayPause();
                rig.playFor(2);
                s->togglePlayPause();
            }
            // Makes 5 + 2.9 = 7.9 s of listening, as in the uninterrupted round. Neither the 60 s
            // jumped over nor the 2 s spent paused may count, or the track would be heard too
            // soon.
            rig.playFor(2.9);
        }
        EXPECT_FALSE(s->heardKeys().contains(key)) << s->listenMeter().seconds;
        // Takes the total to 8.4 s, past the limit. After the seek that is about 68.4 s into an 80
        // s track, so the end is not reached.
        rig.playFor(0.5);
        EXPECT_TRUE(s->heardKeys().contains(key)) << s->listenMeter().seconds;
        EXPECT_TRUE(s->heardIDs().contains(url));
        // A second object on the same store shows that the mark was saved and not just kept by the
        // session. Saving happens behind, hence the wait.
        HeardTracks store(rig.places.heardStore);
        EXPECT_TRUE(QTest::qWaitFor([&] { return store.allKeys().contains(key); }, playbackPatienceMs));
    }
}

TEST_F(PlayerSessionPlayback, aTrackOfUnknownSizeIsNeverHeard)
{
    const QUrl url = tone("a.wav", 12);
    // Uses setPlaylist() because playlist() would fill in the size.
    setPlaylist({Track(url, 0)});
    start(url);
    // Longer than the eight seconds that count as heard and shorter than the 12 s tone, so the
    // missing size is what prevents the mark.
    rig.playFor(10);
    EXPECT_TRUE(s->heardKeys().isEmpty());
    EXPECT_TRUE(s->heardIDs().isEmpty());
}

TEST_F(PlayerSessionPlayback, marksAreSetAndTakenAwayAtOnceAndCarriedToANewKey)
{
    const std::vector<QUrl> urls{tone("a.wav", 1), tone("b.wav", 1), tone("c.wav", 1)};
    playlist(urls);
    QStringList keys;
    for (const Track &t : s->tracks())
        keys << *HeardTracks::trackKey(t);
    HeardTracks store(rig.places.heardStore);
    QSignalSpy told(s, &PlayerSession::heardKeysChanged);

    s->markHeard(urls, true);
    // Three tracks marked in one call are told of once.
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(s->heardIDs(), QSet<QUrl>(urls.begin(), urls.end()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.count() == 3; }, playbackPatienceMs));

    // Carried from a heard key: both are heard; from one that is not, nothing.
    s->carryHeardMark(keys[0], "moved.wav|1");
    s->carryHeardMark("never.wav|1", "other.wav|1");
    EXPECT_TRUE(s->heardKeys().contains("moved.wav|1"));
    EXPECT_TRUE(s->heardKeys().contains(keys[0]));
    EXPECT_FALSE(s->heardKeys().contains("other.wav|1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.allKeys().contains("moved.wav|1"); }, playbackPatienceMs));

    s->markHeard({urls[0], urls[1], urls[2], QUrl::fromLocalFile("/not/in/the/list.wav")}, false);
    // One signal each for marking, for the mark carried over and for taking the marks away.
    // Carrying from an unheard key sends none, and the URL outside the list is passed over.
    EXPECT_EQ(told.count(), 3);
    EXPECT_TRUE(s->heardIDs().isEmpty());
    // The carried key belongs to no track in the list, so clearing the three tracks leaves it in
    // the store.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.allKeys() == QSet<QString>{"moved.wav|1"}; }, playbackPatienceMs));
}

TEST(PlayerSessionHeard, withoutAStoreMarksLastForTheRunAndNothingIsCarried)
{
    SessionRig rig;
    rig.dir.write("blocked", "a file where the store's folder should be");
    // The parent of the store is an ordinary file, so no folder can be made there and the store
    // cannot open. The path has to be set before start(), which is why this test builds its own
    // rig.
    rig.places.heardStore = rig.dir.url("blocked/heard.sqlite");
    PlayerSession &s = rig.start();
    ASSERT_EQ(s.heardStore(), nullptr);
    const QUrl url = QUrl::fromLocalFile(rig.dir.write("a.wav"));
    Track t(url, 0);
    // The key is the file name and the size, here "a.wav|1".
    t.size = 1;
    s.replacePlaylist({t}, false, std::nullopt);
    s.markHeard({url}, true);
    EXPECT_EQ(s.heardKeys(), QSet<QString>{"a.wav|1"});
    s.carryHeardMark("a.wav|1", "b.wav|1");
    // The key "b.wav|1" is missing although its source is heard: without a store carrying does
    // nothing, whereas marking still works in memory.
    EXPECT_EQ(s.heardKeys(), QSet<QString>{"a.wav|1"});
}

// Loud tracks are levelled down toward −14 LUFS, quiet ones never up, and an unmeasured track
// keeps the level before it.
TEST_F(PlayerSessionPlayback, theLevelFollowsTheTracksLoudness)
{
    struct Case {
        bool matching;
        std::optional<double> loudness;
        float level;
    };
    // The step from −8 down to −14 is −6 dB, a factor of about 0.5. A track at −20 would need +6
    // dB and stays at 1.
    const float minusSixDecibels = float(std::pow(10.0, -6.0 / 20));
    const Case cases[] = {
        {true, -8, minusSixDecibels}, {true, -20, 1}, {true, -14, 1}, {true, std::nullopt, minusSixDecibels},
        {false, -8, 1},
    };
    const QUrl loud = tone("loud.wav", 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.matching << " " << c.loudness.value_or(0));
        // The row's position within the table names the file, which works because c is a reference
        // into the array.
        const QUrl url = tone(QString("case%1.wav").arg(&c - cases), 1);
        // Each row begins with the −8 track, so the level before the second track is known. The
        // unmeasured row depends on it: it has to keep the −6 dB set here.
        playlist({loud}, -8);
        rig.defaults->set(K::matchLoudness, c.matching);
        start(loud);
        std::vector<Track> tracks = s->tracks();
        Track next(url, 1);
        next.loudness = c.loudness;
        // Added to the list while the loud track is still loaded. setPlaylist() would stop the
        // player first, and there would be no change from one track to the next to test.
        tracks.push_back(next);
        s->setTracks(tracks);
        s->rebuildIndex();
        start(url);
        EXPECT_EQ(s->playingLoudness(), c.loudness);
        EXPECT_NEAR(s->player().level(), c.level, 1e-6);
    }
}

TEST_F(PlayerSessionPlayback, theCoverIsReadBehindAndStopLeavesTheLightboxPicture)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    // The buffer writes into png, so the test holds the exact bytes that go into the file and can
    // compare them later.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QUrl url = tone("covered.wav", 1);
    // Embedded before playlist(), because it changes the file size that playlist() reads.
    test::addPicture(url.toLocalFile(), {png, "image/png", 3});
    playlist({url});
    s->setIsLightboxShown(true);
    start(url);
    EXPECT_FALSE(s->isLightboxShown()) << "a new track closes the lightbox";
    // The picture is read in the background and may not be there yet when start() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->artwork().isNull(); }, playbackPatienceMs));
    EXPECT_EQ(s->artwork().size(), QSize(4, 4));
    EXPECT_EQ(s->artworkData(), png);

    s->stop();
    EXPECT_TRUE(s->artwork().isNull());
    // Stopping clears the decoded cover but keeps its bytes, so an open lightbox still has a
    // picture to show.
    EXPECT_EQ(s->artworkData(), png);
    EXPECT_FALSE(s->playingID());
    EXPECT_EQ(s->duration(), 0);
}

TEST(PlayerSessionOutput, anOutputThatCannotStartSaysSoAndKeepsTheTrackLoaded)
{
    const QByteArray saved = qgetenv("SDL_AUDIODRIVER");
    // SDL picks its audio driver by this variable, and a name it does not know makes opening the
    // output fail. It has to be set before the session starts its output.
    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    {
        // The inner scope ends the session and its rig before the variable is written again below.
        SessionRig rig;
        // Asks the rig for real sound output, where the other tests use the manual engine; without
        // it SDL would not come into play.
        rig.soundOutput = true;
        PlayerSession &s = rig.start();
        const QString path = rig.dir.path("a.wav");
        test::makeAudioFile(path, test::AudioFormat::wav, 1, 8000, 1);
        const QUrl url = QUrl::fromLocalFile(path);
        s.replacePlaylist({Track(url, 0)}, false, std::nullopt);
        s.play(url);
        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(s.message(), "Couldn’t start the audio output");
        EXPECT_FALSE(s.isPlaying());
        EXPECT_FALSE(s.isTicking());
        // A failed output is no fault of the file: the track stays loaded with its duration known,
        // whereas a file that cannot be played is passed over.
        EXPECT_EQ(s.playingID(), url);
        EXPECT_DOUBLE_EQ(s.duration(), 1);
    }
    qputenv("SDL_AUDIODRIVER", saved);
}
