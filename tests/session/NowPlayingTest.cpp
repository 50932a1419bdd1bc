// The now-playing bridge over a session on a manual engine: what it publishes for the loaded
// track, and the desktop's commands carried out on the main thread.
#include "session/NowPlaying.h"

#include "core/tracks/FolderScanner.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace moravel;
using moravel::test::SessionRig;

namespace {

// A display that keeps what it was shown and the handler it was given.
class RecordingCentre final : public NowPlayingCentre {
public:
    // One call of publish(). An empty `info` goes with `stopped` when no track is to be shown.
    struct Shown {
        std::optional<NowPlayingInfo> info;
        NowPlayingState state;
    };
    std::vector<Shown> shown;
    std::vector<double> volumes;
    // Kept so that a test can send commands as the desktop would, and can hold a copy that
    // outlives the bridge.
    Handler handler;

    void publish(const std::optional<NowPlayingInfo> &info, NowPlayingState state) override { shown.push_back({info, state}); }
    void publishVolume(double volume) override { volumes.push_back(volume); }
    void setHandler(Handler h) override { handler = std::move(h); }
};

// Joins a session, the bridge and the recording display. Nothing calls the bridge's update() for
// the tests: they change the session, call it themselves and read the last entry of
// `centre.shown`.
class NowPlayingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Plans are dropped, so no analysis runs beside the playback these tests check.
        rig.deliverPlan = [](const AnalysisPlan &) {};
        s = &rig.start();
        bridge = std::make_unique<NowPlaying>(*s, centre);
    }

    // Writes the file only if the name is new in this test's folder. A second call with the same
    // name returns the first file, whatever `seconds` says.
    QUrl tone(const QString &name, double seconds)
    {
        const QString path = rig.dir.path(name);
        if (!QFile::exists(path))
            test::makeAudioFile(path, test::AudioFormat::wav, seconds, 8000, 1);
        return QUrl::fromLocalFile(path);
    }

    // The order matters: playback stops before its track can leave, the index is rebuilt from the
    // new tracks, and the visible order is then refreshed over both.
    void playlist(std::vector<Track> tracks)
    {
        s->stop();
        s->setTracks(std::move(tracks));
        s->rebuildIndex();
        s->refreshOrder();
    }

    void start(const QUrl &url)
    {
        s->play(url);
        // Loading finishes later than play() returns, so the wait is needed before a test reads
        // position or state. A failed ASSERT here leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(rig.settle());
    }

    // The command as the desktop sends it; it runs once the event loop turns.
    void command(RemoteCommand c, std::optional<double> value = std::nullopt)
    {
        ASSERT_TRUE(centre.handler);
        centre.handler(c, value);
        QCoreApplication::processEvents();
        ASSERT_TRUE(rig.settle());
    }

    SessionRig rig;
    PlayerSession *s = nullptr;
    RecordingCentre centre;
    // Declared last so that it is destroyed first, while the session and the display it was made
    // with still exist.
    std::unique_ptr<NowPlaying> bridge;
};

} // namespace

TEST_F(NowPlayingTest, publishesNothingUntilAskedThenNothingLoadedAsStopped)
{
    EXPECT_TRUE(centre.shown.empty()) << "made with the session, it shows nothing yet";
    EXPECT_TRUE(centre.handler) << "but takes commands from the start";
    bridge->update();
    ASSERT_EQ(centre.shown.size(), 1u);
    EXPECT_EQ(centre.shown[0].info, std::nullopt);
    EXPECT_EQ(centre.shown[0].state, NowPlayingState::stopped);
}

TEST_F(NowPlayingTest, aPlayingTrackWithoutArtistAlbumOrCover)
{
    const QUrl url = tone("Night Drive.wav", 120);
    playlist({Track(url, 0)});
    start(url);
    bridge->update();
    // These names refer into the vector's last element. Another update() would append to the
    // vector and could move its elements, so a test that updates again must read `back()` afresh.
    const auto &[info, state] = centre.shown.back();
    ASSERT_TRUE(info);
    EXPECT_EQ(state, NowPlayingState::playing);
    EXPECT_EQ(info->url, url);
    EXPECT_EQ(info->title, "Night Drive");
    EXPECT_DOUBLE_EQ(info->duration, 120);
    EXPECT_DOUBLE_EQ(info->elapsed, s->currentTime());
    EXPECT_EQ(info->rate, 1.0);
    EXPECT_EQ(info->artist, std::nullopt);
    EXPECT_EQ(info->album, std::nullopt);
    EXPECT_TRUE(info->artwork.isNull());
}

TEST_F(NowPlayingTest, pausedShowsRateZeroAtTheLastPosition)
{
    const QUrl url = tone("a.wav", 120);
    Track t(url, 0);
    t.artist = "Kess";
    t.album = "Late";
    playlist({t});
    start(url);
    rig.playFor(1.0);
    s->togglePlayPause();
    bridge->update();
    const auto &[info, state] = centre.shown.back();
    ASSERT_TRUE(info);
    EXPECT_EQ(state, NowPlayingState::paused);
    EXPECT_EQ(info->rate, 0.0);
    EXPECT_DOUBLE_EQ(info->elapsed, s->currentTime());
    // One second was played, so anything above half a second shows that the position was kept at
    // the pause and not reset to zero.
    EXPECT_GT(info->elapsed, 0.5);
    EXPECT_EQ(info->artist, "Kess");
    EXPECT_EQ(info->album, "Late");
}

TEST_F(NowPlayingTest, aLoadedTrackNoLongerInThePlaylistShowsAsNothingLoaded)
{
    const QUrl url = tone("a.wav", 10);
    playlist({Track(url, 0)});
    start(url);
    // Set directly and not through playlist(), which would stop the session first. The playing ID
    // has to stay while its track is gone from the list.
    s->setTracks({});
    s->rebuildIndex();
    bridge->update();
    EXPECT_EQ(centre.shown.back().info, std::nullopt);
    EXPECT_EQ(centre.shown.back().state, NowPlayingState::stopped);
}

TEST_F(NowPlayingTest, aNewCoverIsShownWithItsOwnSize)
{
    const QUrl url = tone("a.wav", 10);
    playlist({Track(url, 0)});
    start(url);
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::red);
    s->setArtwork(small);
    bridge->update();
    EXPECT_EQ(centre.shown.back().info->artwork.size(), QSize(4, 4));
    // The pixels are left unset, as only the size is compared. A size other than 4 × 4 shows that
    // the second cover replaced the first.
    s->setArtwork(QImage(9, 7, QImage::Format_RGB32));
    bridge->update();
    EXPECT_EQ(centre.shown.back().info->artwork.size(), QSize(9, 7));
}

TEST_F(NowPlayingTest, playAndPauseChangeOnlyWhatTheyWouldChange)
{
    const QUrl url = tone("a.wav", 120);
    playlist({Track(url, 0)});
    start(url);
    // Calls the handler itself, because command() also turns the event loop and would hide that
    // the work is put off.
    centre.handler(RemoteCommand::pause, std::nullopt);
    EXPECT_TRUE(s->isPlaying()) << "the command runs from the event loop, not inside the handler";
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->isPlaying());
    command(RemoteCommand::pause);
    EXPECT_FALSE(s->isPlaying()) << "pause while paused does nothing";
    command(RemoteCommand::play);
    EXPECT_TRUE(s->isPlaying());
    command(RemoteCommand::play);
    EXPECT_TRUE(s->isPlaying()) << "play while playing does nothing";
    command(RemoteCommand::togglePlayPause);
    EXPECT_FALSE(s->isPlaying());
    command(RemoteCommand::togglePlayPause);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(NowPlayingTest, withNothingLoadedPlayStartsTheFirstTrack)
{
    const QUrl first = tone("a.wav", 10);
    const QUrl second = tone("b.wav", 10);
    // The tracks are listed but none is started, so `play` has to choose one.
    playlist({Track(first, 0), Track(second, 1)});
    command(RemoteCommand::play);
    EXPECT_EQ(s->playingID(), first);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(NowPlayingTest, aPositionWithinTheTrackSeeksThereAndOneOutsideIsIgnored)
{
    const QUrl url = tone("a.wav", 120);
    playlist({Track(url, 0)});
    start(url);
    command(RemoteCommand::changePlaybackPosition, 30.0);
    EXPECT_NEAR(s->currentTime(), 30, 1e-9) << "the fraction 0.25 of 120 s";
    command(RemoteCommand::changePlaybackPosition, 200.0);
    EXPECT_NEAR(s->currentTime(), 30, 1e-9) << "past the end is no position in the track";
    command(RemoteCommand::changePlaybackPosition, -1.0);
    EXPECT_NEAR(s->currentTime(), 30, 1e-9);
    // A position command without a value is ignored like one out of range.
    command(RemoteCommand::changePlaybackPosition, std::nullopt);
    EXPECT_NEAR(s->currentTime(), 30, 1e-9);
    command(RemoteCommand::changePlaybackPosition, 120.0);
    EXPECT_NEAR(s->currentTime(), 120, 1e-9) << "its very end is still in it";
}

TEST_F(NowPlayingTest, aPositionWithNothingLoadedDoesNothing)
{
    playlist({Track(tone("a.wav", 10), 0)});
    command(RemoteCommand::changePlaybackPosition, 3.0);
    EXPECT_FALSE(s->playingID());
}

TEST_F(NowPlayingTest, nextAndPreviousWalkThePlaybackOrder)
{
    const QUrl first = tone("a.wav", 60);
    const QUrl second = tone("b.wav", 60);
    playlist({Track(first, 0), Track(second, 1)});
    start(first);
    // Moves away from the start, so that the position of zero after `previousTrack` can only come
    // from starting again.
    rig.playFor(2.0);
    command(RemoteCommand::previousTrack);
    EXPECT_EQ(s->playingID(), first) << "none before the first: it starts again";
    EXPECT_NEAR(s->currentTime(), 0, 1e-9);
    command(RemoteCommand::nextTrack);
    EXPECT_EQ(s->playingID(), second);
    command(RemoteCommand::nextTrack);
    EXPECT_EQ(s->playingID(), second) << "none after the last: nothing";
    command(RemoteCommand::previousTrack);
    EXPECT_EQ(s->playingID(), first);
}

TEST_F(NowPlayingTest, stopEndsPlaybackAndShowsNothingLoaded)
{
    const QUrl url = tone("a.wav", 60);
    playlist({Track(url, 0)});
    start(url);
    command(RemoteCommand::stop);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->playingID(), std::nullopt);
    bridge->update();
    EXPECT_EQ(centre.shown.back().state, NowPlayingState::stopped);
}

TEST_F(NowPlayingTest, theLevelHeardIsPublishedFromTheFirstUpdateOnAsItChanges)
{
    // Set before the first update, which must then publish the level as it is, not only later
    // changes.
    s->setVolume(0.6f);
    EXPECT_TRUE(centre.volumes.empty()) << "nothing before the session first asks";
    bridge->update();
    ASSERT_EQ(centre.volumes.size(), 1u);
    EXPECT_FLOAT_EQ(centre.volumes.back(), 0.6f);
    s->setVolume(0.25f);
    EXPECT_FLOAT_EQ(centre.volumes.back(), 0.25f);
    s->setIsMuted(true);
    EXPECT_EQ(centre.volumes.back(), 0.0) << "muted, nothing is heard";
    bridge->update();
    bridge->update();
    // The three are 0.6 from the first update, 0.25 from the volume change and 0 from muting.
    EXPECT_EQ(centre.volumes.size(), 3u) << "updates of the track do not repeat the level";
}

TEST_F(NowPlayingTest, aVolumeChangeSetsTheVolumeWithinRangeAndUnmutes)
{
    struct Case {
        std::optional<double> asked;
        bool muted;
        float volume;
        bool mutedAfter;
    } cases[] = {
        {0.3, false, 0.3f, false},
        {0.8, true, 0.8f, false},   // the volume it had: unmuted all the same
        {1.7, false, 1.0f, false},  // kept within range
        {-0.2, false, 0.0f, false},
        {std::nan(""), true, 0.8f, true}, // no level at all: nothing changes
        {std::nullopt, true, 0.8f, true},
    };
    // Each case starts again from volume 0.8. A row that ends at 0.8 and muted therefore shows
    // that the command left both values alone.
    for (const Case &c : cases) {
        s->setVolume(0.8f);
        s->setIsMuted(c.muted);
        command(RemoteCommand::changeVolume, c.asked);
        EXPECT_FLOAT_EQ(s->volume(), c.volume) << (c.asked ? *c.asked : -1);
        EXPECT_EQ(s->isMuted(), c.mutedAfter) << (c.asked ? *c.asked : -1);
    }
}

TEST_F(NowPlayingTest, aCommandAfterTheSessionHasGoneDoesNothing)
{
    // A copy of the handler, as a desktop might still hold one after the program's side has gone.
    const NowPlayingCentre::Handler handler = centre.handler;
    // The bridge goes before the session it refers to, the same order as in the fixture's own
    // destruction.
    bridge.reset();
    rig.session.reset();
    handler(RemoteCommand::togglePlayPause, std::nullopt);
    handler(RemoteCommand::changePlaybackPosition, 3.0);
    // Runs whatever the two calls may have posted. The test passes if nothing reaches the
    // destroyed objects, so there is no value to compare.
    QCoreApplication::processEvents();
    SUCCEED();
}
