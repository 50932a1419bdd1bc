/*
 * Synthetic tones, clicks and noise go into MusicMeter in blocks, and the tests compare its onset
 * envelope, chroma sums and finished facts with hand-worked values or with a second meter. Input
 * is first reduced to a working rate near 11 kHz; an envelope frame spans 512 working samples and
 * advances by 128, while a chroma frame needs 16,384. Several comparisons are exact, so block
 * size, a repeated channel or damaged samples must not shift a result even by rounding. All
 * feeding and merging comes before finish().
 */
#include "core/MusicMeter.h"

#include "tests/core/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace moravel;
using test::Samples;

namespace {

using Range = MusicMeter::BinRange;

// The first channel sets the frame count, so there must be at least one channel and all must be
// equally long. block must be above zero or the loop would not advance. The last call is cut to
// what is left: 132,300 frames in blocks of 65,536 go in as 65,536, 65,536 and 1,228.
void feed(MusicMeter &meter, const std::vector<Samples> &channels, qsizetype block)
{
    const qsizetype frames = qsizetype(channels.front().size());
    for (qsizetype at = 0; at < frames; at += block)
        meter.process(std::min(block, frames - at), int(channels.size()),
                      [&](int ch) { return channels[size_t(ch)].data() + at; });
}

// A chord of sines over three octaves, each note at its frequencies × 1, 2 and 4.
Samples chord(std::initializer_list<double> frequencies, double rate, double seconds)
{
    Samples out = test::silence(long(rate * seconds));
    // The highest note used in these tests, 392 Hz, reaches 1,568 Hz two octaves up, still under
    // the roughly 1,708 Hz where the chroma bins end at a working rate of 11,025 Hz.
    for (double f : frequencies)
        for (double octave : {1.0, 2.0, 4.0})
            test::addInto(out, test::sine(f * octave, rate, long(out.size()), 0.1 / octave));
    return out;
}

TEST(MusicMeter, worksAtAboutElevenKilohertz)
{
    struct Row {
        double sampleRate;
        int decimation;
        double rate;
    };
    // The expected decimation is the ratio to 11,025 Hz rounded to the nearest whole number, but
    // at least 1: 96,000 gives 8.7, so 9; 16,000 gives 1.45, so 1; 8,000 gives 0.73, still 1.
    const Row rows[] = {{44100, 4, 11025}, {22050, 2, 11025}, {48000, 4, 12000}, {96000, 9, 96000.0 / 9},
                        {16000, 1, 16000}, {8000, 1, 8000}, {11025, 1, 11025}};
    for (const Row &row : rows) {
        const MusicMeter meter(row.sampleRate);
        EXPECT_EQ(meter.decimation(), row.decimation) << row.sampleRate;
        EXPECT_DOUBLE_EQ(meter.rate(), row.rate) << row.sampleRate;
    }
}

TEST(MusicMeter, onsetBandsStayWithinTheSpectrum)
{
    using Bands = std::array<Range, 7>;
    // A range includes its first bin and excludes its end, and each band starts where the one
    // before it ends. The end is held to 256 at most, so a band lying wholly above the spectrum
    // shrinks to the empty range {256, 256}.
    EXPECT_EQ(MusicMeter::bandRanges(11025),
              (Bands{Range{1, 5}, {5, 11}, {11, 23}, {23, 46}, {46, 92}, {92, 185}, {185, 255}}));
    EXPECT_EQ(MusicMeter::bandRanges(12000),
              (Bands{Range{1, 5}, {5, 10}, {10, 21}, {21, 42}, {42, 85}, {85, 170}, {170, 234}}));
    // At 8 kHz the seventh band would start at bin 256, past the last; at 4 kHz the sixth too.
    EXPECT_EQ(MusicMeter::bandRanges(8000),
              (Bands{Range{1, 7}, {7, 16}, {16, 32}, {32, 64}, {64, 128}, {128, 256}, {256, 256}}));
    EXPECT_EQ(MusicMeter::bandRanges(4000),
              (Bands{Range{3, 15}, {15, 32}, {32, 64}, {64, 128}, {128, 256}, {256, 256}, {256, 256}}));
    for (double rate : {1000.0, 2000.0, 6000.0, 8000.0}) {
        for (const Range r : MusicMeter::bandRanges(rate)) {
            EXPECT_LE(r.end, 256) << rate;
            EXPECT_LE(r.first, r.end) << rate;
        }
    }
}

TEST(MusicMeter, chromaBinsCoverFiveOctavesFrom53Hz)
{
    const MusicMeter at44(44100), at48(48000);
    // A chroma bin is 11,025 / 16,384 = 0.673 Hz wide here, so bin 79 lies at 53.2 Hz. At 12,000
    // Hz the bins are wider, and bin 72 is already at 52.7 Hz.
    EXPECT_EQ(at44.firstKeyBin(), 79);
    EXPECT_EQ(at44.chromaBins().size(), 2461u); // bins 79 … 2539
    EXPECT_EQ(at48.firstKeyBin(), 72);
    EXPECT_EQ(at48.chromaBins().size(), 2333u - 72 + 1);
    // An entry is 36 × octave band + step within the octave, three steps to a semitone. Five bands
    // make 180 possible values, 0 to 179.
    for (int index : at44.chromaBins()) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 180);
    }
    // Bin 654 at 11,025 Hz is 440.1 Hz: A in octave band 3 (427 … 854 Hz).
    EXPECT_EQ(at44.chromaBins()[654 - 79], 36 * 3 + 0);
    // Bin 389 is 261.8 Hz: C (step 9) in octave band 2.
    EXPECT_EQ(at44.chromaBins()[389 - 79], 36 * 2 + 9);
}

TEST(MusicMeter, decimatesEachBufferOnItsOwn)
{
    MusicMeter meter(96000);
    const Samples x = test::noise(65536);
    // Eight frames are fewer than the decimation of 9 and yield nothing. They are not carried over
    // either: with them the next call would hold 65,544 frames and give 7,282 working samples
    // instead of 7,281.
    meter.process(8, 1, [&](int) { return x.data(); });
    EXPECT_EQ(meter.pendingCount(), 0);
    // 65,536 frames at a decimation of 9: 7,281 working samples, the last 7 frames dropped.
    meter.process(65536, 1, [&](int) { return x.data(); });
    EXPECT_EQ(meter.pendingCount(), 7281);
    // (7,281 − 512) / 128 is 52 in whole numbers, plus the first frame makes 53.
    EXPECT_EQ(meter.envelope().size(), size_t((7281 - 512) / 128 + 1));
    EXPECT_EQ(meter.envelope().front(), 0.0f);
}

TEST(MusicMeter, monoAndStereoOfTheSameSignalMeasureAlike)
{
    const Samples x = chord({261.63, 329.63, 392.0}, 44100, 3);
    MusicMeter mono(44100), stereo(44100);
    feed(mono, {x}, 65536);
    feed(stereo, {x, x}, 65536);
    // Compared without a tolerance: a second, identical channel must leave every envelope value
    // and chroma sum as it was.
    EXPECT_EQ(mono.envelope(), stereo.envelope());
    EXPECT_EQ(mono.chroma(), stereo.chroma());
}

TEST(MusicMeter, smallBuffersGiveTheSameResultAsOneBlock)
{
    Samples x = chord({220.0, 261.63, 329.63}, 44100, 3);
    test::addInto(x, test::clicks(120, 44100, 3));
    MusicMeter whole(44100);
    feed(whole, {x}, qsizetype(x.size()));
    ASSERT_EQ(whole.envelope().size(), 255u); // 33,075 working samples
    // Chunks of whole working samples (multiples of the decimation of 4).
    for (qsizetype block : {4, 1000, 4096, 65536}) {
        MusicMeter chunked(44100);
        feed(chunked, {x}, block);
        EXPECT_EQ(chunked.envelope(), whole.envelope()) << block;
        EXPECT_EQ(chunked.chroma(), whole.chroma()) << block;
        // The limit is one chroma frame plus the largest block after decimation, 16,384 + 16,384 =
        // 32,768. That is below the 33,075 working samples fed, so a meter that held on to
        // everything would fail.
        EXPECT_LT(chunked.pendingCount(), 16384 + 65536 / 4) << block;
    }
}

TEST(MusicMeter, mergeJoinsStretchesInOrder)
{
    const Samples x = chord({261.63, 329.63, 392.0}, 11025, 4);
    // Each half has 22,050 samples, enough for a chroma frame of its own, so both meters bring
    // chroma to the merge.
    test::Samples first(x.begin(), x.begin() + 22050), second(x.begin() + 22050, x.end());
    MusicMeter a(11025), b(11025);
    feed(a, {first}, 4096);
    feed(b, {second}, 4096);
    const auto envelopeA = a.envelope();
    const auto chromaA = a.chroma();
    a.merge(b);
    ASSERT_EQ(a.envelope().size(), envelopeA.size() + b.envelope().size());
    EXPECT_EQ(a.envelope()[0], 0.0f);
    // The joined stretch keeps its own leading zero: no onset is measured across the seam.
    EXPECT_EQ(a.envelope()[envelopeA.size()], 0.0f);
    EXPECT_EQ(a.envelope().back(), b.envelope().back());
    for (size_t i = 0; i < 180; ++i)
        EXPECT_DOUBLE_EQ(a.chroma()[i], chromaA[i] + b.chroma()[i]);
}

TEST(MusicMeter, aMeterNeverFedFindsNothing)
{
    const MusicFacts facts = MusicMeter(44100).finish();
    EXPECT_FALSE(facts.bpm);
    EXPECT_FALSE(facts.key);
    EXPECT_EQ(facts.bpmConfidence, 0);
    EXPECT_EQ(facts.keyConfidence, 0);
    EXPECT_EQ(facts.pitchClasses, std::vector<double>(60, 0.0));

    // Under 16,384 working samples there is no chroma frame.
    MusicMeter brief(11025);
    feed(brief, {chord({261.63}, 11025, 1.4)}, 65536);
    EXPECT_FALSE(brief.finish().key);
}

TEST(MusicMeter, hearsTheKeyOfAChord)
{
    struct Row {
        std::initializer_list<double> notes;
        const char *key;
    };
    // Each braced note list is bound while rows is initialised as an aggregate, so its numbers
    // live as long as rows does.
    const Row rows[] = {
        {{130.81, 164.81, 196.0}, "8B"},  // C major
        {{110.0, 130.81, 164.81}, "8A"},  // A minor
        {{146.83, 185.0, 220.0}, "10B"},  // D major
    };
    for (const Row &row : rows) {
        MusicMeter meter(44100);
        feed(meter, {chord(row.notes, 44100, 4)}, 65536);
        const MusicFacts facts = meter.finish();
        ASSERT_TRUE(facts.key) << row.key;
        EXPECT_EQ(facts.key->description(), row.key);
        EXPECT_GT(facts.keyConfidence, 0.5) << row.key;
        EXPECT_EQ(facts.pitchClasses.size(), 60u);
    }
}

TEST(MusicMeter, nonFiniteSamplesCountAsSilence)
{
    Samples clean = chord({261.63, 329.63, 392.0}, 11025, 3);
    Samples damaged = clean;
    // The odd step flips the parity of i each time, so the damage alternates: index 1,000 becomes
    // minus infinity, 4,001 becomes NaN, and so on. The clean copy gets zeros at the same places.
    for (size_t i = 1000; i < clean.size(); i += 3001) {
        clean[i] = 0;
        damaged[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
    }
    MusicMeter a(11025), b(11025);
    feed(a, {clean}, 4096);
    feed(b, {damaged}, 4096);
    EXPECT_EQ(a.envelope(), b.envelope());
    EXPECT_EQ(a.chroma(), b.chroma());
}

TEST(MusicMeter, measuresAtLowRatesWithoutReachingPastTheSpectrum)
{
    for (double rate : {8000.0, 4000.0}) {
        MusicMeter meter(rate);
        Samples x = test::clicks(120, rate, 3);
        test::addInto(x, test::sine(300, rate, long(x.size()), 0.2));
        feed(meter, {x}, 4096);
        ASSERT_FALSE(meter.envelope().empty()) << rate;
        for (float v : meter.envelope())
            EXPECT_TRUE(std::isfinite(v)) << rate;
    }
    // Unusable rates measure nothing.
    for (double rate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN()}) {
        MusicMeter meter(rate);
        const Samples x = test::noise(20000);
        meter.process(20000, 1, [&](int) { return x.data(); });
        EXPECT_TRUE(meter.envelope().empty()) << rate;
        EXPECT_FALSE(meter.finish().bpm) << rate;
    }
}

} // namespace
