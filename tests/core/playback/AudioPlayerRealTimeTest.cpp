// The player in real time on SDL's disk driver, which writes what it plays to a file.
#include "core/playback/AudioPlayer.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FloatWav.h"
#include "tests/support/PlayerLoads.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

constexpr int driverRate = 48000; // the disk driver's rate
constexpr int patience = 30000; // ms: a safety net, never the thing measured
constexpr float trackLevel = 0.5f;

// The left channel of what the driver wrote.
std::vector<float> leftChannel(const QString &path)
{
    const std::vector<float> samples = test::DiskAudioOutput::samples(path);
    std::vector<float> left;
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        left.push_back(samples[i]);
    return left;
}

} // namespace

// What only real time shows: the sound reaches the device through the player at full level
// from its first frame, a seek's crossfade never plays both nodes at full level, and a pause
// fades to silence without rising. How long the fades last depends on when the machine runs the
// timers, so that is checked sample for sample in manual rendering instead (AudioPlayerTest);
// every wait here is on a condition, with a timeout that is only a safety net.
TEST(AudioPlayerRealTime, startsAtFullLevelCrossfadesASeekAndFadesAPauseToSilence)
{
    TempFolder dir;
    const QString out = dir.path("out.raw");
    test::DiskAudioOutput disk(QFile::encodeName(out));
    // Long enough that even a slow run never reaches the end.
    const QString track = test::writeLevelWav(dir.path("level.wav"), driverRate, 2, 20 * driverRate, trackLevel);
    {
        AudioPlayer player;
        ASSERT_FALSE(test::loadNow(player, QUrl::fromLocalFile(track)));
        player.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() >= 0.1; }, patience));
        player.seek(1.0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() >= 1.1; }, patience));
        player.pause();
        EXPECT_EQ(player.state(), AudioPlayer::State::paused);
        // Done once the device has written a tenth of a second of silence after the sound.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<float> left = leftChannel(out);
                size_t silent = 0;
                while (silent < left.size() && left[left.size() - 1 - silent] == 0.0f)
                    ++silent;
                return silent >= size_t(driverRate / 10) && silent < left.size();
            },
            patience));
    }
    const std::vector<float> left = leftChannel(out);
    size_t first = 0;
    while (first < left.size() && left[first] == 0.0f)
        ++first;
    ASSERT_LT(first, left.size());
    EXPECT_EQ(left[first], trackLevel) << "the first frame of the track is heard at full level";

    // The seek: the two nodes sum on the equal-power curve, at most √2 times the level (a step
    // of one fade ahead of the other adds a little), never twice it.
    size_t lastFull = first;
    float peak = 0;
    for (size_t i = first; i < left.size(); ++i) {
        peak = std::max(peak, left[i]);
        if (left[i] >= trackLevel - 1e-4f)
            lastFull = i;
    }
    EXPECT_LT(peak, 0.75f) << "both nodes at full level at once";

    // The pause: from the last sample at the track's level down to silence, never rising, and
    // silence from then on.
    size_t i = lastFull + 1;
    while (i < left.size() && left[i] > 0.0f) {
        EXPECT_LE(left[i], left[i - 1] + 1e-6f) << i;
        ++i;
    }
    ASSERT_LT(i, left.size());
    while (i < left.size())
        ASSERT_EQ(left[i++], 0.0f) << "silence after the pause";
}

TEST(AudioPlayerRealTime, aDeviceThatFailsWhilePlayingLeavesThePlayerPausedAndUsable)
{
    TempFolder dir;
    test::DiskAudioOutput disk("/dev/full"); // every write fails, as an unplugged device does
    const QString track = test::writeLevelWav(dir.path("level.wav"), driverRate, 2, driverRate, trackLevel);
    AudioPlayer player;
    int finished = 0;
    player.onFinished = [&] { ++finished; };
    ASSERT_FALSE(test::loadNow(player, QUrl::fromLocalFile(track)));
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == AudioPlayer::State::paused; }, patience));
    EXPECT_LT(player.currentTime(), 0.5);

    player.seek(0.25);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.25);
    player.play();
    EXPECT_EQ(player.state(), AudioPlayer::State::playing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == AudioPlayer::State::paused; }, patience));
    EXPECT_GE(player.currentTime(), 0.25);
    player.load(QUrl::fromLocalFile(track));
    player.stop();
    EXPECT_EQ(player.state(), AudioPlayer::State::stopped);
    EXPECT_EQ(finished, 0);
}
