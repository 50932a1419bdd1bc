/*
 * Checks AudioEngine by the samples that come out of it. Most tests take a manual engine and pull
 * blocks from it on their own thread, so frame counts, fades and completions can be checked to the
 * frame; the others build an engine with an output device and wait for callbacks. Playback follows
 * one path: open a fixture file, attach and connect a node, schedule a segment, play the node,
 * start the engine, then render or wait. Ramp files show which frame was read, and level files
 * show what gain was applied.
 */
#include "platform/AudioEngine.h"
#include "platform/AudioFileReader.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FloatWav.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::writeFloatWav;
using moravel::test::writeLevelWav;

namespace {

// A two-channel file whose every sample is distinct: a frame read from the wrong place shows.
QString writeRamp(const QString &path, int rate, std::int64_t frames)
{
    // Frame 1000 gives 0.01 on the left and -0.01 on the right, so swapped channels show too.
    // Frame 0 is silent in both. The tests repeat this same float arithmetic, which lets them
    // compare for exact equality.
    return writeFloatWav(path, rate, 2, frames, [](std::int64_t f, int c) { return float(f) / 100000.0f * (c ? -1.0f : 1.0f); });
}

std::shared_ptr<const AudioFileReader> openFile(const QString &path)
{
    return AudioFileReader::open(path);
}

// The node is connected in the file's own rate and channel count, not the engine's, so any
// conversion is left to the engine.
AudioEngine::NodeId nodeFor(AudioEngine &engine, const AudioFileReader &file)
{
    const AudioEngine::NodeId node = engine.attachNode();
    engine.connect(node, {file.sampleRate(), file.channelCount()});
    return node;
}

std::vector<float> render(AudioEngine &engine, int frames)
{
    // Two interleaved floats a frame, whatever the file's channel count: frame i has its left
    // sample at 2 * i and its right at 2 * i + 1.
    std::vector<float> out(size_t(frames) * 2);
    engine.render(out.data(), frames);
    return out;
}

// A safety net for a busy machine, never the thing measured.
constexpr int patience = 30000; // ms

// Polls from the calling thread, so a value that a callback changes on another thread must be
// atomic.
template<typename Predicate>
bool waitFor(Predicate done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QThread::msleep(2);
    // Asked once more after the deadline, so a condition met during the last sleep still counts.
    return done();
}

} // namespace

TEST(AudioEngine, aNodePlaysItsSegmentSampleForSampleAndReportsItOnceTheLastFrameIsRendered)
{
    TempFolder dir;
    auto file = openFile(writeRamp(dir.path("ramp.wav"), 48000, 4800));
    auto engine = AudioEngine::manual();
    const auto node = nodeFor(*engine, *file);
    int playedBack = 0;
    // Covers the file's frames 1000 to 2999.
    ASSERT_TRUE(engine->scheduleSegment(node, file, 1000, 2000, [&] { ++playedBack; }));
    engine->play(node);
    engine->start();

    std::vector<float> heard;
    for (int block = 0; block < 4; ++block) {
        const auto out = render(*engine, 480);
        heard.insert(heard.end(), out.begin(), out.end());
        // The time counts frames played since the node began, 480, 960, 1440 and 1920, and not the
        // position in the file, which starts at 1000.
        EXPECT_EQ(engine->playerTime(node), 480 * (block + 1));
    }
    EXPECT_EQ(playedBack, 0) << "1920 of 2000 frames rendered";
    // Only 80 frames of the segment are left for this block of 480. The other 400 are silence, and
    // the time stops at 2000 instead of going on to 2400.
    const auto out = render(*engine, 480);
    heard.insert(heard.end(), out.begin(), out.end());
    EXPECT_EQ(playedBack, 1);
    EXPECT_EQ(engine->playerTime(node), 2000);

    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(heard[size_t(2 * i)], float(1000 + i) / 100000.0f) << i;
        ASSERT_EQ(heard[size_t(2 * i + 1)], -float(1000 + i) / 100000.0f) << i;
    }
    // Five blocks hold 4800 floats; the segment fills the first 4000.
    for (size_t i = 4000; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0.0f) << "after the segment the node plays silence";
    // More rendering must not report the segment again. The node still counts as playing with its
    // queue empty.
    render(*engine, 4800);
    EXPECT_EQ(playedBack, 1);
    EXPECT_TRUE(engine->isPlaying(node));
}

TEST(AudioEngine, segmentsQueuedOnANodePlayBackToBackWithoutAGap)
{
    TempFolder dir;
    auto file = openFile(writeRamp(dir.path("ramp.wav"), 48000, 4800));
    auto engine = AudioEngine::manual({48000, 700});
    const auto node = nodeFor(*engine, *file);
    std::vector<int> order;
    // A refused segment must leave nothing in the queue: the samples below start at frame 0 and
    // the three accepted segments follow one another directly.
    EXPECT_FALSE(engine->scheduleSegment(node, file, 0, 701, {})) << "longer than a segment may be";
    ASSERT_TRUE(engine->scheduleSegment(node, file, 0, 700, [&] { order.push_back(1); }));
    ASSERT_TRUE(engine->scheduleSegment(node, file, 700, 700, [&] { order.push_back(2); }));
    ASSERT_TRUE(engine->scheduleSegment(node, file, 1400, 600, [&] { order.push_back(3); }));
    engine->play(node);
    engine->start();

    // The segments end at frames 700, 1400 and 2000. The first 1000 frames pass only the first
    // end, the next 1000 pass the other two, so both joins fall inside a block, where a gap would
    // show.
    const auto first = render(*engine, 1000);
    EXPECT_EQ(order, std::vector<int>{1});
    const auto second = render(*engine, 1000);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    for (int i = 0; i < 2000; ++i) {
        const float got = i < 1000 ? first[size_t(2 * i)] : second[size_t(2 * (i - 1000))];
        ASSERT_EQ(got, float(i) / 100000.0f) << i;
    }
}

TEST(AudioEngine, aStoppedNodeCallsItsCompletionAndFadesOutOverTheNextBlock)
{
    TempFolder dir;
    // With a constant level, anything other than 0.5 in the output is the gain at work.
    auto file = openFile(writeLevelWav(dir.path("level.wav"), 48000, 2, 48000, 0.5f));
    auto engine = AudioEngine::manual();
    const auto node = nodeFor(*engine, *file);
    int calls = 0;
    engine->scheduleSegment(node, file, 0, 48000, [&] { ++calls; });
    engine->play(node);
    engine->start();
    const auto full = render(*engine, 480);
    EXPECT_EQ(full.front(), 0.5f) << "a node that starts fresh starts at its volume";

    engine->stop(node);
    // The node's state changes at once, although its fade is still to be rendered.
    EXPECT_FALSE(engine->isPlaying(node));
    EXPECT_FALSE(engine->playerTime(node));
    const auto tail = render(*engine, 480);
    // Only 480 of 48000 frames were played: a segment that is cut short reports its completion as
    // well, and the count is taken after the next block.
    EXPECT_EQ(calls, 1);
    // The gain falls in equal steps and reaches zero on the block's last frame: frame 0 is at
    // 479/480 of the level, frame 239 at half, which is 0.25, and frame 479 at 0.
    for (int i = 0; i < 480; ++i)
        EXPECT_NEAR(tail[size_t(2 * i)], 0.5f * (1.0f - float(i + 1) / 480.0f), 1e-6) << i;
    const auto after = render(*engine, 480);
    EXPECT_EQ(*std::max_element(after.begin(), after.end()), 0.0f);
    EXPECT_EQ(calls, 1);
}

TEST(AudioEngine, volumeChangesAreSpreadOverTheNextBlockAndTheStagesMultiply)
{
    TempFolder dir;
    auto file = openFile(writeLevelWav(dir.path("level.wav"), 48000, 2, 48000, 0.5f));
    auto engine = AudioEngine::manual();
    const auto node = nodeFor(*engine, *file);
    engine->scheduleSegment(node, file, 0, 48000, {});
    engine->play(node);
    engine->start();
    // Uses up the node's first block at full volume, so the change below has a gain of 1 to start
    // from.
    render(*engine, 100);

    engine->setVolume(node, 0.2f);
    const auto node1 = render(*engine, 100);
    // The gain goes from 1 to 0.2 within 100 frames: frame 0 has 0.992, frame 49 has 0.6 and frame
    // 99 has 0.2, which gives samples of 0.496, 0.3 and 0.1.
    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ(node1[size_t(2 * i)], 0.5f * (1.0f - 0.8f * float(i + 1) / 100.0f)) << i;

    engine->setMixerVolume(0.5f);
    engine->setOutputVolume(0.25f);
    const auto mixed = render(*engine, 100);
    // Two gains move at once here and their product is no straight line, so only a steady fall is
    // asked for.
    for (int i = 1; i < 100; ++i)
        EXPECT_LT(mixed[size_t(2 * i)], mixed[size_t(2 * i - 2)]) << "no step at " << i;
    // Index 198 is the left sample of frame 99, the last one, where both changes are complete:
    // 0.0125.
    EXPECT_FLOAT_EQ(mixed[198], 0.5f * 0.2f * 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(engine->mixerVolume(), 0.5f);
    EXPECT_FLOAT_EQ(engine->outputVolume(), 0.25f);
}

TEST(AudioEngine, filesAtOtherRatesAndChannelCountsAreConvertedToTheEnginesFormat)
{
    struct Case {
        int rate;
        int channels;
    };
    for (const Case c : {Case{44100, 1}, Case{44100, 2}, Case{22050, 2}, Case{48000, 1}, Case{96000, 6}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        TempFolder dir;
        // Half a second counted in the file's frames: 22050 at 44100 Hz, which should come out as
        // about 24000 frames at 48000 Hz.
        const std::int64_t frames = c.rate / 2;
        auto file = openFile(writeLevelWav(dir.path("level.wav"), c.rate, c.channels, frames, 0.5f));
        auto engine = AudioEngine::manual();
        const auto node = nodeFor(*engine, *file);
        bool done = false;
        engine->scheduleSegment(node, file, 0, std::uint32_t(frames), [&] { done = true; });
        engine->play(node);
        engine->start();
        int rendered = 0;
        std::vector<float> heard;
        // The limit of one second makes a completion that never comes fail the test instead of
        // hanging it. Small blocks of 48 frames keep the overshoot past the real end well inside
        // the tolerance of 100.
        while (!done && rendered < 48000) {
            const auto out = render(*engine, 48);
            heard.insert(heard.end(), out.begin(), out.end());
            rendered += 48;
        }
        ASSERT_TRUE(done);
        EXPECT_NEAR(rendered, 24000, 100) << "half a second at the engine's rate";
        // The player's time is in frames of the file, not of the engine: close to 48000 for the
        // 96000 Hz file, though about 24000 were rendered.
        EXPECT_NEAR(double(*engine->playerTime(node)), double(frames), c.rate * 0.002);
        // Frame 12000 is the middle of the sound, far from the edges where a resampler starts and
        // runs out.
        const float left = heard[2 * 12000];
        const float right = heard[2 * 12000 + 1];
        EXPECT_EQ(left, right);
        // Six channels are mixed down to two at a level that depends on the mixing weights, so
        // that case asks only for clearly audible sound.
        if (c.channels <= 2)
            EXPECT_NEAR(left, 0.5f, 0.001f) << "mono plays on both sides at full level";
        else
            EXPECT_GT(left, 0.1f);
    }
}

TEST(AudioEngine, aSegmentWhoseFileHasBecomeUnreadableEnds)
{
    TempFolder dir;
    const QString path = writeLevelWav(dir.path("level.wav"), 48000, 2, 96000, 0.5f);
    auto file = openFile(path);
    auto engine = AudioEngine::manual();
    const auto node = nodeFor(*engine, *file);
    int calls = 0;
    engine->scheduleSegment(node, file, 0, 96000, [&] { ++calls; });
    engine->play(node);
    engine->start();
    render(*engine, 480);

    // Cut off under the reader (a drive that goes away reads the same).
    ASSERT_TRUE(QFile::resize(path, 0));
    // Frames already read ahead may still play, so no particular block is expected to be the last.
    // A hundred blocks of 960 would be enough to play all 96000 frames.
    for (int i = 0; i < 100 && calls == 0; ++i)
        render(*engine, 960);
    EXPECT_EQ(calls, 1);
    EXPECT_LT(*engine->playerTime(node), 96000);

    // A segment scheduled after that ends at once.
    int later = 0;
    // Stopping ends the node's playing state, so it has to be played again after the new segment
    // is scheduled.
    engine->stop(node);
    engine->scheduleSegment(node, file, 1000, 1000, [&] { ++later; });
    engine->play(node);
    // The completion comes within 48 frames although the segment asks for 1000, because the file
    // has nothing left to give.
    render(*engine, 48);
    EXPECT_EQ(later, 1);
}

TEST(AudioEngine, aManualEngineHasNoOutputDevice)
{
    auto engine = AudioEngine::manual();
    EXPECT_FALSE(engine->hasOutputUnit());
    // Refused even for number 1, which an engine with an output unit accepts in the next test.
    EXPECT_FALSE(engine->setOutputDevice(1));
}

TEST(AudioEngine, theDummyDeviceCanBeChosenByNumber)
{
    AudioEngine engine;
    EXPECT_TRUE(engine.hasOutputUnit());
    EXPECT_TRUE(engine.setOutputDevice(1));
    // Numbers that name no usable device are refused, and the engine can still be started
    // afterwards.
    EXPECT_FALSE(engine.setOutputDevice(0));
    EXPECT_FALSE(engine.setOutputDevice(99));
    engine.start();
    EXPECT_TRUE(engine.isRunning());
    engine.pause();
    EXPECT_FALSE(engine.isRunning());
    engine.start();
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
}

TEST(AudioEngineRealTime, soundReachesTheDeviceThroughSdl)
{
    TempFolder dir;
    // Made before the engine and destroyed after it, so it is in place for the engine's whole
    // life.
    test::DiskAudioOutput disk(QFile::encodeName(dir.path("out.raw")));
    auto file = openFile(writeRamp(dir.path("ramp.wav"), 48000, 4800));
    {
        // The inner block destroys the engine before the output file is read back.
        AudioEngine engine;
        // Exact comparison with the ramp needs the file's rate and the device's to be equal, so
        // that nothing is resampled.
        ASSERT_EQ(engine.sampleRate(), 48000);
        const auto node = nodeFor(engine, *file);
        std::atomic<int> calls = 0;
        engine.scheduleSegment(node, file, 0, 4800, [&] { ++calls; });
        engine.play(node);
        engine.start();
        ASSERT_TRUE(waitFor([&] { return calls == 1; }, patience));
        EXPECT_EQ(engine.playerTime(node), 4800);
        engine.stop();
    }
    const std::vector<float> samples = test::DiskAudioOutput::samples(dir.path("out.raw"));
    const size_t count = samples.size();
    ASSERT_GT(count, 0u);
    // The device may write silence before the sound begins. The loop looks one frame ahead and
    // stops just before the first sample that is not zero: with three silent frames in front,
    // frame 1 sits at index 8 and first stays at 6, which is frame 0.
    size_t first = 0;
    while (first + 2 < count && samples[first + 2] == 0.0f)
        first += 2; // the file's frame 0 is silent; frame 1 is the first that shows
    // The whole ramp, 9600 floats, must fit behind the start before it is indexed.
    ASSERT_LT(first + 2 * 4800, count);
    for (int i = 0; i < 4800; ++i) {
        ASSERT_EQ(samples[first + 2 * i], float(i) / 100000.0f) << i;
        ASSERT_EQ(samples[first + 2 * i + 1], -float(i) / 100000.0f) << i;
    }
}

TEST(AudioEngineRealTime, aDeviceThatFailsStopsTheEngineAndIsReported)
{
    TempFolder dir;
    test::DiskAudioOutput disk("/dev/full"); // every write fails
    auto file = openFile(writeLevelWav(dir.path("level.wav"), 48000, 2, 48000, 0.5f));
    AudioEngine engine;
    std::atomic<int> lost = 0;
    // Set before the start, so that an early failure is not missed.
    engine.setOnDeviceLost([&] { ++lost; });
    const auto node = nodeFor(engine, *file);
    engine.scheduleSegment(node, file, 0, 48000, {});
    engine.play(node);
    engine.start();
    // Waits for exactly 1: a failure reported more than once would carry the count past it.
    ASSERT_TRUE(waitFor([&] { return lost == 1; }, patience));
    // Nothing has called stop yet; the engine left the running state by itself.
    EXPECT_FALSE(engine.isRunning());
    engine.stop();
    engine.start(); // opens anew, and fails anew
    EXPECT_TRUE(waitFor([&] { return lost == 2; }, patience));
}

namespace {

// The threads of this process, by id.
std::set<QString> threadIds()
{
    // Linux lists each thread of the process as a directory named by its id.
    std::set<QString> ids;
    for (const QString &id : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.insert(id);
    return ids;
}

// How often the thread has given up the processor, waiting or pre-empted: each wake-up adds
// at least one.
qint64 switchesOf(const QString &thread)
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Sums both counters: a line such as "voluntary_ctxt_switches: 12" adds the 12 after its
    // colon.
    qint64 total = 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return total;
}

} // namespace

// With nothing playing the engine's worker sleeps until it is given work: it does not wake on
// a timer, before a track has played or after one has ended.
TEST(AudioEngineRealTime, withNothingPlayingTheWorkerDoesNotWake)
{
    TempFolder dir;
    auto file = openFile(writeLevelWav(dir.path("level.wav"), 48000, 2, 4800, 0.5f));
    // Taken before the engine exists, so the ids that are new afterwards belong to threads started
    // along with it.
    const std::set<QString> before = threadIds();
    AudioEngine engine;
    std::vector<QString> started;
    for (const QString &id : threadIds())
        if (!before.contains(id))
            started.push_back(id);
    ASSERT_FALSE(started.empty());
    // A thread that has ended reads as -1 and is counted as 0, so it takes nothing away from the
    // others' sum.
    auto switches = [&] {
        qint64 total = 0;
        for (const QString &id : started)
            total += std::max<qint64>(0, switchesOf(id));
        return total;
    };

    // A worker on a timer wakes about a hundred times in half a second; one that sleeps wakes
    // at most as it settles into its wait (late on a busy machine).
    constexpr qint64 settling = 3;
    // Lets the new threads finish starting up, so that their first switches fall before the first
    // reading.
    QThread::msleep(100);
    qint64 at = switches();
    QThread::msleep(500);
    EXPECT_LE(switches() - at, settling) << "the worker woke with nothing to do";

    const auto node = nodeFor(engine, *file);
    std::atomic<int> calls = 0;
    engine.scheduleSegment(node, file, 0, 4800, [&] { ++calls; });
    engine.play(node);
    engine.start();
    ASSERT_TRUE(waitFor([&] { return calls == 1; }, patience));
    // The node goes on playing after its segment ends, so it is stopped, and then the engine,
    // before the quiet is measured.
    engine.stop(node);
    engine.stop();
    QThread::msleep(100);
    // A fresh starting value leaves out the switches made during playback.
    at = switches();
    QThread::msleep(500);
    EXPECT_LE(switches() - at, settling) << "the worker woke after the track had ended";
}
