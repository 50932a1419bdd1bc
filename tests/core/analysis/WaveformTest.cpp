/*
 * Checks the waveform arithmetic on small hand-made values: encoding to bytes and back, summaries
 * over a range, level percentiles, smoothing and the stacking of bands. A waveform has 4096
 * columns, each with a minimum, maximum and RMS per channel and three bands that the channels
 * share. A flag per column says whether it is filled, and peaks, range summaries and percentiles
 * leave unfilled columns out. Results that are exact in floating point are compared with
 * EXPECT_EQ, rounded ones with EXPECT_FLOAT_EQ.
 */
#include "core/analysis/Waveform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace moravel;

namespace {


// A stereo waveform whose loudest value is 0.5, with one column of known values.
Waveform halfPeakWaveform()
{
    Waveform w(2);
    // Without filled columns the peak would be 0 instead of 0.5, and the bytes expected below
    // would not hold.
    w.filled.assign(Waveform::columnCount, true);
    w.mins[0][10] = -0.5f;
    w.maxs[1][10] = 0.25f;
    w.rms[0][10] = 0.1f;
    // The mid band lies above 0.5 on purpose: bands do not count towards the peak.
    w.bands[10] = {0.02f, 0.6f, 0};
    return w;
}

// Minima and maxima are stored signed, RMS and bands unsigned, so the reader must fit the offset:
// byte 0x81 is -127 here and 129 in the next function.
std::int8_t signedByte(const QByteArray &bytes, qsizetype at) { return std::int8_t(bytes[at]); }
std::uint8_t unsignedByte(const QByteArray &bytes, qsizetype at) { return std::uint8_t(bytes[at]); }

} // namespace

TEST(Waveform, anEmptyWaveformHasNothingFilledAndEncodesToZeros)
{
    const Waveform w(2);
    EXPECT_EQ(w.mins.size(), 2u);
    EXPECT_EQ(w.rms[1].size(), size_t(Waveform::columnCount));
    EXPECT_FALSE(w.isComplete());
    EXPECT_EQ(w.progress(), 0.0);
    EXPECT_EQ(w.peak(), 0.0f);
    // A column takes three bytes per channel and three for the bands: 9 in stereo, 6 in mono, and
    // 6 × 4096 = 24,576. A peak of 0 gives zeros, not a division by zero.
    EXPECT_EQ(w.encoded(), QByteArray(9 * Waveform::columnCount, '\0'));
    EXPECT_EQ(Waveform(1).encoded().size(), 24576);
}

TEST(Waveform, progressCountsFilledColumns)
{
    Waveform w(1);
    // Every second column is filled, so the half comes from counting flags, not from the position
    // of the last one.
    for (int i = 0; i < 2048; ++i)
        w.filled[size_t(i) * 2] = true;
    EXPECT_EQ(w.progress(), 0.5);
    EXPECT_FALSE(w.isComplete());
}

TEST(Waveform, peakLooksOnlyAtFilledColumns)
{
    Waveform w(2);
    w.maxs[0][3] = 0.9f; // not filled
    w.mins[1][5] = -0.7f;
    w.filled[5] = true;
    // A minimum counts by its size, so -0.7 gives 0.7.
    EXPECT_EQ(w.peak(), 0.7f);
}

TEST(Waveform, storedFormIsNormalisedToThePeak)
{
    const QByteArray bytes = halfPeakWaveform().encoded();
    ASSERT_EQ(bytes.size(), 36864);
    // Channel c starts at 12,288 × c: minima, maxima, RMS; then the three bands.
    EXPECT_EQ(signedByte(bytes, 10), -127);                  // −0.5 / 0.5 × 127
    EXPECT_EQ(signedByte(bytes, 12288 + 4096 + 10), 64);    // 0.25 × 2 × 127 = 63.5, away from zero
    EXPECT_EQ(unsignedByte(bytes, 8192 + 10), 51);          // 0.1 × 2 × 255
    // Bands are stored as square roots, which gives quiet ones more steps: 0.02 / 0.5 = 0.04
    // before the root.
    EXPECT_EQ(unsignedByte(bytes, 24576 + 10), 51);         // √0.04 × 255
    EXPECT_EQ(unsignedByte(bytes, 24576 + 4096 + 10), 255); // a band above the peak is full
    EXPECT_EQ(unsignedByte(bytes, 24576 + 8192 + 10), 0);
}

TEST(Waveform, storedFormDecodesBackWithItsRounding)
{
    const auto decoded = Waveform::decoded(halfPeakWaveform().encoded(), 2);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isComplete());
    EXPECT_EQ(decoded->channels, 2);
    // Decoded values are relative to the peak; the 0.5 it had before encoding is not recovered.
    EXPECT_FLOAT_EQ(decoded->mins[0][10], -1.0f);
    EXPECT_FLOAT_EQ(decoded->maxs[1][10], 64.0f / 127);
    EXPECT_FLOAT_EQ(decoded->rms[0][10], 0.2f);
    // Decoding squares the byte's share: (51 / 255)² = 0.04.
    EXPECT_FLOAT_EQ(decoded->bands[10].low, 0.04f);
    EXPECT_FLOAT_EQ(decoded->bands[10].mid, 1.0f);
    EXPECT_FALSE(decoded->loudness || decoded->samplePeak || decoded->cutoff || decoded->music);
    // A second round trip changes nothing: the stored form is already normalised.
    EXPECT_EQ(decoded->encoded(), halfPeakWaveform().encoded());
}

TEST(Waveform, theLowestSignedByteDecodesBeyondFullScale)
{
    QByteArray bytes(6 * Waveform::columnCount, '\0');
    bytes[0] = char(-128);
    const auto w = Waveform::decoded(bytes, 1);
    ASSERT_TRUE(w);
    // Division by 127 is not clamped, so -128 gives about -1.008. Code using decoded minima cannot
    // take -1 as their limit.
    EXPECT_FLOAT_EQ(w->mins[0][0], -128.0f / 127);
}

TEST(Waveform, malformedStoredFormsDecodeToNothing)
{
    struct Case {
        qsizetype size;
        int channels;
    };
    // One byte too few and too many, a stereo length given as mono, and channel counts below 1.
    // With the largest int, a length worked out in int would overflow.
    for (const Case &c : {Case{36863, 2}, Case{36865, 2}, Case{36864, 1}, Case{24576, 0}, Case{0, 0},
                          Case{24576, -1}, Case{0, std::numeric_limits<int>::max()}}) {
        EXPECT_FALSE(Waveform::decoded(QByteArray(c.size, '\x05'), c.channels)) << c.size << " bytes, " << c.channels;
    }
}

TEST(Waveform, nonFiniteValuesStillEncodeToTheFullLength)
{
    Waveform w(1);
    w.filled.assign(Waveform::columnCount, true);
    w.maxs[0][0] = 0.5f;
    w.rms[0][1] = std::numeric_limits<float>::quiet_NaN();
    w.bands[2].high = std::numeric_limits<float>::infinity();
    const QByteArray bytes = w.encoded();
    ASSERT_EQ(bytes.size(), 6 * Waveform::columnCount);
    // Casting a NaN or an infinity to an integer is undefined in C++, so both must be settled
    // before the cast: NaN becomes 0, infinity the full 255.
    EXPECT_EQ(unsignedByte(bytes, 8192 + 1), 0);
    EXPECT_EQ(unsignedByte(bytes, 12288 + 8192 + 2), 255);
}

TEST(Waveform, rangeColumnSummarisesFilledColumns)
{
    Waveform w(2);
    w.filled[1] = w.filled[2] = true;
    w.mins[0][1] = -0.2f;
    w.mins[1][2] = -0.6f;
    w.maxs[0][2] = 0.7f;
    w.maxs[1][3] = 0.9f; // not filled: ignored
    w.rms[0][1] = 0.3f;
    w.rms[1][2] = 0.4f;
    w.bands[1] = {0.3f, 0, 0.8f};
    w.bands[2] = {0.4f, 0, 0};

    EXPECT_FALSE(w.rangeColumn(2, 2, 1)) << "empty range";
    EXPECT_FALSE(w.rangeColumn(3, 100, 1)) << "nothing filled";

    const auto column = w.rangeColumn(0, 4, 1);
    ASSERT_TRUE(column);
    EXPECT_FLOAT_EQ(column->min, -0.6f);
    EXPECT_FLOAT_EQ(column->max, 0.7f);
    // Four channel-columns: √((0.3² + 0.4²) / 4) = 0.25.
    EXPECT_FLOAT_EQ(column->rms, 0.25f);
    // Bands are shared by the channels, so their squares are averaged over the two filled columns,
    // not over four channel-columns.
    EXPECT_FLOAT_EQ(column->bands.low, std::sqrt((0.09f + 0.16f) / 2));

    // A gain of 2 takes 0.7 to 1.4, -0.6 to -1.2 and the high band from √(0.64 / 2) ≈ 0.57 to
    // 1.13; all three are cut to full scale.
    const auto loud = w.rangeColumn(0, 4, 2);
    ASSERT_TRUE(loud);
    EXPECT_EQ(loud->max, 1.0f);
    EXPECT_EQ(loud->min, -1.0f);
    EXPECT_EQ(loud->bands.high, 1.0f);
}

TEST(Waveform, levelPercentilePicksFromTheSortedShapedTotals)
{
    Waveform w(1);
    EXPECT_EQ(w.levelPercentile(1, 0.98), 0.0f);

    w.filled[7] = true;
    w.bands[7] = {0.5f, 0.25f, 0};
    // Each band is raised to 0.7 before the sum. With one filled column there is one total, so any
    // fraction picks it.
    const float only = std::pow(0.5f, 0.7f) + std::pow(0.25f, 0.7f);
    EXPECT_FLOAT_EQ(w.levelPercentile(1, 0.0), only);
    EXPECT_FLOAT_EQ(w.levelPercentile(1, 1.0), only);

    // Column 7 is overwritten as well, which leaves exactly 100 filled columns with rising totals.
    for (int i = 0; i < 100; ++i) {
        w.filled[size_t(i)] = true;
        w.bands[size_t(i)] = {float(i + 1) / 100, 0, 0};
    }
    // 100 totals: index ⌊0.98 × 99⌋ = 97, the 98th smallest.
    EXPECT_FLOAT_EQ(w.levelPercentile(1, 0.98), std::pow(0.98f, 0.7f));
    // The gain applies before the power: (2 × 0.01)^0.7.
    EXPECT_FLOAT_EQ(w.levelPercentile(2, 0.0), std::pow(0.02f, 0.7f));
    EXPECT_FLOAT_EQ(w.levelPercentile(1, -3), std::pow(0.01f, 0.7f)) << "a fraction below 0 takes the smallest";
    EXPECT_FLOAT_EQ(w.levelPercentile(1, 7), 1.0f);
}

TEST(Waveform, smoothingAveragesPresentNeighboursOnly)
{
    using Bars = std::vector<std::optional<BarLevels>>;
    const Bars bars{BarLevels{-1, 1, 0.3f}, std::nullopt, BarLevels{-0.5f, 0.5f, 0.6f}, BarLevels{0, 0, 0}};
    EXPECT_EQ(smoothedColumns(bars, 0), bars);
    EXPECT_EQ(smoothedColumns(Bars{}, 2), Bars{});

    const Bars smooth = smoothedColumns(bars, 1);
    ASSERT_EQ(smooth.size(), 4u);
    EXPECT_EQ(smooth[0], (BarLevels{-1, 1, 0.3f})) << "its only present neighbour is absent";
    EXPECT_FALSE(smooth[1]);
    // The mean of bars 2 and 3 only: (-0.5 + 0) / 2 = -0.25. The absent bar 1 is not counted in
    // the divisor and stays absent itself.
    EXPECT_EQ(smooth[2], (BarLevels{-0.25f, 0.25f, 0.3f}));
    EXPECT_EQ(smooth[3], (BarLevels{-0.25f, 0.25f, 0.3f}));
}

TEST(Waveform, smoothingBandsAveragesEachBandWithinTheRadius)
{
    using Bands = std::vector<std::optional<BandLevels>>;
    // Values chosen to divide exactly by 2 and 3, so the results can be compared without
    // tolerance.
    const Bands bands{BandLevels{0.75f, 0, 0}, BandLevels{0, 1.5f, 0}, std::nullopt, BandLevels{0, 0, 2.25f}};
    const Bands smooth = smoothedColumns(bands, 2);
    ASSERT_EQ(smooth.size(), 4u);
    // Column 0 sees 0, 1 (2 is absent); column 1 sees 0, 1, 3; column 3 sees 1 and itself.
    EXPECT_EQ(smooth[0], (BandLevels{0.375f, 0.75f, 0}));
    EXPECT_EQ(smooth[1], (BandLevels{0.25f, 0.5f, 0.75f}));
    EXPECT_FALSE(smooth[2]);
    EXPECT_EQ(smooth[3], (BandLevels{0, 0.75f, 1.125f}));
}

TEST(BandLevels, stackingOrdersTheLayers)
{
    // The first number divides the heights; 0 or NaN gives no layers at all.
    EXPECT_TRUE(BandLevels::stacked(true, 0, 1, 1, 1).empty());
    EXPECT_TRUE(BandLevels::stacked(false, std::nanf(""), 1, 1, 1).empty());

    using Band = BandLevels::Band;
    // Heights are running sums divided by 4: low 1/4, with mid 2/4, with high 3/4. The tallest
    // comes first, so layers drawn after it stay visible.
    const auto base = BandLevels::stacked(true, 4, 1, 1, 1);
    ASSERT_EQ(base.size(), 3u);
    EXPECT_EQ(base[0], std::pair(0.75f, Band::high));
    EXPECT_EQ(base[1], std::pair(0.5f, Band::mid));
    EXPECT_EQ(base[2], std::pair(0.25f, Band::low));

    // Here low is outermost and holds the whole sum, 1 + 0.5^0.7 ≈ 1.62. Mid adds nothing to high,
    // yet keeps a layer of its own.
    const auto mirrored = BandLevels::stacked(false, 1, 1, 0, 0.5f);
    ASSERT_EQ(mirrored.size(), 3u);
    EXPECT_EQ(mirrored[0], std::pair(1.0f, Band::low)) << "capped at 1";
    EXPECT_EQ(mirrored[1].second, Band::mid);
    EXPECT_FLOAT_EQ(mirrored[1].first, std::pow(0.5f, 0.7f));
    EXPECT_EQ(mirrored[2].second, Band::high);
}

TEST(BandLevels, shapedTotalIgnoresSilentBands)
{
    // A negative band counts as 0; a fractional power of it would make the total NaN.
    EXPECT_FLOAT_EQ((BandLevels{1, -0.5f, 0}).shapedTotal(), 1.0f);
    // Scaling does not cap: 2 becomes 4.
    EXPECT_EQ((BandLevels{0.5f, 1, 2}).scaled(2), (BandLevels{1, 2, 4}));
}

TEST(Waveform, equalityComparesEveryField)
{
    Waveform a(1);
    Waveform b(1);
    EXPECT_EQ(a, b);
    b.loudness = -9;
    EXPECT_NE(a, b);
    a.loudness = -9;
    // The loudness is equal again by now, so the NaN alone makes the two differ.
    a.rms[0][4] = std::nanf("");
    b.rms[0][4] = std::nanf("");
    EXPECT_NE(a, b) << "a NaN is unequal to itself";
}
