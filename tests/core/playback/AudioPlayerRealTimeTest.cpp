// The player in real time on SDL's disk driver, which writes what it plays to a file.
#include "core/playback/AudioPlayer.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FloatWav.h"
#include "tests/support/PlayerLoads.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

constexpr int rate = 48000; // the disk driver's rate
constexpr float level = 0.5f;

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

TEST(AudioPlayerRealTime, startsAtFullLevelCrossfadesASeekAndFadesAPauseToSilence)
{
    TempFolder dir;
    const QString out = dir.path("out.raw");
    test::DiskAudioOutput disk(QFile::encodeName(out));
    const QString track = test::writeLevelWav(dir.path("level.wav"), rate, 2, 2 * rate, level);
    {
        AudioPlayer player;
        ASSERT_FALSE(test::loadNow(player, QUrl::fromLocalFile(track)));
        player.play();
        QTest::qWait(150);
        player.seek(1.0);
        QTest::qWait(150);
        player.pause();
        QTest::qWait(200);
        EXPECT_EQ(player.state(), AudioPlayer::State::paused);
    }
    const std::vector<float> left = leftChannel(out);
    ASSERT_GT(left.size(), size_t(rate / 4));
    size_t i = 0;
    while (i < left.size() && left[i] == 0.0f)
        ++i;
    ASSERT_LT(i, left.size());
    EXPECT_EQ(left[i], level) << "the first frame of the track is heard at full level";

    // The crossfade: both nodes sound, on the equal-power curve, above the single level.
    while (i < left.size() && left[i] <= level + 0.01f)
        ++i;
    const size_t crossfade = i;
    float peak = 0;
    while (i < left.size() && left[i] > level + 0.001f)
        peak = std::max(peak, left[i++]);
    const double crossfadeMs = double(i - crossfade) * 1000 / rate;
    EXPECT_GT(crossfadeMs, 20);
    EXPECT_LT(crossfadeMs, 90);
    EXPECT_GT(peak, 0.6f);
    EXPECT_LT(peak, 0.75f) << "both nodes at full level at once";

    // The pause: down from the level to silence in about 100 ms, never rising.
    while (i < left.size() && left[i] >= level - 1e-4f)
        ++i;
    const size_t fadeStart = i;
    while (i < left.size() && left[i] > 0.0f) {
        EXPECT_LE(left[i], left[i - 1] + 1e-6f) << i;
        ++i;
    }
    const double fadeMs = double(i - fadeStart) * 1000 / rate;
    EXPECT_GT(fadeMs, 60);
    EXPECT_LT(fadeMs, 160);
    while (i < left.size())
        ASSERT_EQ(left[i++], 0.0f);
}

TEST(AudioPlayerRealTime, aDeviceThatFailsWhilePlayingLeavesThePlayerPausedAndUsable)
{
    TempFolder dir;
    test::DiskAudioOutput disk("/dev/full"); // every write fails, as an unplugged device does
    const QString track = test::writeLevelWav(dir.path("level.wav"), rate, 2, rate, level);
    AudioPlayer player;
    int finished = 0;
    player.onFinished = [&] { ++finished; };
    ASSERT_FALSE(test::loadNow(player, QUrl::fromLocalFile(track)));
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == AudioPlayer::State::paused; }, 2000));
    EXPECT_LT(player.currentTime(), 0.5);

    player.seek(0.25);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.25);
    player.play();
    EXPECT_EQ(player.state(), AudioPlayer::State::playing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.state() == AudioPlayer::State::paused; }, 2000));
    EXPECT_GE(player.currentTime(), 0.25);
    player.load(QUrl::fromLocalFile(track));
    player.stop();
    EXPECT_EQ(player.state(), AudioPlayer::State::stopped);
    EXPECT_EQ(finished, 0);
}
