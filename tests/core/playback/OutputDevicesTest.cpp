#include "core/playback/AudioPlayer.h"
#include "core/playback/OutputDevices.h"
#include "tests/support/FloatWav.h"
#include "tests/support/PlayerLoads.h"
#include "tests/support/TempFolder.h"

#include <QTest>
#include <gtest/gtest.h>

#include <unordered_set>

using namespace moravel;
using moravel::test::TempFolder;

// These run on SDL's dummy driver, which lists its one default output device.

TEST(OutputDevices, listsTheDeviceAndItsDefaultAndFindsItByUid)
{
    const std::vector<OutputDevice> devices = OutputDevices::list();
    ASSERT_EQ(devices.size(), 1u);
    const OutputDevice &device = devices.front();
    EXPECT_EQ(device.id, 1u);
    EXPECT_FALSE(device.name.isEmpty());
    EXPECT_EQ(device.uid, device.name);

    EXPECT_EQ(OutputDevices::defaultDevice(), device);
    EXPECT_EQ(OutputDevices::find(device.uid), device);
    EXPECT_FALSE(OutputDevices::find(device.uid.toUpper() + " 2"));
    EXPECT_FALSE(OutputDevices::find(QString()));

    std::unordered_set<OutputDevice> set{device, device, OutputDevice{2, "b", "b"}};
    EXPECT_EQ(set.size(), 2u);
}

// What only a real device shows: the track pauses, moves to the device and plays on. How soon
// depends on the machine, so every wait is on a condition, with a timeout that is only a safety
// net; the fade itself is checked sample for sample in manual rendering (AudioPlayerTest).
TEST(OutputDevicesRealTime, routingWhilePlayingPausesWithAFadeAndPlaysOnTheNewDevice)
{
    constexpr int patience = 30000; // ms
    TempFolder dir;
    // Long enough that even a slow run never reaches the end.
    const QString path = test::writeLevelWav(dir.path("level.wav"), 48000, 2, 20 * 48000, 0.5f);
    AudioPlayer player;
    ASSERT_FALSE(test::loadNow(player, QUrl::fromLocalFile(path)));
    player.play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentTime() > 0; }, patience)) << "the device never played";

    EXPECT_TRUE(player.selectOutput(std::nullopt)) << "the default device";
    EXPECT_EQ(player.state(), AudioPlayer::State::paused);
    const double held = player.currentTime();
    EXPECT_GT(held, 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.state() == AudioPlayer::State::playing; }, patience));
    EXPECT_GE(player.currentTime(), held);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.currentTime() > held; }, patience)) << "plays on the new device";

    EXPECT_TRUE(player.selectOutput(OutputDevices::list().front()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.state() == AudioPlayer::State::playing; }, patience));

    // A device that is not there: false, and playback goes on all the same.
    EXPECT_FALSE(player.setOutputDevice(99));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.state() == AudioPlayer::State::playing; }, patience));

    // Not playing: the device is set and nothing starts.
    player.pause();
    EXPECT_TRUE(player.setOutputDevice(1));
    QTest::qWait(150);
    EXPECT_EQ(player.state(), AudioPlayer::State::paused);
    player.play();
    EXPECT_EQ(player.state(), AudioPlayer::State::playing);
}
