/*
 * Checks a meter that sums power spectra of 4096-frame windows and derives from the sum the
 * frequency where the sound stops. Most tests make a signal, pass it in through feedBlocks and
 * then look at the window count, the summed power per bin or the cutoff. Blocks of exactly 4096
 * frames give one window each, so the expected counts follow from the signal length. The search
 * for the edge is also tested alone, on band levels written by hand.
 */
#include "core/dsp/SpectrumMeter.h"

#include "core/dsp/Dsp.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>
#include <random>

using namespace moravel;
using test::Samples;
using test::bandLimitedNoise;

namespace {

// Equals (4096 / 2)², the squared magnitude that an unweighted 4096-point transform gives for a
// sine of amplitude 1 centred on a bin.
constexpr double fullScaleOnABin = 4194304; // 2^22

void feedBlocks(SpectrumMeter &meter, const std::vector<Samples> &channels, qsizetype block)
{
    const qsizetype frames = qsizetype(channels.front().size());
    // Only whole blocks are fed; a remainder shorter than `block` is dropped.
    for (qsizetype at = 0; at + block <= frames; at += block)
        meter.feed(block, int(channels.size()), [&](int ch) { return channels[size_t(ch)].data() + at; });
}

TEST(SpectrumMeter, takesOneWindowFromTheMiddleOfEachLongEnoughBlock)
{
    const double rate = 44100;
    const int bin = 300;
    // Silence except for a tone in the block's middle 4096 frames.
    Samples block = test::silence(16384);
    // 300 × 44100 / 4096 is about 3230 Hz, exactly 300 cycles in the window, so the power gathers
    // around bin 300.
    const Samples tone = test::sine(bin * rate / 4096, rate, 4096);
    std::copy(tone.begin(), tone.end(), block.begin() + 8192 - 2048);

    SpectrumMeter meter(rate);
    meter.feed(16384, 1, [&](int) { return block.data(); });
    EXPECT_EQ(meter.windows, 1);
    EXPECT_NEAR(meter.power[bin], fullScaleOnABin, fullScaleOnABin * 1e-4);
    EXPECT_EQ(meter.power[0], 0);

    // A second channel of silence halves the mix, a quarter of the power.
    const Samples quiet = test::silence(16384);
    const float *runs[] = {block.data(), quiet.data()};
    meter.feed(16384, 2, runs);
    EXPECT_EQ(meter.windows, 2);
    // Power adds up over windows instead of being averaged: 1 from the first feed plus 0.25 from
    // the halved mix.
    EXPECT_NEAR(meter.power[bin], fullScaleOnABin * 1.25, fullScaleOnABin * 1e-4);

    // One frame short of a window, or no channels at all, adds nothing. The 4096 frames fed last
    // are all silence and still count as a window.
    meter.feed(4095, 1, [&](int) { return block.data(); });
    meter.feed(65536, 0, [&](int) { return block.data(); });
    EXPECT_EQ(meter.windows, 2);
    meter.feed(4096, 1, [&](int) { return block.data(); });
    EXPECT_EQ(meter.windows, 3);
}

TEST(SpectrumMeter, monoAndStereoOfTheSameSoundMeasureAlike)
{
    const Samples x = bandLimitedNoise(12000, 48000, 16384, 5);
    SpectrumMeter mono(48000), stereo(48000);
    feedBlocks(mono, {x}, 4096);
    feedBlocks(stereo, {x, x}, 4096);
    // Exact equality can hold because doubling a float and halving it again loses nothing.
    EXPECT_EQ(mono, stereo);
}

TEST(SpectrumMeter, addMergesMetersOfParts)
{
    const Samples x = test::noise(8 * 4096);
    SpectrumMeter whole(44100), first(44100), second(44100);
    feedBlocks(whole, {x}, 4096);
    // The cut lies on a window boundary, so the parts give the same 3 + 5 windows as the whole.
    // Only the order of summing differs, hence the tiny tolerance.
    const Samples a(x.begin(), x.begin() + 3 * 4096), b(x.begin() + 3 * 4096, x.end());
    feedBlocks(first, {a}, 4096);
    feedBlocks(second, {b}, 4096);
    first.add(second);
    EXPECT_EQ(first.windows, 8);
    for (size_t k = 0; k < whole.power.size(); ++k)
        EXPECT_NEAR(first.power[k], whole.power[k], whole.power[k] * 1e-12);
}

TEST(SpectrumMeter, accumulateSkipsBinZero)
{
    SpectrumMeter meter(44100);
    std::vector<float> powers(2048, 2.0f);
    meter.accumulate(powers);
    meter.accumulate(powers);
    EXPECT_EQ(meter.windows, 2);
    EXPECT_EQ(meter.power[0], 0);
    EXPECT_EQ(meter.power[1], 4);
    EXPECT_EQ(meter.power[2047], 4);
}

TEST(SpectrumMeter, hasNoCutoffWithoutEnoughToGoOn)
{
    const Samples x = test::noise(8 * 4096);
    SpectrumMeter three(44100), low(22050), silent(44100);
    // Blocks of 10923 frames: a third one would end at 32769, one past the 32768 available, so two
    // windows are taken.
    feedBlocks(three, {x}, 4096 * 8 / 3 + 1);
    EXPECT_EQ(three.windows, 2);
    feedBlocks(three, {Samples(x.begin(), x.begin() + 4096)}, 4096);
    EXPECT_EQ(three.windows, 3);
    EXPECT_FALSE(three.cutoff());

    // Eight windows are plenty here, so it is the low sample rate that rules out a cutoff.
    feedBlocks(low, {x}, 4096);
    EXPECT_FALSE(low.cutoff());

    feedBlocks(silent, {test::silence(8 * 4096)}, 4096);
    EXPECT_EQ(silent.windows, 8);
    EXPECT_FALSE(silent.cutoff());
}

TEST(SpectrumMeter, fullBandNoiseReachesTheTop)
{
    SpectrumMeter meter(44100);
    feedBlocks(meter, {test::noise(8 * 4096, 0.3)}, 4096);
    ASSERT_TRUE(meter.cutoff());
    // Half the sample rate, not the top of the last of the 255 bands, which would be 255 ×
    // 86.1328125 = 21963.9 Hz.
    EXPECT_EQ(*meter.cutoff(), 22050);
}

TEST(SpectrumMeter, noiseLowPassedAt16kHzStopsThere)
{
    const double rate = 44100;
    const double bandWidth = rate * 8 / 4096; // 86.1328125 Hz
    SpectrumMeter meter(rate);
    feedBlocks(meter, {bandLimitedNoise(16000, rate, 8 * 4096, 5)}, 4096);
    const auto cutoff = meter.cutoff();
    ASSERT_TRUE(cutoff);
    // The edge is the last band within 64 dB of full scale, so the window's leakage
    // carries it a band or two past the last bin with sound.
    EXPECT_GE(*cutoff, 16000);
    EXPECT_LT(*cutoff, 16000 + 4 * bandWidth);
    // Band n ends at (n + 1) × bandWidth, so a cutoff of 186 widths gives edge 185.
    const double edge = *cutoff / bandWidth - 1;
    EXPECT_DOUBLE_EQ(edge, std::round(edge)) << "the cutoff is the top of a band";
}

TEST(SpectrumMeter, nonFiniteSamplesCountAsSilence)
{
    Samples clean = test::noise(4 * 4096, 0.3);
    Samples damaged = clean;
    // Index 5000 falls in the second window, 9000 and 9001 in the third. A NaN left in would
    // spread to every bin of its window and to the sums, and NaN never compares equal.
    for (size_t i : {5000u, 9000u, 9001u}) {
        clean[i] = 0;
        damaged[i] = i == 9000 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    }
    SpectrumMeter a(48000), b(48000);
    feedBlocks(a, {clean}, 4096);
    feedBlocks(b, {damaged}, 4096);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(b.cutoff());
}

// Band levels at 44,100 Hz: 255 bands of 86.1328125 Hz, 12 bands to 1 kHz.
std::vector<double> levels(std::initializer_list<std::pair<int, double>> runs)
{
    std::vector<double> b;
    // Each pair names the last band of its run, inclusive. Resizing fills only the new bands, so
    // `until` must ascend: {185, 0}, {254, -80} gives 186 bands at 0 and 69 at -80.
    for (const auto &[until, level] : runs)
        b.resize(size_t(until) + 1, level);
    return b;
}

TEST(SpectrumMeter, cliffSearch)
{
    const double w = 44100.0 * 8 / 4096;
    struct Row {
        const char *what;
        std::vector<double> levels;
        std::optional<double> cliff;
    };
    const Row rows[] = {
        {"a plain cliff above a quiet floor", levels({{185, 0}, {254, -80}}), 186 * w},
        {"a cliff that falls less than 25 dB", levels({{180, 0}, {254, -20}}), std::nullopt},
        {"a gentle edge at the very top with a shelf under it", levels({{180, 0}, {230, -30}, {254, -50}}), 181 * w},
        {"a gentle edge at the very top without a shelf", levels({{230, 0}, {254, -20}}), std::nullopt},
        {"an edge below 5 kHz", levels({{50, 0}, {254, -80}}), std::nullopt},
        {"a loud hump at the top, the cliff below it", levels({{150, 20}, {246, -60}, {252, -10}, {254, -60}}), 151 * w},
        {"flat", levels({{254, -30}}), std::nullopt},
        // Narrow peaks over an encoder's cut-off, such as the images a decoder leaves, are no
        // sound reaching the top.
        {"a lone band near the top over the cliff", levels({{185, 0}, {249, -90}, {250, -62}, {254, -90}}), 186 * w},
        {"a peak two bands wide near the top over the cliff", levels({{185, 0}, {249, -90}, {251, -63}, {254, -90}}),
         186 * w},
    };
    for (const Row &row : rows) {
        ASSERT_EQ(row.levels.size(), 255u) << row.what;
        const auto found = SpectrumMeter::cliff(row.levels, w);
        EXPECT_EQ(found.has_value(), row.cliff.has_value()) << row.what;
        if (found && row.cliff) {
            EXPECT_DOUBLE_EQ(*found, *row.cliff) << row.what;
        }
    }
    // Eight bands reach only 689 Hz, too few to search.
    EXPECT_FALSE(SpectrumMeter::cliff(levels({{7, 0}}), w));
}

} // namespace
