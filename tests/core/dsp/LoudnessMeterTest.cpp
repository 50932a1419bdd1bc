/*
 * Checks the loudness measurement and the gain derived from it, from the filter numbers up to
 * whole clips. Generated signals go through a LoudnessMeter, which collects one energy value per
 * tenth of a second in subBlocks(); integrated() gates those values into one figure in LUFS, or
 * nothing. The static functions are tested on worked numbers, fed meters on signals with a known
 * result or against a second meter. The last test writes clips to float WAV files and compares the
 * meter with FFmpeg's ebur128 filter.
 */
#include "core/dsp/LoudnessMatch.h"
#include "core/dsp/LoudnessMeter.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/FloatWav.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestSignals.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace moravel;
using test::Samples;

namespace {

// Feeds the channels in runs of block frames and asks for the loudness once at the end; a block of
// 0 feeds the whole signal in one call. There must be at least one channel, and the others must be
// as long as the first, whose length sets the frame count.
std::optional<double> measure(double rate, const std::vector<Samples> &channels, qsizetype block = 0)
{
    LoudnessMeter meter(rate, int(channels.size()));
    const qsizetype frames = qsizetype(channels.front().size());
    if (block <= 0)
        block = frames;
    for (qsizetype at = 0; at < frames; at += block)
        meter.feed(std::min(block, frames - at), [&](int ch) { return channels[size_t(ch)].data() + at; });
    return meter.integrated();
}

// Ten numbers per rate: five for the shelving filter, then five for the high-pass, each as three
// feed-forward and two feedback terms with the leading 1 left out. The 48 kHz row matches the
// table in ITU-R BS.1770; other rates need coefficients of their own.
TEST(LoudnessMeter, kWeightingCoefficientsMatchTheWorkedValues)
{
    struct Row {
        double rate;
        std::array<double, 10> expected;
    };
    const Row rows[] = {
        {48000, {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585,
                 1, -2, 1, -1.99004745483398, 0.99007225036621}},
        {44100, {1.53084123005035, -2.65097999515473, 1.16907907992159, -1.66365511325602, 0.71259542807323,
                 1, -2, 1, -1.98916967362980, 0.98919903578704}},
    };
    for (const Row &row : rows) {
        const auto c = LoudnessMeter::kWeightingCoefficients(row.rate);
        for (size_t i = 0; i < 10; ++i)
            EXPECT_NEAR(c[i], row.expected[i], 1e-13) << row.rate << " coefficient " << i;
    }
}

TEST(LoudnessMeter, fullScaleSineAt997HzReadsAsTheStandardSays)
{
    struct Row {
        double rate;
        int channels;
        double expected;
    };
    const Row rows[] = {{48000, 1, -3.01}, {48000, 2, 0.0}, {44100, 1, -3.01}, {44100, 2, 0.0}};
    for (const Row &row : rows) {
        const Samples tone = test::sine(997, row.rate, long(row.rate * 3));
        const auto loudness = measure(row.rate, std::vector<Samples>(size_t(row.channels), tone));
        ASSERT_TRUE(loudness) << row.rate;
        EXPECT_NEAR(*loudness, row.expected, 0.01) << row.rate << " Hz, " << row.channels << " channels";
    }
}

// A loudness needs one full 400 ms block, which is four sub-blocks, and that block has to pass the
// absolute gate. At 48 kHz a sub-block is 4,800 frames, so 19,199 frames fall one short of the
// fourth.
TEST(LoudnessMeter, tooShortOrSilentAudioHasNoLoudness)
{
    const double rate = 48000;
    EXPECT_FALSE(measure(rate, {test::sine(997, rate, 19199)}));  // 3 sub-blocks and a bit
    EXPECT_TRUE(measure(rate, {test::sine(997, rate, 19200)}));   // exactly 4 sub-blocks
    EXPECT_FALSE(measure(rate, {test::silence(48000), test::silence(48000)}));
    // −80 dBFS is below the absolute gate.
    EXPECT_FALSE(measure(rate, {test::sine(997, rate, 48000, 1e-4)}));
    EXPECT_FALSE(LoudnessMeter(rate, 2).integrated());
}

TEST(LoudnessMeter, subBlocksAreATenthOfASecond)
{
    // A tenth of the rate is rounded to the nearest frame, halves going up (1,102.5 gives 1,103),
    // but held to at least 1: a rate of 4 would otherwise round to 0.
    const std::pair<double, int> rows[] = {{44100, 4410}, {48000, 4800}, {11025, 1103}, {8, 1}, {4, 1}};
    for (const auto &[rate, frames] : rows)
        EXPECT_EQ(LoudnessMeter(rate, 1).subBlockFrames(), frames) << rate;

    // Half a second is 22,050 frames, exactly five sub-blocks of 4,410, so the fifth must close on
    // its last frame. Two channels still give five values, not ten.
    LoudnessMeter meter(44100, 2);
    const Samples x = test::noise(44100 / 2);
    meter.feed(qsizetype(x.size()), [&](int) { return x.data(); });
    EXPECT_EQ(meter.subBlocks().size(), 5u);
}

TEST(LoudnessMeter, integratedGatesRelativelyAndAbsolutely)
{
    // 400 ms blocks over ten loud sub-blocks (z = 1) and ten quiet ones: 7 loud blocks, 3
    // mixed (0.75025, 0.5005, 0.25075) and 7 quiet. At 0.001 (−30.7 LUFS) the quiet blocks
    // fall under the relative gate (−13.7); at 1e−9 (−90.7) under the absolute one. Either
    // way the result is 10·log10(8.5015 / 10) − 0.691.
    std::vector<double> loudThenQuiet(10, 1.0);
    loudThenQuiet.resize(20, 0.001);
    ASSERT_TRUE(LoudnessMeter::integrated(loudThenQuiet));
    EXPECT_NEAR(*LoudnessMeter::integrated(loudThenQuiet), -1.3960444084, 1e-9);
    std::vector<double> loudThenSilent(10, 1.0);
    // With 1e−9 the mixed blocks come to 0.75, 0.5 and 0.25, so the ten kept blocks average 0.85
    // and the result lies slightly below the first one.
    loudThenSilent.resize(20, 1e-9);
    EXPECT_NEAR(*LoudnessMeter::integrated(loudThenSilent), -1.3968107421, 1e-9);

    // Three values are less than one block, and the absolute gate drops the two blocks that five
    // zeros make. Four ones make one block of mean 1, whose logarithm is 0, which leaves the bare
    // offset.
    EXPECT_FALSE(LoudnessMeter::integrated({1, 1, 1}));
    EXPECT_FALSE(LoudnessMeter::integrated({0, 0, 0, 0, 0}));
    EXPECT_NEAR(*LoudnessMeter::integrated({1, 1, 1, 1}), -0.691, 1e-12);
}

TEST(LoudnessMeter, feedingInChunksGivesTheSameSubBlocks)
{
    const double rate = 44100;
    Samples left = test::noise(long(rate * 1.5), 0.5, 3);
    test::addInto(left, test::sine(60, rate, long(rate * 1.5), 0.3));
    const Samples right = test::noise(long(rate * 1.5), 0.2, 4);

    LoudnessMeter whole(rate, 2);
    whole.feed(qsizetype(left.size()), [&](int ch) { return ch == 0 ? left.data() : right.data(); });
    ASSERT_EQ(whole.subBlocks().size(), 15u);

    // A sub-block is 4,410 frames, so these sizes end just before, on and just after its edge.
    // Filter state and the partly summed energy must carry over from call to call for the values
    // to agree.
    for (qsizetype block : {1, 100, 4409, 4410, 4411, 65536}) {
        SCOPED_TRACE(block);
        LoudnessMeter chunked(rate, 2);
        for (qsizetype at = 0; at < qsizetype(left.size()); at += block) {
            const float *runs[] = {left.data() + at, right.data() + at};
            chunked.feed(std::min(block, qsizetype(left.size()) - at), runs);
        }
        ASSERT_EQ(chunked.subBlocks().size(), whole.subBlocks().size());
        for (size_t i = 0; i < whole.subBlocks().size(); ++i)
            EXPECT_NEAR(chunked.subBlocks()[i], whole.subBlocks()[i], whole.subBlocks()[i] * 1e-5);
    }
}

// The weighting filter is recursive, so one NaN or infinity reaching it would spoil the samples
// that follow. The reference copy holds 0 at the same places, and the two meters must agree
// exactly.
TEST(LoudnessMeter, nonFiniteSamplesCountAsSilence)
{
    const double rate = 48000;
    Samples clean = test::sine(997, rate, 48000, 0.5);
    Samples damaged = clean;
    for (size_t i : {100u, 5000u, 5001u, 30000u}) {
        clean[i] = 0;
        // Even indices become NaN and odd ones infinity; 5,000 and 5,001 put both kinds side by
        // side.
        damaged[i] = i % 2 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    }
    damaged[40000] = -std::numeric_limits<float>::infinity();
    clean[40000] = 0;

    LoudnessMeter a(rate, 1), b(rate, 1);
    a.feed(48000, [&](int) { return clean.data(); });
    b.feed(48000, [&](int) { return damaged.data(); });
    EXPECT_EQ(a.subBlocks(), b.subBlocks());
    ASSERT_TRUE(b.integrated());
    EXPECT_TRUE(std::isfinite(*b.integrated()));
}

// The target is −14 LUFS. A track at −8 is 6 dB over it and gets the factor 10^(−6/20) = 0.501187,
// while one at −20 is not raised. A missing or non-finite loudness leaves the level alone too.
TEST(LoudnessMatch, turnsLoudTracksDownToTheTargetOnly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        std::optional<double> loudness;
        double decibels;
        float gain;
    };
    const Row rows[] = {
        {-8.0, -6.0, 0.501187f}, {-14.0, 0, 1}, {-20.0, 0, 1}, {0.0, -14.0, 0.199526f},
        {std::nullopt, 0, 1}, {inf, 0, 1}, {-inf, 0, 1}, {nan, 0, 1},
    };
    for (const Row &row : rows) {
        EXPECT_DOUBLE_EQ(LoudnessMatch::decibels(row.loudness), row.decibels);
        EXPECT_NEAR(LoudnessMatch::gain(row.loudness), row.gain, 1e-6);
    }
}

// The same samples, written to a float WAV that FFmpeg's loudness filter reads.
struct Clip {
    const char *name;
    double rate;
    std::vector<Samples> channels;
};

bool writeWav(const QString &path, const Clip &clip)
{
    const auto frames = std::int64_t(clip.channels.front().size());
    return !test::writeFloatWav(path, int(clip.rate), int(clip.channels.size()), frames, [&](std::int64_t f, int c) {
                return clip.channels[size_t(c)][size_t(f)];
            }).isEmpty();
}

std::optional<double> ffmpegLoudness(const QString &path)
{
    QString log;
    if (!test::runFfmpeg({"-nostdin", "-hide_banner", "-nostats", "-i", path, "-af", "ebur128=framelog=verbose", "-f",
                          "null", "-"},
                         &log))
        return std::nullopt;
    // Per-frame log lines can carry an I: value as well, so the search starts at the last summary
    // heading. Without a heading the offset is −1, and the check below discards whatever matched.
    const int summary = log.lastIndexOf("Integrated loudness:");
    const auto match = QRegularExpression(R"(I:\s+(-?[0-9.]+) LUFS)").match(log, summary);
    if (summary < 0 || !match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

// Music-like material: drums, bass, chords and noisy highs with level changes and pauses,
// so that both gates take part.
std::vector<Clip> crossCheckClips()
{
    std::vector<Clip> clips;
    {
        const double rate = 44100;
        const long n = long(rate * 6);
        Samples l = test::clicks(124, rate, 6), r = test::clicks(124, rate, 6);
        for (double f : {55.0, 220.0, 277.2, 329.6})
            test::addInto(l, test::sine(f, rate, n, 0.12)), test::addInto(r, test::sine(f * 1.002, rate, n, 0.1));
        test::addInto(l, test::noise(n, 0.05, 11));
        test::addInto(r, test::noise(n, 0.05, 12));
        clips.push_back({"band at 44.1 kHz", rate, {l, r}});
    }
    {
        const double rate = 48000;
        const long n = long(rate * 6);
        Samples l = test::noise(n, 0.3, 21), r = test::noise(n, 0.3, 22);
        for (long i = 0; i < n; ++i) {
            const long second = i / long(rate);
            // Second 2 is silent, for the absolute gate. Seconds 4 and 5 play at 0.02, which is 34
            // dB down and so under the relative gate, 10 LU below the mean of the blocks that pass
            // the absolute one.
            const float level = second == 2 ? 0.0f : second >= 4 ? 0.02f : 1.0f; // a pause, then a quiet coda
            l[size_t(i)] *= level;
            r[size_t(i)] *= level * 0.5f;
        }
        clips.push_back({"bursts and a quiet coda at 48 kHz", rate, {l, r}});
    }
    {
        const double rate = 32000;
        const long n = long(rate * 5);
        Samples m = test::sine(440, rate, n, 0.25);
        test::addInto(m, test::sine(3520, rate, n, 0.1));
        test::addInto(m, test::clicks(90, rate, 5));
        clips.push_back({"mono at 32 kHz", rate, {m}});
    }
    {
        const double rate = 96000;
        const long n = long(rate * 3);
        Samples l = test::noise(n, 0.9, 31), r = test::noise(n, 0.9, 32);
        test::addInto(l, test::sine(80, rate, n, 0.05));
        clips.push_back({"loud noise at 96 kHz", rate, {l, r}});
    }
    return clips;
}

TEST(LoudnessMeter, agreesWithFfmpegOnTheSameAudio)
{
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    test::TempFolder folder;
    int index = 0;
    for (const Clip &clip : crossCheckClips()) {
        SCOPED_TRACE(clip.name);
        const QString path = folder.path(QString("clip%1.wav").arg(index++));
        ASSERT_TRUE(writeWav(path, clip));
        const auto reference = ffmpegLoudness(path);
        ASSERT_TRUE(reference);
        // Feeding in blocks puts chunked measuring to the test here too. The tolerance of 0.1
        // suits a reference printed with one decimal.
        const auto ours = measure(clip.rate, clip.channels, 65536);
        ASSERT_TRUE(ours);
        EXPECT_NEAR(*ours, *reference, 0.1);
    }
}

} // namespace
