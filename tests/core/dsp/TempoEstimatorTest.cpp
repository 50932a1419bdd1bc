#include "core/dsp/TempoEstimator.h"

#include "core/dsp/MusicMeter.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace moravel;

namespace {

std::vector<float> envelopeOf(const test::Samples &audio, double rate)
{
    MusicMeter meter(rate);
    for (size_t at = 0; at < audio.size(); at += 65536) {
        const qsizetype n = qsizetype(std::min<size_t>(65536, audio.size() - at));
        meter.process(n, 1, [&](int) { return audio.data() + at; });
    }
    return meter.envelope();
}

TEST(TempoEstimator, findsTheTempoOfClickTracks)
{
    struct Row {
        double rate;
        double bpm;
    };
    for (const Row row : {Row{11025, 96}, Row{11025, 110}, Row{11025, 128}, Row{11025, 140}, Row{11025, 172},
                          Row{44100, 128}}) {
        SCOPED_TRACE(testing::Message() << row.bpm << " BPM at " << row.rate << " Hz");
        MusicMeter meter(row.rate);
        const auto envelope = envelopeOf(test::clicks(row.bpm, row.rate, 40), row.rate);
        const auto tempo = TempoEstimator::estimate(envelope, meter.rate() / 128);
        ASSERT_TRUE(tempo);
        EXPECT_NEAR(tempo->bpm, row.bpm, 0.05);
        EXPECT_GT(tempo->confidence, 0.25);
        EXPECT_LE(tempo->confidence, 1.0);
        // Exactly 128 clicks a minute snap to the whole value.
        if (row.bpm == 128) {
            EXPECT_EQ(tempo->bpm, 128);
        }
    }
}

TEST(TempoEstimator, needsAtLeast1024ValuesThatAreNotFlat)
{
    EXPECT_FALSE(TempoEstimator::estimate(std::vector<float>(1023, 1.0f), 86.1328125));
    EXPECT_FALSE(TempoEstimator::autocorrelation(std::vector<float>(1023, 1.0f)));
    EXPECT_FALSE(TempoEstimator::estimate(std::vector<float>(5000, 0.0f), 86.1328125));
    EXPECT_FALSE(TempoEstimator::estimate(std::vector<float>(5000, 0.3f), 86.1328125));
}

TEST(TempoEstimator, autocorrelationIsOneAtLagZeroAndPeaksAtThePeriod)
{
    // A pulse every 40 frames: 1500 values make one frame of their own length.
    std::vector<float> envelope(1500, 0.0f);
    for (size_t i = 0; i < envelope.size(); i += 40)
        envelope[i] = 1;
    const auto acf = TempoEstimator::autocorrelation(envelope);
    ASSERT_TRUE(acf);
    ASSERT_EQ(acf->size(), 2048u);
    EXPECT_NEAR((*acf)[0], 1.0, 1e-5);
    EXPECT_GT((*acf)[40], 0.9);
    EXPECT_GT((*acf)[80], (*acf)[60]);
    // Past the end of the one frame nothing overlaps.
    EXPECT_NEAR((*acf)[1600], 0.0, 1e-5);
}

TEST(TempoEstimator, scoreAveragesTheMultiplesOfTheBeat)
{
    // With acf[τ] = τ, the k-th multiple of a lag of 43.5 frames scores k × 43.5.
    std::vector<double> acf(2048);
    for (size_t i = 0; i < acf.size(); ++i)
        acf[i] = double(i);
    // 86.1328125 frames per second: 118.8 BPM is a lag of 43.5; all 32 multiples fit.
    const double rate = 86.1328125;
    const double bpm = rate * 60 / 43.5;
    EXPECT_NEAR(TempoEstimator::score(acf, bpm, rate), 43.5 * 16.5, 1e-9);
    // 60 BPM: a lag of 86.13, 23 multiples below 2046.
    EXPECT_NEAR(TempoEstimator::score(acf, 60, rate), rate * 12, 1e-9);
    EXPECT_EQ(TempoEstimator::score(acf, 120, 0), 0);
}

TEST(TempoEstimator, resultsStayWithinTheGrid)
{
    // Clicks far slower and far faster than the grid still land inside it.
    const double rate = 11025;
    for (double bpm : {40.0, 260.0}) {
        const auto tempo = TempoEstimator::estimate(envelopeOf(test::clicks(bpm, rate, 30), rate), rate / 128);
        ASSERT_TRUE(tempo) << bpm;
        EXPECT_GE(tempo->bpm, 59.75) << bpm;
        EXPECT_LE(tempo->bpm, 200.25) << bpm;
    }
}

} // namespace
