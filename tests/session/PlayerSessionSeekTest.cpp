// Seeking the loaded track to a fraction of its length.
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using namespace moravel::test;

namespace {

// Loads a real 2-second file into the player and compares the time that the session and the player
// report after a seek. rig stands before s because s refers to the session that rig.start()
// returns. A test that needs a track calls loadTwoSeconds first, and the other one seeks with
// nothing loaded.
struct PlayerSessionSeek : ::testing::Test {
    SessionRig rig;
    PlayerSession &s = rig.start();

    // A 2-second file loaded into the player (opened on its worker) and made the playing track.
    QUrl loadTwoSeconds()
    {
        const QString path = rig.dir.path("two.wav");
        makeAudioFile(path, AudioFormat::wav, 2.0);
        const QUrl url = QUrl::fromLocalFile(path);
        bool loaded = false;
        s.player().onLoaded = [&](const QUrl &) { loaded = true; };
        s.player().load(url);
        QElapsedTimer safety;
        safety.start();
        // The loaded signal arrives through the event loop, so events are handled until it comes,
        // for 30 seconds at most.
        while (!loaded && safety.elapsed() < 30'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The callback refers to the local variable loaded, so it has to go before this function
        // returns.
        s.player().onLoaded = nullptr;
        EXPECT_TRUE(loaded);
        s.setPlayingID(url);
        s.setDuration(s.player().duration());
        return url;
    }
};

} // namespace

TEST_F(PlayerSessionSeek, movesTheLoadedTrackToAFraction)
{
    loadTwoSeconds();
    ASSERT_EQ(s.duration(), 2.0);
    const int updates = rig.nowPlayingUpdates;

    const struct {
        double fraction;
        double seconds;
    } cases[] = {
        {0.5, 1.0}, {0.25, 0.5}, {1.5, 2.0}, {-0.2, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
    };
    // With 2 seconds, 0.25 gives 0.5 s. 1.5 stops at the end, while -0.2 and NaN go to the start.
    for (const auto &c : cases) {
        s.seek(c.fraction);
        EXPECT_EQ(s.currentTime(), c.seconds) << c.fraction;
        EXPECT_EQ(s.player().currentTime(), c.seconds) << c.fraction;
    }
    EXPECT_EQ(rig.nowPlayingUpdates, updates + 5) << "each seek tells the now-playing display";
}

TEST_F(PlayerSessionSeek, nothingLoadedNothingMoves)
{
    s.setCurrentTime(3);
    const int updates = rig.nowPlayingUpdates;
    s.seek(0.5);
    EXPECT_EQ(s.currentTime(), 3);
    EXPECT_EQ(rig.nowPlayingUpdates, updates);
}
