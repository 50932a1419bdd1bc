// The session end to end with real files through SDL's output (its dummy driver) and the
// virtual clock: opened, scanned, played, and heard. Every wait is on a condition with a
// timeout that is only a safety net.
#include "core/tracks/HeardTracks.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;

namespace {

constexpr int realTimePatienceMs = 120000;

// Moves the virtual clock on by beats while real time passes, until `done` or the patience
// runs out: the ticker reads the position the output has really reached.
bool tickUntil(SessionRig &rig, const std::function<bool()> &done)
{
    QDeadlineTimer deadline(realTimePatienceMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        rig.clock.advance(PlayerSession::tickInterval);
        QTest::qWait(20);
    }
    return true;
}

} // namespace

TEST(PlayerSessionRealTime, aFolderOfRealFilesPlaysFromItsFirstGoodTrackWhichBecomesHeard)
{
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    SessionRig rig;
    rig.soundOutput = true;
    PlayerSession &s = rig.start();
    rig.dir.write("Promos/01 broken.mp3", QByteArray(4096, '\x5a'));
    test::makeAudioFile(rig.dir.path("Promos/02 first.flac"), test::AudioFormat::flac, 12);
    test::makeAudioFile(rig.dir.path("Promos/03 second.mp3"), test::AudioFormat::mp3, 2);
    test::makeAudioFile(rig.dir.path("Promos/10 third.wav"), test::AudioFormat::wav, 2);

    s.open({rig.dir.url("Promos")}, OpenMode::replace);
    ASSERT_TRUE(rig.settle());
    QStringList names;
    for (const Track &t : s.tracks())
        names << t.url.fileName();
    EXPECT_EQ(names, QStringList({"01 broken.mp3", "02 first.flac", "03 second.mp3", "10 third.wav"}));
    const Track &first = s.tracks()[1];
    EXPECT_TRUE(s.tracks()[0].isUnplayable) << "the garbage file is marked";
    EXPECT_EQ(s.playingID(), first.url) << "and passed over";
    EXPECT_FALSE(s.message());
    ASSERT_TRUE(s.isPlaying());

    // The output really pulls decoded sound through the player.
    ASSERT_TRUE(tickUntil(rig, [&] { return s.currentTime() >= 0.5; }));
    EXPECT_EQ(s.player().state(), AudioPlayer::State::playing);

    const QString key = *HeardTracks::trackKey(first);
    ASSERT_TRUE(tickUntil(rig, [&] { return s.heardIDs().contains(first.url); }));
    EXPECT_TRUE(s.heardKeys().contains(key));
    EXPECT_GE(s.listenMeter().seconds, 8);
    EXPECT_GE(s.player().currentTime(), 8) << "eight seconds of sound went out";
    HeardTracks store(rig.places.heardStore);
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.allKeys().contains(key); }, realTimePatienceMs));
}
