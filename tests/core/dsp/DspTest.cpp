/*
 * Checks the signal-processing building blocks: the real FFT and its window, cascades of biquad
 * filters, and the loops that sum, mix and decimate samples. Where a result can be worked out by
 * hand it is written down; elsewhere a plain computation, such as one long block or a simple sum
 * in order, is the reference that the faster way has to match. Filters carry state from one run to
 * the next, so each comparison builds fresh ones and feeds them the same samples in the same
 * order.
 */
#include "core/dsp/Dsp.h"

#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

using namespace moravel;

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A Hann-windowed full-scale sine centred on bin k has |X_k| = N/4, so its power 4·|X_k|²
// is N²/4: 2^22 for 4096 points.
TEST(RealFft, fullScaleSineOnABinHasThePowerTheMetersAssume)
{
    for (int size : {512, 4096, 16384}) {
        SCOPED_TRACE(size);
        // A sixteenth of the size is a whole number and keeps the bins up to bin + 3 far from both
        // ends; for 512 points it is bin 32 of 256.
        const int bin = size / 16;
        Dsp::RealFft fft(size);
        const auto &w = Dsp::hannWindow(size);
        // With the size given as the sample rate, the frequency equals the number of cycles in the
        // block, so the tone falls exactly on the bin.
        const auto x = test::sine(bin, size, size);
        for (int n = 0; n < size; ++n)
            fft.data()[n] = x[size_t(n)] * w[size_t(n)];
        // There is room for bins 0 to size / 2 − 1, so the bin at half the sample rate has no
        // place here.
        std::vector<float> powers(size_t(size / 2));
        fft.powers(powers.data());
        const double expected = double(size) * size / 4;
        EXPECT_NEAR(powers[size_t(bin)], expected, expected * 1e-4);
        // The Hann window spreads it over the two neighbours at a quarter each and no further.
        EXPECT_NEAR(powers[size_t(bin + 1)], expected / 4, expected * 1e-4);
        EXPECT_LT(powers[size_t(bin + 3)], expected * 1e-8);
        // An exact comparison: bin 0 must read as zero, without any rounding residue.
        EXPECT_EQ(powers[0], 0.0f);
    }
}

TEST(RealFft, inverseOfForwardIsTheSignalTimesTheSize)
{
    Dsp::RealFft fft(512);
    const auto x = test::noise(512);
    std::copy(x.begin(), x.end(), fft.data());
    // Both directions work in the buffer behind data(), and neither divides by the size. The round
    // trip therefore multiplies by 512, and a caller who wants the signal back has to divide.
    fft.forward();
    fft.inverse();
    for (int n = 0; n < 512; ++n)
        EXPECT_NEAR(fft.data()[n], 512 * x[size_t(n)], 1e-3);
}

TEST(RealFft, refusesSizesThatAreNotPowersOfTwo)
{
    // 1000 is 8 · 125. Zero needs its own refusal, since a bit test such as n & (n − 1) gives zero
    // for it just as for a power of two.
    EXPECT_THROW(Dsp::RealFft(1000), std::invalid_argument);
    EXPECT_THROW(Dsp::RealFft(0), std::invalid_argument);
}

TEST(HannWindow, isPeriodicWithPeakOne)
{
    const auto &w = Dsp::hannWindow(4096);
    ASSERT_EQ(w.size(), 4096u);
    // The window is 0.5 · (1 − cos(2πn / 4096)), so a quarter of the way in it is 0.5 and the peak
    // falls exactly on sample 2048. A symmetric window would end on a zero at 4095, and w[1] would
    // not equal w[4095].
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_FLOAT_EQ(w[1024], 0.5f);
    EXPECT_FLOAT_EQ(w[2048], 1.0f);
    EXPECT_FLOAT_EQ(w[1], w[4095]);
    // The same address shows that a second call returns the stored window and does not build
    // another.
    EXPECT_EQ(&w, &Dsp::hannWindow(4096));
}

TEST(Biquad, followsTheDifferenceEquationSigns)
{
    // y[n] = x[n] + 0.5·y[n−1] − 0.25·y[n−2] (a1 = −0.5, a2 = 0.25): exact in binary.
    Dsp::BiquadFilter filter({{1, 0, 0, -0.5, 0.25}});
    std::vector<float> x{1, 0, 0, 0, 0}, y(5);
    // After the impulse the output is 0.5 · 1 = 0.5, then 0.5 · 0.5 − 0.25 · 1 = 0, then 0 − 0.25
    // · 0.5 = −0.125, then 0.5 · −0.125 − 0 = −0.0625. A wrong sign on a1 already shows in the
    // second value, one on a2 in the third.
    filter.run(x.data(), y.data(), 5);
    EXPECT_EQ(y, (std::vector<float>{1, 0.5f, 0, -0.125f, -0.0625f}));

    // y[n] = 2·x[n] − x[n−1] + 3·x[n−2].
    Dsp::BiquadFilter fir({{2, -1, 3, 0, 0}});
    fir.run(x.data(), y.data(), 5);
    EXPECT_EQ(y, (std::vector<float>{2, -1, 3, 0, 0}));
}

TEST(Biquad, aLongCascadeEqualsItsSectionsOneAfterAnother)
{
    const std::vector<Dsp::BiquadSection> sections{
        {0.2, 0.4, 0.2, -0.6, 0.2}, {0.9, -1.8, 0.9, -1.7, 0.75}, {0.5, 0.1, 0.3, 0.1, 0.05},
        {1.1, -0.2, 0.1, -0.3, 0.1}, {0.3, 0.3, 0.3, 0.2, 0.1}, {0.7, -0.7, 0.2, -0.9, 0.4}};
    const auto x = test::noise(3000);

    Dsp::BiquadFilter cascade(sections);
    std::vector<float> whole(x.size());
    cascade.run(x.data(), whole.data(), qsizetype(x.size()));

    std::vector<float> chain = x;
    for (const auto &s : sections) {
        Dsp::BiquadFilter single({s});
        // Input and output are the same buffer, so run must have read a sample before it writes
        // its place.
        single.run(chain.data(), chain.data(), qsizetype(chain.size()));
    }
    // The chain stores floats between its sections. Exact equality therefore asks the cascade to
    // round to float at the same points; handing doubles from section to section would change the
    // last bits.
    EXPECT_EQ(whole, chain);
}

TEST(Biquad, blocksOfAnySizeGiveTheSameOutputAsOneBlock)
{
    const std::vector<Dsp::BiquadSection> sections{{0.9, -1.8, 0.9, -1.7, 0.75}, {0.2, 0.4, 0.2, -0.6, 0.2}};
    const auto x = test::noise(5000);
    Dsp::BiquadFilter one(sections);
    std::vector<float> expected(x.size());
    one.run(x.data(), expected.data(), qsizetype(x.size()));

    for (qsizetype block : {1, 7, 64, 1023}) {
        SCOPED_TRACE(block);
        Dsp::BiquadFilter chunked(sections);
        std::vector<float> out(x.size());
        for (qsizetype at = 0; at < qsizetype(x.size()); at += block) {
            // The last block takes what is left: with blocks of 1023 it has 5000 − 4 · 1023 = 908
            // samples.
            const qsizetype n = std::min(block, qsizetype(x.size()) - at);
            chunked.run(x.data() + at, out.data() + at, n);
        }
        EXPECT_EQ(out, expected);
        // Equal output is not enough, since a difference in the state would appear only in a later
        // block.
        EXPECT_EQ(chunked.state(), one.state());
    }
}

TEST(Biquad, cascadesRunTogetherGiveTheValuesOfRunningThemApart)
{
    // Cascades of one and two sections alternate, so even the smallest group mixes lengths; all
    // four together hold six sections.
    const std::vector<std::vector<Dsp::BiquadSection>> shapes{
        {{0.2, 0.4, 0.2, -0.6, 0.2}},
        {{0.9, -1.8, 0.9, -1.7, 0.75}, {0.5, 0.1, 0.3, 0.1, 0.05}},
        {{1.1, -0.2, 0.1, -0.3, 0.1}},
        {{0.3, 0.3, 0.3, 0.2, 0.1}, {0.7, -0.7, 0.2, -0.9, 0.4}},
    };
    const std::vector<test::Samples> inputs{test::noise(3000, 1, 1), test::noise(3000, 1, 2), test::noise(3000, 1, 3),
                                            test::noise(3000, 1, 4)};
    for (size_t count : {2u, 3u, 4u}) {
        for (bool shared : {true, false}) {
            SCOPED_TRACE(testing::Message() << count << (shared ? " filters on one input" : " filters"));
            std::vector<Dsp::BiquadFilter> apart, together;
            std::vector<test::Samples> expected(count, test::Samples(3000)), actual(count, test::Samples(3000));
            for (size_t i = 0; i < count; ++i) {
                apart.emplace_back(shapes[i]);
                together.emplace_back(shapes[i]);
                apart[i].run(inputs[shared ? 0 : i].data(), expected[i].data(), 3000);
            }
            // In two blocks, so that the state is carried between them too.
            for (qsizetype at : {0, 1234}) {
                const qsizetype n = at == 0 ? 1234 : 3000 - 1234;
                // A run points at the place where this block starts, so the list is built again
                // for every block. The filters stay the same and carry the state across.
                std::vector<Dsp::BiquadRun> runs;
                for (size_t i = 0; i < count; ++i)
                    runs.push_back(together[i].runOf(inputs[shared ? 0 : i].data() + at, actual[i].data() + at));
                // One length holds for all runs, so each input and output must have at least n
                // samples left.
                Dsp::runTogether(runs, n);
            }
            for (size_t i = 0; i < count; ++i) {
                EXPECT_EQ(actual[i], expected[i]) << i;
                EXPECT_EQ(together[i].state(), apart[i].state()) << i;
            }
        }
    }
}

// The bits of every value, so that even a zero's sign counts.
std::vector<std::uint32_t> bitsOf(const std::vector<float> &x)
{
    // As floats, a NaN would differ even from itself; as bits, equal patterns compare equal.
    // Copying the bytes reads them without breaking the aliasing rules.
    std::vector<std::uint32_t> bits(x.size());
    // The data pointer of an empty vector may be null, which memcpy does not accept even for zero
    // bytes.
    if (!x.empty())
        std::memcpy(bits.data(), x.data(), x.size() * sizeof(float));
    return bits;
}

// The side-by-side path interleaves the sections of several cascades and lets second sections
// trail the first ones, with a start and an end done one lane at a time: every arrangement of
// lanes, every way a block can end, and the state handed from block to block must give what
// the plain cascade gives, bit for bit.
TEST(Biquad, runningTogetherIsBitIdenticalToThePlainCascadeOverManyBlocks)
{
    // Two K-weighting stages, a shelf and then a high-pass. The poles of the second lie near
    // 0.995, so its state fades slowly and a mistake in handing it over stays audible in the
    // output for many samples.
    const std::vector<Dsp::BiquadSection> kShelf{{1.53512485958697, -2.69169618940638, 1.19839281085285,
                                                  -1.69065929318241, 0.73248077421585},
                                                 {1, -2, 1, -1.99004745483398, 0.99007225036621}};
    const std::vector<Dsp::BiquadSection> low{{0.000198971, 0.000397943, 0.000198971, -1.959707034, 0.960502919}};
    const std::vector<Dsp::BiquadSection> high{{0.817365347, -1.634730694, 0.817365347, -1.601092394, 0.668368995}};
    const std::vector<Dsp::BiquadSection> band{{0.981658268, -1.963316537, 0.981658268, -1.962980089, 0.963652984},
                                               {0.014401440, 0.028802881, 0.014401440, -1.632993162, 0.690598923}};
    const std::vector<Dsp::BiquadSection> three{{0.2, 0.4, 0.2, -0.6, 0.2}, {0.9, -1.8, 0.9, -1.7, 0.75},
                                                {0.5, 0.1, 0.3, 0.1, 0.05}};
    // With sharedInput all cascades read the first input; with inPlace each one reads from the
    // buffer it writes to. No row sets both, as cascades that write in place need buffers of their
    // own.
    struct Row {
        const char *what;
        std::vector<std::vector<Dsp::BiquadSection>> cascades;
        bool sharedInput;
        bool inPlace;
    };
    // The rows differ in how many sections run side by side: the bands with K-weighting make 2 + 2
    // + 1 + 2 + 1 = 8, the row beyond that makes 12, and the last row has a cascade of three
    // sections among shorter ones.
    const Row rows[] = {
        {"one cascade of two sections", {kShelf}, false, true},
        {"stereo K-weighting in place", {kShelf, kShelf}, false, true},
        {"three bands of one input", {low, band, high}, true, false},
        {"four single sections", {low, high, low, high}, false, false},
        {"K-weighting and bands: eight sections", {kShelf, kShelf, low, band, high}, false, false},
        {"four pairs", {kShelf, band, kShelf, band}, false, true},
        {"more than eight sections", {kShelf, band, kShelf, band, kShelf, low, high}, false, false},
        {"a longer cascade among them", {kShelf, three, low}, false, false},
    };
    constexpr long length = 60000;
    // Odd sizes, sizes around the pipeline's start and end, and whole blocks.
    const qsizetype blocks[] = {1, 17, 4099, 3, 15, 16, 12, 263, 65, 20000, 7, 31, 8, 9, 11, 24, 4, 5};

    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const size_t count = row.cascades.size();
        std::vector<test::Samples> inputs;
        for (size_t i = 0; i < count; ++i) {
            // Noise with a loud stretch and a stretch of silence the filters decay into.
            test::Samples x = test::noise(length, 0.5, std::uint32_t(11 + i));
            for (long n = 20000; n < 21000; ++n)
                x[size_t(n)] *= 1.9f;
            // Noise returns after the zeros, so the state also has to be right when the filters
            // start up again from nearly nothing.
            std::fill(x.begin() + 30000, x.begin() + 40000, 0.0f);
            inputs.push_back(std::move(x));
        }
        const auto inputOf = [&](size_t i) -> const test::Samples & { return inputs[row.sharedInput ? 0 : i]; };

        std::vector<test::Samples> expected;
        std::vector<Dsp::BiquadFilter> apart, together;
        for (size_t i = 0; i < count; ++i) {
            apart.emplace_back(row.cascades[i]);
            together.emplace_back(row.cascades[i]);
            expected.emplace_back(length);
            // The reference goes through all 60000 samples in one block, one cascade at a time.
            apart[i].run(inputOf(i).data(), expected[i].data(), length);
        }

        std::vector<test::Samples> actual(count, test::Samples(size_t(length)));
        // In place, the output buffer starts as a copy of the input. Blocks only move forward, so
        // each one finds its samples not yet overwritten.
        if (row.inPlace)
            for (size_t i = 0; i < count; ++i)
                actual[i] = inputOf(i);
        long at = 0;
        for (size_t b = 0; at < length; ++b) {
            // One pass through the list covers 24590 samples, so the sizes come round more than
            // twice, and the last block is cut from 20000 to the 6329 samples that remain.
            const qsizetype n = std::min<qsizetype>(blocks[b % std::size(blocks)], length - at);
            std::vector<Dsp::BiquadRun> runs;
            for (size_t i = 0; i < count; ++i) {
                const float *in = row.inPlace ? actual[i].data() + at : inputOf(i).data() + at;
                runs.push_back(together[i].runOf(in, actual[i].data() + at));
            }
            Dsp::runTogether(runs, n);
            at += long(n);
        }
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(bitsOf(actual[i]), bitsOf(expected[i])) << "cascade " << i;
            // The state is compared by its bits too, because any further block would start from
            // it.
            EXPECT_EQ(bitsOf(together[i].state()), bitsOf(apart[i].state())) << "cascade " << i;
        }
    }
}

TEST(VectorLoops, countNonFiniteSamplesAsSilence)
{
    struct Row {
        std::vector<float> x;
        float sumOfSquares, minimum, maximum;
    };
    // A non-finite sample takes part as 0, also in the extremes: the minimum of NaN, 0.5 and
    // −infinity is 0 and not 0.5. The last row shows that the maximum does not start from zero,
    // and no samples at all give 0 throughout. The row of eleven sums to 1 + 9 + 25 + 49 + 64 + 81
    // + 4 + 1 = 234.
    const Row rows[] = {
        {{}, 0, 0, 0},
        {{0.5f}, 0.25f, 0.5f, 0.5f},
        {{nan, 0.5f, -inf}, 0.25f, 0, 0.5f},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, -1}, 286, -1, 9},
        {{1, nan, 3, inf, 5, -inf, 7, 8, 9, 2, 1}, 234, 0, 9},
        {{-1, -2, -3, -4, -5, -6, -7, -8, -9}, 285, -9, -1},
    };
    for (const Row &row : rows) {
        const auto n = qsizetype(row.x.size());
        EXPECT_FLOAT_EQ(Dsp::sumOfSquares(row.x.data(), n), row.sumOfSquares) << n;
        EXPECT_EQ(Dsp::minimum(row.x.data(), n), row.minimum) << n;
        EXPECT_EQ(Dsp::maximum(row.x.data(), n), row.maximum) << n;
    }

    std::vector<float> x{nan, 1, inf, 2, -inf, 3, nan, 4, 5};
    std::vector<float> out(x.size());
    Dsp::copyFinite(x.data(), out.data(), qsizetype(x.size()));
    EXPECT_EQ(out, (std::vector<float>{0, 1, 0, 2, 0, 3, 0, 4, 5}));
    // Adds to what the copy left in out, so finite values double, and the places of the non-finite
    // ones stay 0.
    Dsp::addFinite(x.data(), out.data(), qsizetype(x.size()));
    EXPECT_EQ(out, (std::vector<float>{0, 2, 0, 4, 0, 6, 0, 8, 10}));
}

TEST(VectorLoops, mixDownAveragesTheChannels)
{
    const std::vector<float> left{1, 2, 3, nan, 5}, right{3, 2, 1, 4, 1};
    const float *runs[] = {left.data(), right.data(), nullptr};
    // Starting from 99 shows that mixDown overwrites its output and does not add to it.
    std::vector<float> out(5, 99.0f);
    // The NaN in the fourth place counts as silence but its channel still counts: (0 + 4) / 2 = 2.
    Dsp::mixDown(runs, 2, 5, out.data());
    EXPECT_EQ(out, (std::vector<float>{2, 2, 2, 2, 3}));
    // A missing run counts as silence but still divides.
    Dsp::mixDown(runs, 3, 5, out.data());
    EXPECT_FLOAT_EQ(out[0], 4.0f / 3);
}

TEST(VectorLoops, decimationAveragesWholeGroupsAndDropsTheRest)
{
    const std::vector<float> x{1, 3, 5, 7, 2, 2, 2, 2, 9, 9};
    std::vector<float> out(x.size());
    // The result is the number of values written. Ten samples make two groups of four, (1 + 3 + 5
    // + 7) / 4 = 4 and 2, and the two nines at the end are dropped.
    EXPECT_EQ(Dsp::decimate(x.data(), qsizetype(x.size()), 4, out.data()), 2);
    EXPECT_FLOAT_EQ(out[0], 4);
    EXPECT_FLOAT_EQ(out[1], 2);
    // Three samples do not fill one group of four, so nothing comes out; a factor of 1 is a plain
    // copy.
    EXPECT_EQ(Dsp::decimate(x.data(), 3, 4, out.data()), 0);
    EXPECT_EQ(Dsp::decimate(x.data(), qsizetype(x.size()), 1, out.data()), 10);
    EXPECT_EQ(out, x);
}

// Decimating by two and four, and mixing two channels on the way, works on several outputs at
// once; every output must still be the plain sum of its taps in order, bit for bit.
TEST(VectorLoops, decimationAndMixingGiveThePlainSumsBitForBit)
{
    test::Samples left = test::noise(1003, 1.0, 5), right = test::noise(1003, 1.0, 6);
    // The mix turns both odd samples into silence, so the decimation gets finite values. At n =
    // 1003 both are met, at 64 and 19 only this NaN, and at 3 neither.
    left[17] = nan;
    right[500] = -inf;
    const auto plain = [](const std::vector<float> &x, int d) {
        std::vector<float> out;
        const float tap = 1.0f / float(d);
        // The condition admits whole groups only: 19 samples by 4 give four values, and 3 samples
        // by 4 give none.
        for (size_t j = 0; (j + 1) * size_t(d) <= x.size(); ++j) {
            // Every sample is multiplied by the tap before it is added. Dividing the finished sum
            // would round differently for factors such as 3 and 9, and the bits would no longer
            // match.
            float sum = x[j * size_t(d)] * tap;
            for (int k = 1; k < d; ++k)
                sum += x[j * size_t(d) + size_t(k)] * tap;
            out.push_back(d == 1 ? x[j] : sum);
        }
        return out;
    };
    for (int d : {1, 2, 3, 4, 9}) {
        for (qsizetype n : {1003, 64, 19, 3}) {
            SCOPED_TRACE(testing::Message() << "d " << d << ", n " << n);
            const float *both[] = {left.data(), right.data()};
            std::vector<float> mono(static_cast<size_t>(n));
            Dsp::mixDown(both, 2, n, mono.data());
            const auto expected = plain(mono, d);

            std::vector<float> out(static_cast<size_t>(n));
            ASSERT_EQ(Dsp::decimate(mono.data(), n, d, out.data()), qsizetype(expected.size()));
            EXPECT_EQ(bitsOf(std::vector<float>(out.begin(), out.begin() + qsizetype(expected.size()))), bitsOf(expected));
            std::vector<float> inPlace = mono;
            // Output j is written at or before the start of its group at j · d, so working in
            // place does not overwrite samples of later groups.
            Dsp::decimate(inPlace.data(), n, d, inPlace.data());
            EXPECT_EQ(bitsOf(std::vector<float>(inPlace.begin(), inPlace.begin() + qsizetype(expected.size()))), bitsOf(expected));
            // Mixing and decimating in one call must give the same bits as mixDown followed by the
            // plain sums.
            ASSERT_EQ(Dsp::mixAndDecimate(both, 2, n, d, out.data()), qsizetype(expected.size()));
            EXPECT_EQ(bitsOf(std::vector<float>(out.begin(), out.begin() + qsizetype(expected.size()))), bitsOf(expected));

            // Other channel counts and a missing channel take the plain way.
            const float *three[] = {left.data(), nullptr, right.data()};
            std::vector<float> mix3(static_cast<size_t>(n));
            // The null channel adds nothing, but the divisor stays three.
            Dsp::mixDown(three, 3, n, mix3.data());
            const auto expected3 = plain(mix3, d);
            ASSERT_EQ(Dsp::mixAndDecimate(three, 3, n, d, out.data()), qsizetype(expected3.size()));
            EXPECT_EQ(bitsOf(std::vector<float>(out.begin(), out.begin() + qsizetype(expected3.size()))), bitsOf(expected3));
        }
    }
}

} // namespace
