/*
 * Checks the splitter that divides a signal into low, mid and high: its filter coefficients, the
 * limit on its corner frequencies, the separation of tones and the mixing of channels. Some tests
 * read single filter sections; the others push samples through split, which takes its channels
 * from an array of pointers or from a callable. A splitter carries its filter state from one call
 * to the next, so every comparison starts with fresh splitters.
 */
#include "core/dsp/BandSplitter.h"

#include "core/dsp/Dsp.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace moravel;
using test::Samples;

namespace {

// The order is b0, b1, b2, a1, a2, with a0 scaled to 1. The expected values have nine decimals, so
// their own rounding stays within the tolerance.
void expectSection(const Dsp::BiquadSection &actual, const Dsp::BiquadSection &expected, const char *what)
{
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " coefficient " << i;
}

TEST(BandSplitter, butterworthSectionsMatchTheWorkedValues)
{
    expectSection(BandSplitter::lowPassSection(200, 44100),
                  {0.000198971, 0.000397943, 0.000198971, -1.959707034, 0.960502919}, "44.1 kHz low-pass 200 Hz");
    expectSection(BandSplitter::highPassSection(2000, 44100),
                  {0.817365347, -1.634730694, 0.817365347, -1.601092394, 0.668368995}, "44.1 kHz high-pass 2 kHz");
    expectSection(BandSplitter::highPassSection(200, 48000),
                  {0.981658268, -1.963316537, 0.981658268, -1.962980089, 0.963652984}, "48 kHz high-pass 200 Hz");
    expectSection(BandSplitter::lowPassSection(2000, 48000),
                  {0.014401440, 0.028802881, 0.014401440, -1.632993162, 0.690598923}, "48 kHz low-pass 2 kHz");
}

TEST(BandSplitter, cornersStayBelowFortyFivePercentOfTheRate)
{
    // 45 percent of 4000 is 1800, so a corner of 2000 gives the section for 1800, while 200 lies
    // below the limit and stays. At a rate of 400 the limit is 180.
    EXPECT_EQ(BandSplitter::lowPassSection(2000, 4000), BandSplitter::lowPassSection(1800, 4000));
    EXPECT_EQ(BandSplitter::highPassSection(2000, 4000), BandSplitter::highPassSection(1800, 4000));
    EXPECT_NE(BandSplitter::lowPassSection(200, 4000), BandSplitter::lowPassSection(180, 4000));
    EXPECT_EQ(BandSplitter::highPassSection(200, 400), BandSplitter::highPassSection(180, 400));
}

// Skips the samples before from, where the filters still settle. The index must be below the size,
// because the sum is divided by the difference.
double rms(const Samples &x, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(x.size() - from));
}

TEST(BandSplitter, sendsEachToneToItsBand)
{
    const double rate = 44100;
    struct Row {
        double frequency;
        int band; // 0 low, 1 mid, 2 high
    };
    // 630 Hz lies near the geometric middle of 200 and 2000 Hz, so it is about equally far from
    // both corners used above.
    for (const Row row : {Row{60, 0}, Row{630, 1}, Row{8000, 2}}) {
        BandSplitter splitter(rate);
        const Samples tone = test::sine(row.frequency, rate, 22050, 0.5);
        Samples bands[3] = {Samples(tone.size()), Samples(tone.size()), Samples(tone.size())};
        splitter.split(qsizetype(tone.size()), 1, [&](int) { return tone.data(); }, bands[0].data(), bands[1].data(),
                       bands[2].data());
        for (int b = 0; b < 3; ++b) {
            // Divided by the tone's own level, 0.5 / √2 ≈ 0.354, so that 1 means it passed whole.
            // The first 4410 samples, a tenth of a second, are left out.
            const double level = rms(bands[b], 4410) / (0.5 / std::sqrt(2.0));
            if (b == row.band)
                EXPECT_GT(level, 0.8) << row.frequency << " Hz in band " << b;
            else
                EXPECT_LT(level, 0.15) << row.frequency << " Hz in band " << b;
        }
    }
}

TEST(BandSplitter, twoBlocksGiveTheSameBandsAsOne)
{
    const double rate = 48000;
    const Samples left = test::noise(10000, 0.5, 1), right = test::noise(10000, 0.5, 2);
    const float *runs[] = {left.data(), right.data()};

    BandSplitter one(rate);
    Samples low(10000), mid(10000), high(10000);
    one.split(10000, 2, runs, low.data(), mid.data(), high.data());

    BandSplitter two(rate);
    Samples low2(10000), mid2(10000), high2(10000);
    two.split(3333, 2, runs, low2.data(), mid2.data(), high2.data());
    const float *rest[] = {left.data() + 3333, right.data() + 3333};
    // Goes on from the state that the first call left; a splitter that started afresh here would
    // differ after the cut.
    two.split(10000 - 3333, 2, rest, low2.data() + 3333, mid2.data() + 3333, high2.data() + 3333);

    // Compared without a tolerance: the block size may not change even the rounding.
    EXPECT_EQ(low, low2);
    EXPECT_EQ(mid, mid2);
    EXPECT_EQ(high, high2);
}

TEST(BandSplitter, splitsTheAverageOfTheChannels)
{
    const Samples x = test::noise(4096);
    BandSplitter mono(44100), stereo(44100);
    Samples a[3] = {Samples(4096), Samples(4096), Samples(4096)}, b[3] = {Samples(4096), Samples(4096), Samples(4096)};
    mono.split(4096, 1, [&](int) { return x.data(); }, a[0].data(), a[1].data(), a[2].data());
    // Both channels are the same samples, and their average gives x back without rounding, so
    // exact equality with the mono split is fair.
    stereo.split(4096, 2, [&](int) { return x.data(); }, b[0].data(), b[1].data(), b[2].data());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a[k], b[k]);

    // No channels: the mix is silence, and silent filters give silence.
    BandSplitter none(44100);
    // The buffers still hold the noise bands from above, so split has to write the zeros even when
    // there is no channel to read.
    none.split(4096, 0, static_cast<const float *const *>(nullptr), a[0].data(), a[1].data(), a[2].data());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(a[k], Samples(4096, 0.0f));
    // After a call, mono holds the mix of that block, one value per sample.
    EXPECT_EQ(Samples(none.mono.begin(), none.mono.end()), Samples(4096, 0.0f));
}

} // namespace
