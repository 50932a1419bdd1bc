/*
 * Plays files of constant level through an AudioPlayer whose engine renders only on request and
 * whose fades run on a virtual clock, then compares the samples with the fade curves. Virtual time
 * passes only in Rig::step, which moves the clock, renders the same stretch of sound and delivers
 * posted events, in that order. Loads are different: they finish on the real event loop, so the
 * tests wait for them while the sound stands still. A constant level makes gain directly readable
 * from a sample but says nothing about position, which is why positions are checked through
 * currentTime and framePosition.
 */
#include "core/playback/AudioPlayer.h"
#include "platform/AudioFileReader.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FloatWav.h"
#include "tests/support/PlayerLoads.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::loadNow;
using moravel::test::VirtualClock;
using moravel::test::writeLevelWav;

namespace {

// At this rate the usual step of 3 ms is exactly 144 frames, so sound and clock stay together
// without rounding.
constexpr int rate = 48000;
// 0.5 is exact in a float, so untouched sound can be compared with ==. It also leaves headroom:
// two nodes at the middle of a crossfade sum to 0.5 · √2 ≈ 0.707, still below 1.
constexpr float level = 0.5f;

// A player on a manual engine and a virtual clock: each step moves the clock and renders the
// same stretch of sound, so levels can be checked exactly at every step.
struct Rig {
    // The raw engine pointer has to be taken before the player's initializer moves the owner away.
    // With the default segment limit a test track fits in one segment; a small limit forces the
    // player to queue pieces.
    explicit Rig(std::uint32_t maxSegmentFrames = UINT32_MAX)
        : owned(AudioEngine::manual({rate, maxSegmentFrames}))
        , engine(owned.get())
        , player(std::move(owned), clock)
    {
        // The callback holds this rig's address, so a Rig must stay where it was built.
        player.onFinished = [this] { ++finished; };
    }

    // Advances by `ms` milliseconds; returns the last rendered sample of the left channel.
    float step(double ms = 3)
    {
        // The clock moves before the render, so the sample returned by the k-th step belongs to
        // time k · ms and not to the step before it.
        clock.advance(ms / 1000);
        // Interleaved stereo: 3 ms gives 144 frames and 288 floats. The filler -1 is a value that
        // neither silence nor the track can produce, so a frame the engine left unwritten fails
        // the comparison.
        out.assign(size_t(std::llround(ms * rate / 1000)) * 2, -1.0f);
        engine->render(out.data(), int(out.size() / 2));
        // Handles what was posted to this thread before step returns, so a test can check its
        // effects straight away without running an event loop.
        QCoreApplication::sendPostedEvents();
        return out[out.size() - 2];
    }

    // Cuts the time into steps of 3 ms with a shorter last one: run(100) makes 33 full steps and
    // one of 1 ms. The fine steps matter because fades move on with the clock. The tolerance drops
    // a remainder that is mere rounding error, which would render no frame at all.
    float run(double ms)
    {
        float last = 0;
        for (double t = 0; t < ms - 1e-9; t += 3)
            last = step(std::min(3.0, ms - t));
        return last;
    }

    // Loads the track, plays it and renders `ms` milliseconds of it.
    void playFor(const QUrl &url, double ms)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, and it requires a
        // function returning void.
        ASSERT_FALSE(loadNow(player, url));
        player.play();
        run(ms);
    }

    // Counts nodes that are fading out as well as the current one: 2 during a crossfade, 1 once it
    // is over.
    int playingNodes() const
    {
        int n = 0;
        for (int i = 0; i < engine->nodeCount(); ++i)
            n += engine->isPlaying(i) ? 1 : 0;
        return n;
    }

    // The order of these members is the order of construction: the clock must exist before the
    // player that is given it, and the engine pointer must be read while `owned` still holds the
    // engine. After construction `owned` is null and `engine` points into what the player owns.
    VirtualClock clock;
    std::unique_ptr<AudioEngine> owned;
    AudioEngine *engine;
    AudioPlayer player;
    std::vector<float> out;
    int finished = 0;
};

// A stereo file of constant level in a folder of its own. The folder is declared first because the
// path is built from it in the initializer list.
struct Track {
    TempFolder dir;
    QString path;
    QUrl url;
    explicit Track(double seconds = 1.0, int sampleRate = rate)
        : path(writeLevelWav(dir.path("level.wav"), sampleRate, 2, std::llround(seconds * sampleRate), level))
        , url(QUrl::fromLocalFile(path))
    {
    }
};

// The angle of a fade after `elapsed` seconds, from 0 to π/2 and held there. Half way it is π/4,
// where sine and cosine are both about 0.707.
double x(double elapsed, double duration)
{
    return std::min(1.0, elapsed / duration) * std::numbers::pi / 2;
}

} // namespace

TEST(Fade, gainFollowsSineUpAndCosineDown)
{
    EXPECT_FLOAT_EQ(Fade::gain(0, 0, 1), 0);
    EXPECT_FLOAT_EQ(Fade::gain(0.5, 0, 1), float(std::sin(std::numbers::pi / 4)));
    EXPECT_FLOAT_EQ(Fade::gain(1, 0, 1), 1);
    // Without the clamp the sine would turn back down: sin(1.5 · π/2) is about 0.707, not 1.
    EXPECT_FLOAT_EQ(Fade::gain(1.5, 0, 1), 1) << "t is clamped";
    // Clamped below as well: at t = -1 the bare cosine would give 0 instead of the starting gain.
    EXPECT_FLOAT_EQ(Fade::gain(-1, 0.8f, 0), 0.8f);
    // A fall starts from the gain it is given, not from 1: 0.8 · 0.707 ≈ 0.566 half way.
    EXPECT_FLOAT_EQ(Fade::gain(0.5, 0.8f, 0), 0.8f * float(std::cos(std::numbers::pi / 4)));
    EXPECT_FLOAT_EQ(Fade::gain(1, 0.8f, 0), 0);
}

TEST(AudioPlayer, aTrackPlayedFromItsFirstFrameStartsAtFullLevel)
{
    Track track;
    Rig rig;
    ASSERT_FALSE(loadNow(rig.player, track.url));
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::stopped);
    EXPECT_DOUBLE_EQ(rig.player.duration(), 1.0);
    rig.player.play();
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::playing);
    rig.step();
    // Both channels of all 144 frames are compared, so even a fade-in of a few samples at the
    // start would fail.
    for (float sample : rig.out)
        ASSERT_EQ(sample, level);
    rig.run(27);
    // 3 ms and 27 ms make 1440 frames, which is 0.03 s.
    EXPECT_DOUBLE_EQ(rig.player.currentTime(), 0.03);
}

TEST(AudioPlayer, aSeekWhilePlayingCrossfadesOver40msOnTheEqualPowerCurve)
{
    Track track;
    Rig rig;
    rig.playFor(track.url, 30);
    rig.player.seek(0.5);
    // The second node plays as soon as seek returns, before anything is rendered.
    EXPECT_EQ(rig.playingNodes(), 2);
    // The position follows the new node at once; the one fading out no longer counts.
    EXPECT_DOUBLE_EQ(rig.player.currentTime(), 0.5);
    // Thirteen steps reach 39 ms, the last one inside the 40 ms fade. Both nodes play the same
    // level, so their gains add up: cosine plus sine rises from 1 to about 1.41 in the middle and
    // falls back to 1.
    for (int k = 1; k <= 13; ++k) {
        const double t = k * 0.003;
        const float expected = level * float(std::cos(x(t, Fade::quick)) + std::sin(x(t, Fade::quick)));
        EXPECT_NEAR(rig.step(), expected, 1e-5) << t;
        EXPECT_EQ(rig.playingNodes(), 2);
    }
    EXPECT_NEAR(rig.step(), level, 1e-6) << "the fade-out ended at 42 ms";
    EXPECT_EQ(rig.playingNodes(), 1);
    EXPECT_NEAR(rig.step(), level, 1e-6);
    // Fifteen steps of 3 ms have passed since the seek.
    EXPECT_NEAR(rig.player.currentTime(), 0.5 + 0.045, 1e-9);
}

TEST(AudioPlayer, aPauseFadesToSilenceIn100msAndThenPausesTheEngine)
{
    Track track;
    Rig rig;
    rig.playFor(track.url, 30);
    rig.player.pause();
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::paused);
    // The position is frozen when pause is called, although the node goes on sounding through the
    // fade.
    EXPECT_DOUBLE_EQ(rig.player.currentTime(), 0.03);
    // Step 33 is at 99 ms, where the cosine still leaves a gain of about 0.016. The engine has to
    // keep running until then, or the end of the fade would be cut off.
    for (int k = 1; k <= 33; ++k) {
        const double t = k * 0.003;
        EXPECT_NEAR(rig.step(), level * float(std::cos(x(t, Fade::pause))), 1e-5) << t;
        EXPECT_TRUE(rig.engine->isRunning());
    }
    // Step 34 is at 102 ms, past the fade: the sample is exactly zero and the engine stops within
    // the same step.
    EXPECT_EQ(rig.step(), 0.0f);
    EXPECT_FALSE(rig.engine->isRunning());
    EXPECT_DOUBLE_EQ(rig.player.currentTime(), 0.03);
}

TEST(AudioPlayer, pausingAndResumingWithin100msOverlapsOnTwoNodes)
{
    Track track;
    Rig rig;
    rig.playFor(track.url, 30);
    rig.player.pause();
    rig.run(30);
    // 30 ms into the pause fade the old node is still audible, so resuming starts a second node
    // beside it.
    rig.player.play();
    EXPECT_EQ(rig.playingNodes(), 2);
    // The old node has played on to 0.06 s while fading; resuming there would skip 30 ms of the
    // track.
    EXPECT_DOUBLE_EQ(rig.player.currentTime(), 0.03) << "resumes where it paused";
    rig.step();
    // Node 0 began the track and node 1 was made by the resume. If the pause fade simply goes on,
    // the old one is at cos(0.33 · π/2) ≈ 0.87 by now.
    const float old = rig.engine->volume(0);
    const float resumed = rig.engine->volume(1);
    EXPECT_GT(old, 0.3f);
    EXPECT_LT(old, 0.9f);
    EXPECT_NEAR(resumed, float(std::sin(x(0.003, Fade::quick))), 1e-6) << "a resumed node fades in";
    // Long enough for both fades to end. The end of the old pause fade must not stop the engine
    // now that the player is playing again.
    rig.run(100);
    EXPECT_EQ(rig.playingNodes(), 1);
    EXPECT_NEAR(rig.step(), level, 1e-6);
    EXPECT_TRUE(rig.engine->isRunning());
}

TEST(AudioPlayer, fiftyQuickSeeksNeverMakeAFifthNode)
{
    Track track;
    Rig rig;
    ASSERT_FALSE(loadNow(rig.player, track.url));
    rig.player.play();
    rig.step();
    // Each seek leaves a node that needs 40 ms to fade, and the next comes after 1 ms, so without
    // a limit dozens would overlap. The last target is 0.737 s, far enough from the end that the
    // track cannot finish here.
    for (int i = 0; i < 50; ++i) {
        rig.player.seek(0.1 + 0.013 * i);
        rig.step(1);
        ASSERT_LE(rig.engine->nodeCount(), 4);
    }
    EXPECT_EQ(rig.engine->nodeCount(), 4);
    rig.run(60);
    EXPECT_EQ(rig.playingNodes(), 1);
    EXPECT_NEAR(rig.step(), level, 1e-6);
    EXPECT_EQ(rig.finished, 0);
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::playing);
}

TEST(AudioPlayer, aTrackPlayedToItsEndCallsOnFinishedOnce)
{
    Track track(0.1);
    Rig rig;
    ASSERT_FALSE(loadNow(rig.player, track.url));
    rig.player.play();
    // 99 ms is 4752 of the 4800 frames. The next step of 144 frames crosses the end after 48 of
    // them.
    rig.run(99);
    EXPECT_EQ(rig.finished, 0);
    rig.run(3);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::stopped);
    // After the end the position stays at the track's length and does not go back to 0.
    EXPECT_EQ(rig.player.framePosition(), 4800);
    EXPECT_FALSE(rig.engine->isRunning());
    rig.run(30);
    EXPECT_EQ(rig.finished, 1);
}

TEST(AudioPlayer, aSeekToTheEndWhilePlayingCallsOnFinishedOnceAtOnce)
{
    // The exact length, past it, a value whose frame number exceeds 32 bits, and infinity, which
    // has no integer value and must be limited before it is converted.
    for (double target : {1.0, 1.5, 1e9, double(INFINITY)}) {
        SCOPED_TRACE(target);
        Track track;
        Rig rig;
        rig.playFor(track.url, 30);
        rig.player.seek(target);
        // No step has run since the seek, so the call came from within seek itself.
        EXPECT_EQ(rig.finished, 1);
        EXPECT_EQ(rig.player.state(), AudioPlayer::State::stopped);
        EXPECT_DOUBLE_EQ(rig.player.currentTime(), 1.0);
        // The node that played before the seek is given time to fade; whatever it reports must not
        // count as a second end.
        rig.run(60);
        EXPECT_EQ(rig.finished, 1);
    }
}

TEST(AudioPlayer, anEndOfSegmentCallbackFromAnOlderGenerationDoesNothing)
{
    Track track;
    Rig rig;
    ASSERT_FALSE(loadNow(rig.player, track.url));
    rig.player.play();
    rig.step();
    rig.player.seek(0.99); // 10 ms before the end
    // 7 ms of that segment are left after this step, much less than the 40 ms fade the next seek
    // starts, so its end falls inside the fade.
    rig.step();
    rig.player.seek(0.2); // the old node plays out its last frames while it fades
    rig.run(60);
    EXPECT_EQ(rig.finished, 0);
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::playing);

    // The same for a pause, a stop and a load just before the end.
    rig.player.seek(0.995);
    // 5 ms are left, so the segment ends early in the 100 ms pause fade. That end must not turn
    // paused into stopped.
    rig.player.pause();
    rig.run(120);
    EXPECT_EQ(rig.finished, 0);
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::paused);
    rig.player.play();
    // The load replaces a track that is again 5 ms from its end.
    ASSERT_FALSE(loadNow(rig.player, track.url));
    rig.run(60);
    EXPECT_EQ(rig.finished, 0);
    // The player is stopped here, so this only sets where play begins.
    rig.player.seek(0.995);
    rig.player.play();
    rig.player.stop();
    rig.run(60);
    EXPECT_EQ(rig.finished, 0);
}

TEST(AudioPlayer, aLevelRampRuns300ms)
{
    Track track(2.0);
    Rig rig;
    ASSERT_FALSE(loadNow(rig.player, track.url));
    rig.player.play();
    rig.step();
    rig.player.setLevel(0.2f, true);
    // Half of the ramp in one step. The ramp is linear: 1 + 0.5 · (0.2 - 1) = 0.6.
    rig.step(150);
    EXPECT_NEAR(rig.player.level(), 1.0f + 0.5f * (0.2f - 1.0f), 1e-6);
    // At 290 ms the level is 1 - 0.8 · 290 / 300 ≈ 0.227, so the ramp has not ended early.
    rig.step(140);
    EXPECT_GT(rig.player.level(), 0.2f + 1e-3f);
    EXPECT_NEAR(rig.step(10), level * 0.2f, 1e-6);
    EXPECT_NEAR(rig.player.level(), 0.2f, 1e-6);

    // A ramp goes on through a pause; the next setLevel cancels it.
    rig.player.setLevel(0.8f, true);
    rig.step(30);
    rig.player.pause();
    // 180 ms into a ramp from 0.2 to 0.8 the level is about 0.56, although the player was paused
    // after 30 ms.
    rig.step(150);
    const float midway = rig.player.level();
    EXPECT_GT(midway, 0.2f);
    EXPECT_LT(midway, 0.8f);
    rig.player.setLevel(0.5f, true);
    EXPECT_FLOAT_EQ(rig.player.level(), 0.5f) << "not playing: at once";
    // Time enough for the cancelled ramp to have reached 0.8 if it were still running.
    rig.step(300);
    EXPECT_FLOAT_EQ(rig.player.level(), 0.5f);
}

TEST(AudioPlayer, aLevelRampGoesOnThroughStop)
{
    Track track;
    Rig rig;
    rig.playFor(track.url, 30);
    rig.player.setLevel(0.2f, true);
    rig.step(30);
    rig.player.stop();
    // After 30 ms the ramp stands near 0.92; a stop that jumped to the target would show 0.2.
    EXPECT_GT(rig.player.level(), 0.5f);
    rig.step(300);
    EXPECT_FLOAT_EQ(rig.player.level(), 0.2f);
}

TEST(AudioPlayer, withoutFadesEveryChangeIsImmediate)
{
    Track track;
    Rig rig;
    rig.player.setFades(false);
    rig.playFor(track.url, 30);
    rig.player.seek(0.5);
    // The old node is gone before the next render, not merely silent.
    EXPECT_EQ(rig.playingNodes(), 1);
    EXPECT_EQ(rig.engine->volume(rig.engine->nodeCount() - 1), 1.0f) << "no fade-in either";
    rig.player.pause();
    EXPECT_EQ(rig.playingNodes(), 0);
    EXPECT_FALSE(rig.engine->isRunning());
    rig.player.play();
    EXPECT_NEAR(rig.step(), level, 1e-6);
}

TEST(AudioPlayer, callsThatDoNothing)
{
    Track track;
    Rig rig;
    // Nothing is loaded yet, so there is no track to play or move in and the state must not
    // change.
    EXPECT_NO_THROW(rig.player.play());
    rig.player.pause();
    rig.player.seek(3);
    rig.player.skip(2);
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::stopped);
    EXPECT_EQ(rig.player.duration(), 0);
    EXPECT_EQ(rig.player.currentTime(), 0);

    ASSERT_FALSE(loadNow(rig.player, track.url));
    rig.player.seek(-5);
    EXPECT_EQ(rig.player.framePosition(), 0);
    rig.player.seek(7);
    // Unlike a seek to the end while playing, this one does not finish the track.
    EXPECT_EQ(rig.player.framePosition(), rate) << "held at the length while not playing";
    EXPECT_EQ(rig.finished, 0);
    rig.player.seek(0.25);
    rig.player.play();
    // A second play must not put another node over the first.
    rig.player.play();
    EXPECT_EQ(rig.playingNodes(), 1);
    rig.run(30);
    rig.player.skip(-0.1);
    // 0.25 + 0.03 played - 0.1 skipped.
    EXPECT_NEAR(rig.player.currentTime(), 0.18, 1e-9);
    rig.player.pause();
    rig.player.pause();
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::paused);
    EXPECT_NEAR(rig.player.currentTime(), 0.18, 1e-9);

    rig.player.setVolume(1.7f);
    EXPECT_EQ(rig.player.volume(), 1.0f);
    rig.player.setVolume(-1);
    EXPECT_EQ(rig.player.volume(), 0.0f);
    rig.player.setLevel(0.5f, true);
    rig.player.setLevel(0.5005f, true);
    EXPECT_EQ(rig.player.level(), 0.5005f) << "a change of 0.001 or less is set at once";

    // Stop also unloads the track: the duration falls to 0 and a later play has nothing to start.
    // No step has run since the pause, yet no node is left playing.
    rig.player.stop();
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::stopped);
    EXPECT_EQ(rig.player.duration(), 0);
    EXPECT_EQ(rig.playingNodes(), 0);
    EXPECT_NO_THROW(rig.player.play());
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::stopped);
}

TEST(AudioPlayer, playPauseToggles)
{
    Track track;
    Rig rig;
    ASSERT_FALSE(loadNow(rig.player, track.url));
    rig.player.playPause();
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::playing);
    rig.run(30);
    rig.player.playPause();
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::paused);
    // Longer than the pause fade, so the engine itself has stopped and the next toggle has to
    // start it again.
    rig.run(150);
    rig.player.playPause();
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::playing);
    EXPECT_NEAR(rig.player.currentTime(), 0.03, 1e-9);
}

TEST(AudioPlayer, loadingAnotherTrackFadesTheOldOneOutAndHoldsAtZero)
{
    Track first;
    Track second(2.0, 44100);
    Rig rig;
    rig.playFor(first.url, 30);
    // Waiting for the load does not move the virtual clock, so the old track is only 3 ms into its
    // fade at the next step.
    ASSERT_FALSE(loadNow(rig.player, second.url));
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::stopped);
    EXPECT_DOUBLE_EQ(rig.player.duration(), 2.0);
    EXPECT_EQ(rig.player.currentTime(), 0);
    EXPECT_GT(rig.step(), 0.4f) << "still fading out";
    rig.player.play();
    EXPECT_EQ(rig.playingNodes(), 2);
    rig.run(60);
    EXPECT_EQ(rig.playingNodes(), 1);
    EXPECT_NEAR(rig.step(), level, 1e-3) << "the 44.1 kHz file through the resampler";
    // 3 ms of the 63 come from the last step. The tolerance allows for positions counted at
    // another sample rate.
    EXPECT_NEAR(rig.player.currentTime(), 0.063, 0.001);
}

TEST(AudioPlayer, longFilesPlayInPiecesWithoutAGapAndEndOnce)
{
    Track track(0.5);
    // The 24000 frames need five segments, four of 5000 and one of 4000.
    Rig rig(5000); // a segment holds at most 5000 frames here
    ASSERT_FALSE(loadNow(rig.player, track.url));
    rig.player.play();
    // 166 steps play 23904 frames, across every joint and up to 96 frames before the end. A gap at
    // a joint would show as a sample that is not exactly the level.
    for (int i = 0; i < 166; ++i) {
        rig.step();
        for (float sample : rig.out)
            ASSERT_EQ(sample, level) << "step " << i;
    }
    EXPECT_EQ(rig.finished, 0);
    rig.run(6);
    EXPECT_EQ(rig.finished, 1);
    // A finished track stays loaded and can be played again. From 0.3 s there are 9600 frames
    // left, two segments, and they end once more.
    rig.player.seek(0.3);
    rig.player.play();
    rig.run(201);
    EXPECT_EQ(rig.finished, 2);
}

TEST(AudioPlayer, loadRefusesWhatIsNotPlayableAndChangesNothing)
{
    Track playing;
    TempFolder dir;
    // A real MP3 to cut short.
    const QString mp3 = dir.path("whole.mp3");
    ASSERT_TRUE(test::runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1", "-c:a", "libmp3lame", mp3}));
    QFile whole(mp3);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray mp3Bytes = whole.readAll();
    // A valid header with no frames after it.
    const QString headerOnly = writeLevelWav(dir.path("silent.wav"), rate, 2, 0, 0);

    const QString bad[] = {
        dir.write("empty.mp3", ""),
        dir.write("text.mp3", "This is a shopping list, not a song: eggs, flour, milk, and more eggs."),
        dir.write("cut.mp3", mp3Bytes.left(200)),
        headerOnly,
        dir.path("missing.mp3"),
        dir.makeFolder("folder.mp3"),
    };
    Rig rig;
    rig.playFor(playing.url, 30);
    QList<QUrl> failed;
    rig.player.onLoadFailed = [&](const QUrl &url, const AudioFileError &) { failed << url; };
    QList<QUrl> urls{QUrl("https://example.com/song.mp3")};
    for (const QString &path : bad)
        urls << QUrl::fromLocalFile(path);
    QList<QUrl> expected;
    for (const QUrl &url : urls) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_TRUE(loadNow(rig.player, url));
        expected << url;
        // One call for each refused file, with its own URL and in order.
        EXPECT_EQ(failed, expected);
        EXPECT_FALSE(rig.player.isLoading());
        EXPECT_EQ(rig.player.state(), AudioPlayer::State::playing);
        // Still the length of the track that plays, not of the refused one.
        EXPECT_DOUBLE_EQ(rig.player.duration(), 1.0);
        // The sound stays at full level: a refused load must not begin the fade that a successful
        // one gives the old track.
        EXPECT_NEAR(rig.step(), level, 1e-6);
    }
    EXPECT_EQ(rig.playingNodes(), 1);
}

TEST(AudioPlayer, aLoadFinishesLaterAndUntilThenTheTrackBeforePlaysOn)
{
    Track first;
    Track second(2.0);
    Rig rig;
    rig.playFor(first.url, 30);
    QList<QUrl> loaded;
    // When the callback runs, the new track is already in place, so it may read the player's state
    // or start it.
    rig.player.onLoaded = [&](const QUrl &url) {
        loaded << url;
        EXPECT_EQ(rig.player.state(), AudioPlayer::State::stopped);
        EXPECT_DOUBLE_EQ(rig.player.duration(), 2.0);
    };
    rig.player.load(second.url);
    EXPECT_TRUE(rig.player.isLoading());
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::playing);
    EXPECT_DOUBLE_EQ(rig.player.duration(), 1.0);
    // Only the real event loop runs here; nothing is rendered, so the first track keeps its place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000));
    EXPECT_EQ(loaded, QList<QUrl>{second.url});
    EXPECT_FALSE(rig.player.isLoading());
    EXPECT_GT(rig.step(), 0.4f) << "the track before fades out";
}

// A load asked for again before it finished, or stopped, never arrives: only the latest one
// does.
TEST(AudioPlayer, onlyTheLatestLoadArrives)
{
    Track a;
    Track b(2.0);
    Track c(3.0);
    Rig rig;
    QList<QUrl> loaded;
    QList<QUrl> failed;
    rig.player.onLoaded = [&](const QUrl &url) { loaded << url; };
    rig.player.onLoadFailed = [&](const QUrl &url, const AudioFileError &) { failed << url; };

    // Both this load and the one for a missing file are replaced before they can report, so
    // neither success nor failure of theirs may arrive.
    rig.player.load(a.url);
    rig.player.load(QUrl::fromLocalFile(a.dir.path("missing.wav")));
    ASSERT_FALSE(loadNow(rig.player, b.url));
    EXPECT_EQ(loaded, QList<QUrl>{b.url});
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_DOUBLE_EQ(rig.player.duration(), 2.0);

    rig.player.load(a.url);
    // Stop gives up a load under way as well as the current track.
    rig.player.stop();
    EXPECT_FALSE(rig.player.isLoading());
    ASSERT_FALSE(loadNow(rig.player, c.url));
    EXPECT_EQ(loaded, (QList<QUrl>{b.url, c.url}));
    EXPECT_DOUBLE_EQ(rig.player.duration(), 3.0);
}

TEST(AudioPlayer, aPlayerGoneWithALoadUnderWayCallsNothing)
{
    Track track;
    // Declared outside the inner block so that it outlives the player: a late call would set it
    // and be noticed.
    bool called = false;
    {
        Rig rig;
        rig.player.onLoaded = [&](const QUrl &) { called = true; };
        rig.player.load(track.url);
    }
    // A result already queued for the player would be delivered here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(AudioPlayer, aFileThatBecomesUnreadableWhilePlayingEndsTheTrack)
{
    for (bool seekAfterwards : {false, true}) {
        SCOPED_TRACE(seekAfterwards);
        Track track(2.0);
        Rig rig;
        rig.playFor(track.url, 30);
        // Empties the file under a player that already has it open.
        ASSERT_TRUE(QFile::resize(track.path, 0));
        if (seekAfterwards)
            rig.player.seek(1.0);
        // 700 steps are 2.1 s, longer than the whole track, so the end has to come within them
        // however much was read beforehand.
        for (int i = 0; i < 700 && rig.finished == 0; ++i)
            rig.step();
        EXPECT_EQ(rig.finished, 1);
        EXPECT_EQ(rig.player.state(), AudioPlayer::State::stopped);
        rig.run(30);
        EXPECT_EQ(rig.finished, 1);
    }
}

TEST(AudioPlayer, withoutAnOutputToSwitchTheDeviceSwitchFailsAfterTheFadeAndStaysPaused)
{
    Track track;
    Rig rig;
    rig.playFor(track.url, 30);
    EXPECT_FALSE(rig.player.setOutputDevice(1));
    // Paused even though the switch failed; the caller has to start playback again.
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::paused);
    // 48 ms into the fade the level is 0.5 · cos(0.48 · π/2) ≈ 0.36.
    EXPECT_NEAR(rig.run(48), level * float(std::cos(x(0.048, Fade::pause))), 1e-5) << "the fade-out is heard";
    EXPECT_TRUE(rig.engine->isRunning());
    // 108 ms in all, past the fade's end at 100 ms.
    rig.run(60);
    EXPECT_FALSE(rig.engine->isRunning());
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::paused);
    EXPECT_DOUBLE_EQ(rig.player.currentTime(), 0.03);
}

// An MP3 without an encoder header states no length: it loads and plays before its packets are
// counted, the count arrives beside it and becomes the duration, and the track plays to its last
// frame and ends once, wherever the estimate was.
TEST(AudioPlayer, aLengthTheFileDoesNotStateIsCountedWhileItPlays)
{
    TempFolder dir;
    const QString path = dir.path("unmarked.mp3");
    ASSERT_TRUE(test::runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3",
                                 "-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", path}));
    // The reader's own count serves as the reference for the player's.
    const std::int64_t exact = AudioFileReader::open(path)->length();
    // The encoder pads the sound to whole packets, so the file holds more than the three seconds
    // asked for.
    ASSERT_GT(exact, 3 * rate);

    Rig rig;
    int changes = 0;
    rig.player.onDurationChanged = [&] { ++changes; };
    ASSERT_FALSE(loadNow(rig.player, QUrl::fromLocalFile(path)));
    // Already above zero before the count is known to have arrived.
    EXPECT_GT(rig.player.duration(), 0);
    rig.player.play();
    rig.run(30);
    EXPECT_EQ(rig.player.state(), AudioPlayer::State::playing);
    // The count may have come before the load did; then the load had it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.player.duration() == double(exact) / rate; }, 60000));
    EXPECT_LE(changes, 1);

    // With the 30 ms already played this stops 10 ms before the exact end, so an estimate that was
    // too short would show as an early finish.
    rig.run(double(exact) / rate * 1000 - 40);
    EXPECT_EQ(rig.finished, 0);
    rig.run(60);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_EQ(rig.player.framePosition(), exact);
}
