#include "core/analysis/WaveformAnalyzer.h"

#include "platform/AudioFileReader.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/FloatWav.h"
#include "tests/support/MusicSignals.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <random>
#include <set>
#include <thread>

using namespace moravel;
using moravel::test::TempFolder;
namespace Analyzer = moravel::WaveformAnalyzer;

namespace {


// Music-like material with something in every band: a low tone, a mid tone and noise.
float material(std::int64_t frame, int channel)
{
    static const std::vector<float> noise = [] {
        std::mt19937 generator(7);
        std::uniform_real_distribution<float> uniform(-1, 1);
        std::vector<float> values(1 << 16);
        for (float &v : values)
            v = uniform(generator);
        return values;
    }();
    const double t = double(frame) / 44100;
    const double low = 0.3 * std::sin(2 * std::numbers::pi * 80 * t);
    const double mid = 0.2 * std::sin(2 * std::numbers::pi * (channel ? 660 : 440) * t);
    return float(low + mid + 0.1 * noise[size_t(frame * 3 + channel) % noise.size()]);
}

Waveform analyze(const QString &path, int lanes, bool music = false)
{
    Analyzer::Options options;
    options.lanes = lanes;
    options.measuresMusic = music;
    return Analyzer::analyze(QUrl::fromLocalFile(path), options);
}

int filledCount(const Waveform &w) { return int(std::count(w.filled.begin(), w.filled.end(), true)); }

// A reader of made-up samples that can fail reads or end early, for what real files rarely do.
class PlannedSource : public Analyzer::Source {
public:
    struct Plan {
        std::int64_t length = 44100;
        int channels = 1;
        double sampleRate = 44100;
        float level = 0.5f;                    // every sample
        std::set<std::int64_t> failOnceAt;     // positions whose first read fails
        std::set<std::int64_t> alwaysFailAt;   // positions whose reads always fail
        std::int64_t deliversUpTo = -1;        // the file ends here when not −1
        bool anotherFails = false;
        std::atomic<int> reads{0};
        std::mutex mutex;
        std::set<std::int64_t> failed;
    };

    explicit PlannedSource(std::shared_ptr<Plan> plan) : m_plan(std::move(plan)) {}

    std::int64_t length() const override { return m_plan->length; }
    int channelCount() const override { return m_plan->channels; }
    double sampleRate() const override { return m_plan->sampleRate; }
    std::int64_t framePosition() const override { return m_position; }
    void setFramePosition(std::int64_t frame) override { m_position = frame; }
    std::int64_t read(float *const *channels, std::int64_t frames) override
    {
        ++m_plan->reads;
        {
            std::lock_guard lock(m_plan->mutex);
            if (m_plan->alwaysFailAt.contains(m_position)
                || (m_plan->failOnceAt.contains(m_position) && m_plan->failed.insert(m_position).second))
                throw AudioFileError(AudioFileError::Kind::readFailed, "fake");
        }
        const std::int64_t end = m_plan->deliversUpTo < 0 ? m_plan->length : m_plan->deliversUpTo;
        const std::int64_t n = std::clamp<std::int64_t>(end - m_position, 0, frames);
        for (int c = 0; c < m_plan->channels; ++c)
            std::fill(channels[c], channels[c] + n, m_plan->level);
        m_position += n;
        return n;
    }
    std::unique_ptr<AudioSource> openAnother() const override
    {
        if (m_plan->anotherFails)
            throw AudioFileError(AudioFileError::Kind::cannotOpen, "fake");
        return std::make_unique<PlannedSource>(m_plan);
    }

private:
    std::shared_ptr<Plan> m_plan;
    std::int64_t m_position = 0;
};

Waveform analyzeFake(const std::shared_ptr<PlannedSource::Plan> &plan, int lanes = 1, bool music = false)
{
    Analyzer::Options options;
    options.lanes = lanes;
    options.measuresMusic = music;
    return Analyzer::analyze(std::make_unique<PlannedSource>(plan), QUrl::fromLocalFile("/fake.wav"), options);
}

} // namespace

TEST(WaveformAnalyzer, lanesCoverContiguousRunsOfColumns)
{
    EXPECT_EQ(Analyzer::laneColumns(0, 1), std::pair(0, 4096));
    EXPECT_EQ(Analyzer::laneColumns(1, 4), std::pair(1024, 2048));
    EXPECT_EQ(Analyzer::laneColumns(3, 4), std::pair(3072, 4096));
    EXPECT_EQ(Analyzer::laneColumns(0, 3), std::pair(0, 1365));
    EXPECT_EQ(Analyzer::laneColumns(1, 3), std::pair(1365, 2730));
    EXPECT_EQ(Analyzer::laneColumns(2, 3), std::pair(2730, 4096));
    EXPECT_EQ(Analyzer::columnStart(100, 41), 1);
    EXPECT_EQ(Analyzer::columnStart(std::int64_t(1) << 40, 4095), (std::int64_t(1) << 40) / 4096 * 4095);
}

TEST(WaveformAnalyzer, laneCountDoesNotChangeColumnExtremes)
{
    TempFolder dir;
    // 300,000 frames: columns of 73 or 74 frames, lanes that start inside a block, and enough
    // blocks for a cutoff from one lane.
    const QString path = test::writeFloatWav(dir.path("music.wav"), 44100, 2, 300000, material);
    const Waveform one = analyze(path, 1);
    const Waveform four = analyze(path, 4);
    const Waveform three = analyze(path, 3);

    EXPECT_TRUE(one.isComplete());
    EXPECT_TRUE(four.isComplete());
    EXPECT_EQ(one.channels, 2);
    EXPECT_EQ(one.mins, four.mins);
    EXPECT_EQ(one.maxs, four.maxs);
    EXPECT_EQ(one.mins, three.mins);
    EXPECT_EQ(one.maxs, three.maxs);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < Waveform::columnCount; ++i)
            ASSERT_NEAR(one.rms[size_t(c)][size_t(i)], four.rms[size_t(c)][size_t(i)], 1e-5f) << c << ' ' << i;
    }
    ASSERT_TRUE(one.samplePeak);
    EXPECT_EQ(*one.samplePeak, one.peak());
    EXPECT_EQ(*four.samplePeak, *one.samplePeak);
    ASSERT_TRUE(one.loudness && four.loudness);
    EXPECT_NEAR(*one.loudness, *four.loudness, 0.1);
    ASSERT_TRUE(one.cutoff);
    EXPECT_FALSE(one.music) << "not measured unless asked";
}

TEST(WaveformAnalyzer, columnsHoldWhatTheirFramesHold)
{
    TempFolder dir;
    // 4096 × 10 frames: column c is frames 10c … 10c + 9; one frame in column 7 is loud.
    const QString path = test::writeFloatWav(dir.path("steps.wav"), 8000, 1, 40960, [](std::int64_t f, int) {
        if (f == 75)
            return -0.9f;
        return f < 20480 ? 0.25f : -0.5f;
    });
    const Waveform w = analyze(path, 2);
    ASSERT_EQ(w.channels, 1);
    EXPECT_EQ(w.maxs[0][0], 0.25f);
    EXPECT_EQ(w.mins[0][0], 0.0f) << "a column's minimum starts at 0";
    EXPECT_EQ(w.mins[0][7], -0.9f);
    EXPECT_FLOAT_EQ(w.rms[0][0], 0.25f);
    EXPECT_FLOAT_EQ(w.rms[0][7], std::sqrt((9 * 0.0625f + 0.81f) / 10));
    EXPECT_EQ(w.maxs[0][3000], 0.0f);
    EXPECT_EQ(w.mins[0][3000], -0.5f);
    EXPECT_EQ(w.samplePeak, 0.9f);
    EXPECT_FALSE(w.cutoff) << "too few spectrum windows";
}

TEST(WaveformAnalyzer, moreThanTwoChannelsAnalyseAsTheFirstTwo)
{
    TempFolder dir;
    const QString path = test::writeFloatWav(dir.path("six.wav"), 48000, 6, 9000, [](std::int64_t, int c) {
        return c == 0 ? 0.1f : c == 1 ? -0.2f : 0.9f;
    });
    const Waveform w = analyze(path, 4);
    ASSERT_EQ(w.channels, 2);
    ASSERT_EQ(w.maxs.size(), 2u);
    EXPECT_EQ(w.maxs[0][100], 0.1f);
    EXPECT_EQ(w.mins[1][100], -0.2f);
    EXPECT_FLOAT_EQ(*w.samplePeak, 0.2f) << "the other channels are not read into the waveform";
    EXPECT_TRUE(w.isComplete());
}

TEST(WaveformAnalyzer, aMonoFileGivesOneChannel)
{
    TempFolder dir;
    const QString path = dir.path("mono.flac");
    test::makeAudioFile(path, test::AudioFormat::flac, 0.2, 22050, 1);
    const Waveform w = analyze(path, 2);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.mins.size(), 1u);
    EXPECT_TRUE(w.isComplete());
    EXPECT_NEAR(*w.samplePeak, 0.5f, 0.01f);
}

TEST(WaveformAnalyzer, aVeryShortFileStillFillsEveryColumn)
{
    TempFolder dir;
    const QString path = test::writeLevelWav(dir.path("short.wav"), 44100, 2, 100, 0.5f);
    for (int lanes : {1, 4}) {
        const Waveform w = analyze(path, lanes);
        EXPECT_TRUE(w.isComplete()) << lanes;
        // Every frame lies in exactly one column; the other columns cover no frame.
        const auto loud = std::count(w.maxs[0].begin(), w.maxs[0].end(), 0.5f);
        EXPECT_EQ(loud, 100) << lanes;
        EXPECT_FALSE(w.cutoff) << "shorter than one spectrum window";
        EXPECT_EQ(w.rms[1][1], 0.0f);
    }
}

TEST(WaveformAnalyzer, aFileWithoutFramesIsEmpty)
{
    TempFolder dir;
    const QString path = test::writeLevelWav(dir.path("nothing.wav"), 44100, 2, 0, 0);
    try {
        analyze(path, 1);
        FAIL() << "no error";
    } catch (const Analyzer::AnalysisError &e) {
        EXPECT_EQ(e.kind(), Analyzer::AnalysisError::Kind::empty);
        EXPECT_EQ(e.url(), QUrl::fromLocalFile(path));
    }
    // The platform's reader never reports a file without channels; a stand-in does.
    auto plan = std::make_shared<PlannedSource::Plan>();
    plan->channels = 0;
    EXPECT_THROW(analyzeFake(plan), Analyzer::AnalysisError);
}

TEST(WaveformAnalyzer, anUnreadableFileThrowsTheReadersError)
{
    TempFolder dir;
    const QString path = dir.write("noise.mp3", QByteArray(5000, 'z'));
    EXPECT_THROW(analyze(path, 4), AudioFileError);
    EXPECT_THROW(analyze(dir.path("missing.wav"), 1), AudioFileError);
}

TEST(WaveformAnalyzer, tempoAndKeyOnlyForFilesOfAtMostHalfAnHour)
{
    TempFolder dir;
    // A low sample rate keeps half an hour small.
    const QString longer = test::writeLevelWav(dir.path("long.wav"), 1000, 1, 31 * 60 * 1000, 0.25f);
    const QString shorter = test::writeLevelWav(dir.path("short.wav"), 1000, 1, 60 * 1000, 0.25f);
    EXPECT_FALSE(analyze(longer, 2, true).music);
    EXPECT_TRUE(analyze(shorter, 2, true).music);
    EXPECT_FALSE(analyze(shorter, 2, false).music);
}

TEST(WaveformAnalyzer, aFailedReadLeavesItsFramesSilent)
{
    auto plan = std::make_shared<PlannedSource::Plan>();
    plan->length = 4 * Analyzer::blockFrames;
    plan->failOnceAt = {Analyzer::blockFrames};
    const Waveform w = analyzeFake(plan);
    EXPECT_TRUE(w.isComplete());
    // The second block's columns (1024 to 2047) are silent, the others hold the level.
    EXPECT_EQ(w.maxs[0][1023], 0.5f);
    EXPECT_EQ(w.maxs[0][1024], 0.0f);
    EXPECT_EQ(w.maxs[0][2047], 0.0f);
    EXPECT_EQ(w.maxs[0][2048], 0.5f);
}

TEST(WaveformAnalyzer, theNinthFailedReadOfALaneEndsTheAnalysis)
{
    auto plan = std::make_shared<PlannedSource::Plan>();
    plan->length = 20 * Analyzer::blockFrames;
    for (int b = 2; b < 10; ++b)
        plan->alwaysFailAt.insert(b * Analyzer::blockFrames);
    EXPECT_NO_THROW(analyzeFake(plan)) << "eight failures are tolerated";

    plan->alwaysFailAt.insert(15 * Analyzer::blockFrames);
    EXPECT_THROW(analyzeFake(plan), AudioFileError);
}

TEST(WaveformAnalyzer, aFileThatEndsEarlyClosesItsColumnsSilent)
{
    auto plan = std::make_shared<PlannedSource::Plan>();
    plan->length = 3 * Analyzer::blockFrames;
    plan->deliversUpTo = Analyzer::blockFrames + 100;
    const Waveform w = analyzeFake(plan, 2);
    EXPECT_TRUE(w.isComplete());
    EXPECT_EQ(w.maxs[0][1000], 0.5f);
    EXPECT_EQ(w.maxs[0][3000], 0.0f);
}

TEST(WaveformAnalyzer, aLaneThatCannotOpenFailsTheAnalysis)
{
    auto plan = std::make_shared<PlannedSource::Plan>();
    plan->anotherFails = true;
    EXPECT_NO_THROW(analyzeFake(plan, 1)) << "one lane reads through the first reader";
    EXPECT_THROW(analyzeFake(plan, 4), AudioFileError);
}

TEST(WaveformAnalyzer, copiesArriveAtMostOncePerIntervalAndOnlyGrow)
{
    auto plan = std::make_shared<PlannedSource::Plan>();
    plan->length = 30 * Analyzer::blockFrames;
    const auto interval = std::chrono::milliseconds(20);

    // Each block read takes 5 ms of a clock that moves only with the reads.
    std::atomic<std::chrono::nanoseconds::rep> clock {0};
    std::vector<std::pair<std::chrono::nanoseconds, Waveform>> copies;
    Analyzer::Options options;
    options.lanes = 1; // with more, two deliveries may overlap and arrive out of order
    options.progressInterval = interval;
    options.clock = [&] { return std::chrono::nanoseconds(clock.load()); };
    options.pace = [&] { clock += std::chrono::nanoseconds(std::chrono::milliseconds(5)).count(); };
    options.onProgress = [&](const Waveform &w) { copies.emplace_back(options.clock(), w); };
    const Waveform final = Analyzer::analyze(std::make_unique<PlannedSource>(plan), QUrl(), options);

    ASSERT_GE(copies.size(), 2u);
    EXPECT_GE(copies.front().first, interval);
    int previous = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
        const Waveform &w = copies[i].second;
        if (i > 0) {
            EXPECT_GE(copies[i].first - copies[i - 1].first, interval) << i;
        }
        EXPECT_GT(filledCount(w), previous);
        previous = filledCount(w);
        EXPECT_FALSE(w.loudness || w.samplePeak || w.cutoff || w.music);
    }
    EXPECT_TRUE(final.isComplete());
    EXPECT_TRUE(final.samplePeak);
}

// The result is the one complete waveform of an analysis: a copy taken as the last columns
// arrive would reach a listener as a second finished-looking waveform of the file.
TEST(WaveformAnalyzer, noCopyHasEveryColumnFilled)
{
    for (int lanes : {1, 4}) {
        auto plan = std::make_shared<PlannedSource::Plan>();
        plan->length = 12 * Analyzer::blockFrames;
        std::mutex mutex;
        std::vector<int> filled;
        Analyzer::Options options;
        options.lanes = lanes;
        options.progressInterval = std::chrono::nanoseconds(0); // every publication is due
        options.onProgress = [&](const Waveform &w) {
            std::lock_guard lock(mutex);
            filled.push_back(filledCount(w));
        };
        const Waveform final = Analyzer::analyze(std::make_unique<PlannedSource>(plan), QUrl(), options);
        EXPECT_TRUE(final.isComplete()) << lanes;
        ASSERT_FALSE(filled.empty()) << lanes;
        for (int count : filled)
            EXPECT_LT(count, Waveform::columnCount) << lanes << " lanes";
    }
}

TEST(WaveformAnalyzer, stopsWhenCancelled)
{
    auto plan = std::make_shared<PlannedSource::Plan>();
    plan->length = 100 * Analyzer::blockFrames;
    std::stop_source stop;
    Analyzer::Options options;
    options.lanes = 4;
    options.stop = stop.get_token();
    options.pace = [&] { stop.request_stop(); };
    EXPECT_THROW(Analyzer::analyze(std::make_unique<PlannedSource>(plan), QUrl(), options), Cancelled);
    EXPECT_LE(plan->reads.load(), 8) << "each lane reads at most one more block";

    stop = std::stop_source();
    stop.request_stop();
    options.stop = stop.get_token();
    plan->reads = 0;
    EXPECT_THROW(Analyzer::analyze(std::make_unique<PlannedSource>(plan), QUrl(), options), Cancelled);
    EXPECT_EQ(plan->reads.load(), 0);
}

// Lanes start their meters afresh, but the onset frames across each seam are still measured:
// the tempo and key of a file do not depend on how many lanes read it.
TEST(WaveformAnalyzer, tempoAndKeyDoNotDependOnTheLaneCount)
{
    TempFolder dir;
    constexpr double rate = 44100, seconds = 40;
    // A minor held under the drums, so that the grooves have a key.
    const test::Samples chord = test::heldChord({-24, -12, -9, -5}, rate, seconds, 0.03);
    for (double bpm : {90.0, 122.0, 128.0, 140.0, 174.0}) {
        SCOPED_TRACE(testing::Message() << bpm << " BPM");
        test::Samples audio = test::drumGroove(bpm, rate, seconds);
        test::addInto(audio, chord);
        const QString path = test::writeFloatWav(dir.path(QString("groove-%1.wav").arg(bpm)), int(rate), 1,
                                                 std::int64_t(audio.size()),
                                                 [&](std::int64_t f, int) { return audio[size_t(f)]; });
        for (int lanes : {1, 2, 4}) {
            const Waveform w = analyze(path, lanes, true);
            ASSERT_TRUE(w.music && w.music->bpm && w.music->key) << lanes << " lanes";
            EXPECT_EQ(*w.music->bpm, bpm) << lanes << " lanes";
            EXPECT_EQ(w.music->key->description(), "8A") << lanes << " lanes";
        }
    }
}

namespace {

// Made-up mono samples held in memory, read like a file.
class SampleSource : public Analyzer::Source {
public:
    SampleSource(std::shared_ptr<const std::vector<float>> samples, double sampleRate)
        : m_samples(std::move(samples)), m_sampleRate(sampleRate)
    {
    }

    std::int64_t length() const override { return std::int64_t(m_samples->size()); }
    int channelCount() const override { return 1; }
    double sampleRate() const override { return m_sampleRate; }
    std::int64_t framePosition() const override { return m_position; }
    void setFramePosition(std::int64_t frame) override { m_position = frame; }
    std::int64_t read(float *const *channels, std::int64_t frames) override
    {
        const std::int64_t n = std::clamp<std::int64_t>(length() - m_position, 0, frames);
        std::copy_n(m_samples->begin() + m_position, n, channels[0]);
        m_position += n;
        return n;
    }
    std::unique_ptr<AudioSource> openAnother() const override
    {
        return std::make_unique<SampleSource>(m_samples, m_sampleRate);
    }

private:
    std::shared_ptr<const std::vector<float>> m_samples;
    double m_sampleRate;
    std::int64_t m_position = 0;
};

// Noise with nothing above about 10 kHz, as a lossy encoder's low-pass leaves it, and loud
// full-band hits of half a spectrum window at the start of every read block: where the
// spectrum is looked at decides whether the hits show.
std::vector<float> lowPassedWithHits(std::int64_t frames)
{
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<float> noise(static_cast<size_t>(frames));
    for (float &v : noise)
        v = uniform(generator);
    // A windowed sinc, 10 kHz at 44.1 kHz.
    constexpr int taps = 63;
    std::vector<double> kernel(taps);
    const double fc = 10000.0 / 44100;
    for (int i = 0; i < taps; ++i) {
        const double x = i - (taps - 1) / 2.0;
        const double sinc = x == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
        kernel[size_t(i)] = sinc * (0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / (taps - 1))
                                    + 0.08 * std::cos(4 * std::numbers::pi * i / (taps - 1)));
    }
    // Filtered twice, so that nothing above the edge stands out of the silence.
    const auto filtered = [&](const std::vector<float> &in) {
        std::vector<float> out(in.size(), 0.0f);
        for (size_t f = taps; f < in.size(); ++f) {
            double sum = 0;
            for (size_t i = 0; i < size_t(taps); ++i)
                sum += kernel[i] * in[f - i];
            out[f] = float(sum);
        }
        return out;
    };
    std::vector<float> samples = filtered(filtered(noise));
    for (float &v : samples)
        v *= 0.1f;
    for (std::int64_t block = 0; block < frames; block += Analyzer::blockFrames) {
        for (std::int64_t f = block; f < std::min(frames, block + 2048); ++f)
            samples[size_t(f)] += 0.5f * uniform(generator);
    }
    return samples;
}

} // namespace

// The spectrum is looked at on one grid over the whole file, so the cutoff, and the quality
// verdict drawn from it, come out the same however many lanes read the file.
TEST(WaveformAnalyzer, theCutoffDoesNotDependOnTheLaneCount)
{
    TempFolder dir;
    // Lanes of four begin a little over half a read block into one: their windows would meet
    // the hits that one lane's miss.
    const std::int64_t frames = 4 * (5 * Analyzer::blockFrames + 34816);
    const auto hits = std::make_shared<const std::vector<float>>(lowPassedWithHits(frames));

    // A 128 kbit/s MP3 of music-like material.
    const QString wav = test::writeFloatWav(dir.path("material.wav"), 44100, 2, 30 * 44100, material);
    const QString mp3 = dir.path("material.mp3");
    ASSERT_TRUE(test::runFfmpeg({"-v", "error", "-y", "-i", wav, "-c:a", "libmp3lame", "-b:a", "128k", mp3}));

    struct Case {
        const char *name;
        std::function<Waveform(int lanes)> analyse;
    };
    const Case cases[] = {
        {"full-band hits once every read block",
         [&](int lanes) {
             Analyzer::Options options;
             options.lanes = lanes;
             return Analyzer::analyze(std::make_unique<SampleSource>(hits, 44100), QUrl::fromLocalFile("/hits.wav"),
                                      options);
         }},
        {"a 128k MP3", [&](int lanes) { return analyze(mp3, lanes); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> one = c.analyse(1).cutoff;
        ASSERT_TRUE(one);
        for (int lanes : {2, 3, 4, 7}) {
            EXPECT_EQ(c.analyse(lanes).cutoff, one) << lanes << " lanes";
        }
    }
}

// Two MP3s joined end to end, stereo then mono: every lane reads in the first part's layout,
// and the mono part sounds on both channels.
TEST(WaveformAnalyzer, aFileWhoseChannelsChangeIsAnalysedWhole)
{
    TempFolder dir;
    QByteArray joined;
    for (const char *channels : {"2", "1"}) {
        const QString part = dir.path(QString("part%1.mp3").arg(channels));
        ASSERT_TRUE(test::runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                                     "-ac", channels, "-c:a", "libmp3lame", part}));
        joined += test::contents(part);
    }
    const QString path = dir.write("joined.mp3", joined);
    for (int lanes : {1, 4}) {
        const Waveform w = analyze(path, lanes);
        EXPECT_TRUE(w.isComplete()) << lanes;
        ASSERT_EQ(w.channels, 2);
        const size_t last = w.maxs[1].size() * 9 / 10; // in the mono part
        EXPECT_GT(w.maxs[1][last], 0.05f) << lanes;
        EXPECT_EQ(w.maxs[0][last], w.maxs[1][last]) << lanes;
    }
}
