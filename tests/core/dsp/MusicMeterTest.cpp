/*
 * Checks how tempo and key material is measured from raw audio, and the facts drawn from it. A
 * MusicMeter mixes its input to one channel, averages groups of frames down to about 11 kHz and
 * runs two series of overlapping transforms over the result: frames of 512 samples give the onset
 * envelope, frames of 16,384 the chroma, and finish() turns these into a MusicFacts. The tests pin
 * the derived constants, then require that buffer sizes, faster paths and merged stretches leave
 * the measurements as they were, apart from rounding in the merged chroma. plainMeasure is the
 * slow reference for the faster paths.
 */
#include "core/dsp/MusicMeter.h"

#include "tests/support/MusicSignals.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace moravel;
using test::Samples;

namespace {

using Range = MusicMeter::BinRange;

// Feeds the channels in runs of block frames, the last one cut to what is left. The block must be
// positive or the loop would not advance, and the channels must be equally long. Results are left
// in the meter, so the caller can read them or feed more.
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
    // Higher octaves are weaker: a note's three sines have amplitudes 0.1, 0.05 and 0.025.
    Samples out = test::silence(long(rate * seconds));
    for (double f : frequencies)
        for (double octave : {1.0, 2.0, 4.0})
            test::addInto(out, test::sine(f * octave, rate, long(out.size()), 0.1 / octave));
    return out;
}

// The decimation is the ratio of the sample rate to 11,025 Hz, rounded to the nearest whole number
// and at least 1. For example 96,000 / 11,025 is 8.7, so 9 frames make one working sample, and
// 8,000 Hz, at 0.73, is left as it is.
TEST(MusicMeter, worksAtAboutElevenKilohertz)
{
    struct Row {
        double sampleRate;
        int decimation;
        double rate;
    };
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
    // Ranges are half-open and each begins where the one before ends. A bin is the working rate /
    // 512 wide, here 21.5 Hz, and an edge is cut down to a whole bin: 1,000 Hz falls at 46.4, so a
    // band starts at bin 46.
    EXPECT_EQ(MusicMeter::bandRanges(11025),
              (Bands{Range{1, 5}, {5, 11}, {11, 23}, {23, 46}, {46, 92}, {92, 185}, {185, 255}}));
    EXPECT_EQ(MusicMeter::bandRanges(12000),
              (Bands{Range{1, 5}, {5, 10}, {10, 21}, {21, 42}, {42, 85}, {85, 170}, {170, 234}}));
    // At 8 kHz the seventh band would start at bin 256, past the last; at 4 kHz the sixth too.
    EXPECT_EQ(MusicMeter::bandRanges(8000),
              (Bands{Range{1, 7}, {7, 16}, {16, 32}, {32, 64}, {64, 128}, {128, 256}, {256, 256}}));
    EXPECT_EQ(MusicMeter::bandRanges(4000),
              (Bands{Range{3, 15}, {15, 32}, {32, 64}, {64, 128}, {128, 256}, {256, 256}, {256, 256}}));
    // A band beyond the spectrum has to come out empty, with first equal to end, rather than
    // reversed or reaching past the 256 bins of a frame.
    for (double rate : {1000.0, 2000.0, 6000.0, 8000.0}) {
        for (const Range r : MusicMeter::bandRanges(rate)) {
            EXPECT_LE(r.end, 256) << rate;
            EXPECT_LE(r.first, r.end) << rate;
        }
    }
}

TEST(MusicMeter, chromaBinsCoverFiveOctavesFrom53Hz)
{
    // A chroma bin is the working rate / 16,384 wide: 0.673 Hz at 11,025 Hz, which puts bin 79 at
    // 53.2 Hz and bin 2,539 at 1,708 Hz. At 12,000 Hz the bins are wider, so the same five octaves
    // take fewer of them. The table maps each bin to one of 180 steps, 36 per octave band.
    const MusicMeter at44(44100), at48(48000);
    EXPECT_EQ(at44.firstKeyBin(), 79);
    EXPECT_EQ(at44.chromaBins().size(), 2461u); // bins 79 … 2539
    EXPECT_EQ(at48.firstKeyBin(), 72);
    EXPECT_EQ(at48.chromaBins().size(), 2333u - 72 + 1);
    for (int index : at44.chromaBins()) {
        EXPECT_GE(index, 0);
        EXPECT_LT(index, 180);
    }
    // Bin 654 at 11,025 Hz is 440.1 Hz: A in octave band 3 (427 … 854 Hz).
    EXPECT_EQ(at44.chromaBins()[654 - 79], 36 * 3 + 0);
    // Bin 389 is 261.8 Hz: C (step 9) in octave band 2.
    EXPECT_EQ(at44.chromaBins()[389 - 79], 36 * 2 + 9);
}

// Frames left over at the end of a buffer are not carried into the next. The first call has 8
// frames, one short of a working sample, so it adds nothing; had they been kept, the second call
// would have reached 7,282 working samples instead of 7,281.
TEST(MusicMeter, decimatesEachBufferOnItsOwn)
{
    MusicMeter meter(96000);
    const Samples x = test::noise(65536);
    meter.process(8, 1, [&](int) { return x.data(); });
    EXPECT_EQ(meter.pendingCount(), 0);
    // 65,536 frames at a decimation of 9: 7,281 working samples, the last 7 frames dropped.
    meter.process(65536, 1, [&](int) { return x.data(); });
    EXPECT_EQ(meter.pendingCount(), 7281);
    // One frame for the first 512 samples and one more for each further 128: 6,769 / 128 gives 52,
    // so 53 values. The first is 0 because there is no earlier frame to rise from.
    EXPECT_EQ(meter.envelope().size(), size_t((7281 - 512) / 128 + 1));
    EXPECT_EQ(meter.envelope().front(), 0.0f);
}

// Exact equality holds because the mixdown of two identical channels gives back the same samples.
// A plain sum would double the level and change the envelope, whose logarithm depends on it.
TEST(MusicMeter, monoAndStereoOfTheSameSignalMeasureAlike)
{
    const Samples x = chord({261.63, 329.63, 392.0}, 44100, 3);
    MusicMeter mono(44100), stereo(44100);
    feed(mono, {x}, 65536);
    feed(stereo, {x, x}, 65536);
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
        // Samples that both transforms have passed must be dropped as the stream goes on. The
        // bound is one chroma frame plus one buffer of working samples, 32,768 in all, which is
        // below the 33,075 that the whole stream would leave if nothing were dropped.
        EXPECT_LT(chunked.pendingCount(), 16384 + 65536 / 4) << block;
    }
}

// The envelope and chroma of a stream worked out the plain way, one frame and one bin at a
// time, straight from the measuring method, for comparison with the meter's faster paths.
struct Plain {
    std::vector<float> envelope;
    std::vector<double> chroma = std::vector<double>(MusicMeter::chromaCount, 0.0);
};

// Works through the stream in the given block sizes, starting over at the first size when the list
// runs out. The meter is asked for its decimation and bin tables and is not fed. Blocks have to be
// cut exactly as for the meter under test, because the frames left over at the end of a block are
// dropped.
Plain plainMeasure(const MusicMeter &meter, const std::vector<Samples> &channels, const std::vector<qsizetype> &blocks)
{
    Plain result;
    std::vector<float> pending;
    const int d = meter.decimation();
    const qsizetype frames = qsizetype(channels.front().size());
    const auto &onsetWindow = Dsp::hannWindow(512);
    const auto &chromaWindow = Dsp::hannWindow(16384);
    Dsp::RealFft onset(512), chroma(16384);
    std::array<float, 7> previous{};
    bool hasPrevious = false;
    // The two cursors mark where the next onset and chroma frames begin in pending. Nothing is
    // ever removed from pending here, so they are plain positions from the start of the stream.
    qsizetype tempoCursor = 0, keyCursor = 0;
    qsizetype at = 0;
    for (size_t b = 0; at < frames; ++b) {
        const qsizetype n = std::min(blocks[b % blocks.size()], frames - at);
        std::vector<const float *> runs;
        for (const Samples &c : channels)
            runs.push_back(c.data() + at);
        std::vector<float> mono(static_cast<size_t>(n));
        Dsp::mixDown(runs.data(), int(runs.size()), n, mono.data());
        // Each frame is scaled before it is added, in rising order. Summing first and scaling
        // after could round differently, and the comparison is bit for bit.
        const float tap = 1.0f / float(d);
        for (qsizetype j = 0; j < n / d; ++j) {
            float sum = mono[size_t(j * d)] * tap;
            for (int k = 1; k < d; ++k)
                sum += mono[size_t(j * d + k)] * tap;
            pending.push_back(d == 1 ? mono[size_t(j)] : sum);
        }
        at += n;

        // Frames overlap: 512 samples long, 128 apart. A frame waits until all its samples have
        // arrived, so where blocks end does not matter to the transforms.
        for (; qsizetype(pending.size()) >= tempoCursor + 512; tempoCursor += 128) {
            for (int i = 0; i < 512; ++i)
                onset.data()[i] = pending[size_t(tempoCursor + i)] * onsetWindow[size_t(i)];
            std::vector<float> power(256u);
            onset.powers(power.data());
            float flux = 0;
            for (size_t i = 0; i < 7; ++i) {
                const auto band = meter.bandBins()[i];
                float sum = 0;
                for (int k = band.first; k < band.end; ++k)
                    sum += power[size_t(k)];
                // The mean power of the band's bins is divided by 512² = 262,144 to take out the
                // transform's length, then compressed by a logarithm; log1p keeps silence at
                // exactly 0. The division needs a band that is not empty, which holds at the
                // working rates this function is used with.
                const float v = std::log1p(sum / (float(band.end - band.first) * 262144.0f) * 10000.0f);
                // Only rises count, so a note dying away adds nothing. The very first frame has
                // nothing to compare with and yields 0.
                if (hasPrevious && v - previous[i] > 0)
                    flux += v - previous[i];
                previous[i] = v;
            }
            hasPrevious = true;
            result.envelope.push_back(flux);
        }
        for (; qsizetype(pending.size()) >= keyCursor + 16384; keyCursor += 4096) {
            for (int i = 0; i < 16384; ++i)
                chroma.data()[i] = pending[size_t(keyCursor + i)] * chromaWindow[size_t(i)];
            // prefix[k] holds the sum of the magnitudes below bin k, so the sum over low … high −
            // 1 is one subtraction. It is kept in float, as its rounding is part of what must
            // match.
            std::vector<float> mag(8192u), prefix(8193u, 0.0f);
            chroma.powers(mag.data());
            for (int k = 0; k < 8192; ++k) {
                mag[size_t(k)] = std::sqrt(mag[size_t(k)]);
                prefix[size_t(k + 1)] = prefix[size_t(k)] + mag[size_t(k)];
            }
            for (size_t j = 0; j < meter.chromaBins().size(); ++j) {
                const int m = meter.firstKeyBin() + int(j);
                // A peak is above its left neighbour and at least level with its right one, so two
                // equal bins side by side count once, at the lower of them. The negated form also
                // rejects NaN.
                if (!(mag[size_t(m)] > mag[size_t(m - 1)] && mag[size_t(m)] >= mag[size_t(m + 1)]))
                    continue;
                // The neighbourhood reaches a quarter of the bin number to each side, and at least
                // 24 bins. For bin 654 that is 163, so the mean covers bins 491 to 817, 327 of
                // them; for bin 79 it covers 55 to 103.
                const int half = std::max(m, 96) / 4;
                const int low = std::max(0, m - half);
                const int high = std::min(m + half + 1, 8192);
                const float mean = (prefix[size_t(high)] - prefix[size_t(low)]) / float(high - low);
                // A peak adds how far it stands above its surroundings, not its level: three times
                // the mean adds 2. This keeps loud passages from outweighing quiet ones. Silence
                // has a mean of 0 and must not be divided by.
                if (mean > 0 && mag[size_t(m)] > mean)
                    result.chroma[size_t(meter.chromaBins()[j])] += double(mag[size_t(m)] / mean - 1);
            }
        }
    }
    return result;
}

// The meter mixes and decimates several samples at once, sums the onset bands of several
// frames at once and picks chroma peaks without branching on each bin: none of that may
// change a single bit of what the plain method gives, whatever the blocks.
TEST(MusicMeter, measuresBitForBitWhatThePlainMethodGives)
{
    Samples left = chord({220.0, 261.63, 329.63}, 44100, 8);
    test::addInto(left, test::clicks(124, 44100, 8));
    test::addInto(left, test::noise(long(left.size()), 0.05, 3));
    Samples right = test::noise(long(left.size()), 0.2, 4);
    // One damaged sample, so that the mixdown's handling of non-finite input is compared as well.
    right[1000] = std::numeric_limits<float>::quiet_NaN();
    // Mostly sizes that are no multiple of the decimation, so the dropped remainders differ from
    // block to block. A block of 3 gives no working sample at all at 44.1 kHz, where four frames
    // are needed.
    const std::vector<qsizetype> blocks{65536, 4099, 777, 3, 20000, 12345};
    for (double rate : {44100.0, 22050.0, 96000.0}) {
        SCOPED_TRACE(rate);
        // The second meter gets a mix made outside it through processMix, which must measure just
        // what process does with the separate channels.
        MusicMeter meter(rate), fromMix(rate);
        const Plain plain = plainMeasure(meter, {left, right}, blocks);
        qsizetype at = 0;
        for (size_t b = 0; at < qsizetype(left.size()); ++b) {
            const qsizetype n = std::min(blocks[b % blocks.size()], qsizetype(left.size()) - at);
            const float *runs[] = {left.data() + at, right.data() + at};
            meter.process(n, 2, runs);
            std::vector<float> mono(static_cast<size_t>(n));
            Dsp::mixDown(runs, 2, n, mono.data());
            fromMix.processMix(n, mono.data());
            at += n;
        }
        // Without these two checks, empty envelopes or chromas of zeros would compare equal and
        // prove nothing.
        ASSERT_GT(plain.envelope.size(), 250u);
        ASSERT_GT(*std::max_element(plain.chroma.begin(), plain.chroma.end()), 0.0);
        EXPECT_EQ(meter.envelope(), plain.envelope);
        EXPECT_EQ(meter.chroma(), plain.chroma);
        EXPECT_EQ(fromMix.envelope(), plain.envelope);
        EXPECT_EQ(fromMix.chroma(), plain.chroma);
    }
}

// Stretches measured apart, each meter told where its stretch begins, and merged in order
// measure what one meter fed the whole stream measures: the frames across each seam are
// measured too, and the rise at the start of each stretch is taken from the frame before it.
TEST(MusicMeter, mergedStretchesMeasureLikeTheWholeStream)
{
    struct Row {
        const char *what;
        double rate;
        std::vector<qsizetype> cuts; // where each stretch after the first begins
    };
    // Twelve seconds at 11,025 Hz are 132,300 samples. Cuts are given in frames of the source, so
    // at 44.1 kHz they are multiples of 4; otherwise a stretch would drop frames that the whole
    // stream keeps and its working samples would be shifted.
    const Row rows[] = {
        {"two halves", 11025, {66150}},
        {"cuts on neither frame grid", 11025, {40001, 90007}},
        {"four lanes", 11025, {33075, 66150, 99225}},
        {"a first stretch shorter than one onset frame", 11025, {300}},
        {"a stretch shorter than one onset frame", 11025, {40001, 40300}},
        {"a stretch with onset frames but no chroma frame", 11025, {30000, 38000}},
        {"decimated, cut on whole working samples", 44100, {132300, 264600, 396900}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Samples x = chord({261.63, 329.63, 392.0}, row.rate, 12);
        test::addInto(x, test::clicks(124, row.rate, 12));
        MusicMeter whole(row.rate);
        feed(whole, {x}, 4096);

        std::vector<qsizetype> starts{0};
        starts.insert(starts.end(), row.cuts.begin(), row.cuts.end());
        std::vector<MusicMeter> stretches;
        for (size_t i = 0; i < starts.size(); ++i) {
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : qsizetype(x.size());
            // The start position lets a stretch line its frames up with the grids of the whole
            // stream instead of beginning a new grid at its own first sample.
            stretches.emplace_back(row.rate, starts[i]);
            feed(stretches.back(), {Samples(x.begin() + starts[i], x.begin() + end)}, 4096);
        }
        // Merging goes from left to right into the first stretch, as each step needs the next
        // piece of the stream to complete the frames across the seam.
        for (size_t i = 1; i < stretches.size(); ++i)
            stretches.front().merge(stretches[i]);
        const MusicMeter &merged = stretches.front();

        ASSERT_GT(whole.envelope().size(), 1000u);
        // The envelope must match exactly. The chroma is a sum over frames, and adding it up in
        // parts rounds differently from adding frame by frame, hence the small tolerance.
        EXPECT_EQ(merged.envelope(), whole.envelope());
        for (size_t i = 0; i < 180; ++i)
            EXPECT_NEAR(merged.chroma()[i], whole.chroma()[i], 1e-9 * (1 + whole.chroma()[i])) << i;
        const MusicFacts a = merged.finish(), b = whole.finish();
        EXPECT_EQ(a.bpm, b.bpm);
        EXPECT_EQ(a.key, b.key);
    }
}

TEST(MusicMeter, stretchesOfAVeryShortFileMergeWithoutReachingPastTheirSamples)
{
    // A 10 ms file in four lanes: each later lane starts off its frame grids, so its first
    // frames lie beyond the few samples it is given.
    for (const double rate : {44100.0, 11025.0}) {
        SCOPED_TRACE(rate);
        const qsizetype length = qsizetype(rate / 100);
        Samples x = chord({261.63, 329.63, 392.0}, rate, 1);
        x.resize(size_t(length));
        std::vector<MusicMeter> stretches;
        for (int lane = 0; lane < 4; ++lane) {
            const qsizetype start = length * lane / 4, end = length * (lane + 1) / 4;
            stretches.emplace_back(rate, start);
            feed(stretches.back(), {Samples(x.begin() + start, x.begin() + end)}, 4096);
        }
        for (size_t i = 1; i < stretches.size(); ++i)
            stretches.front().merge(stretches[i]);
        MusicMeter whole(rate);
        feed(whole, {x}, 4096);
        // The file has at most 110 working samples, far below the 512 of one onset frame, so both
        // envelopes are empty and there is no tempo to find.
        EXPECT_EQ(stretches.front().envelope(), whole.envelope());
        EXPECT_FALSE(stretches.front().finish().bpm);
    }
}

TEST(MusicMeter, aMeterNeverFedFindsNothing)
{
    const MusicFacts facts = MusicMeter(44100).finish();
    EXPECT_FALSE(facts.bpm);
    EXPECT_FALSE(facts.key);
    EXPECT_EQ(facts.bpmConfidence, 0);
    EXPECT_EQ(facts.keyConfidence, 0);
    // The profile keeps its full size of 60 zeros even when nothing was measured, so readers can
    // index it without checking for a key first.
    EXPECT_EQ(facts.pitchClasses, std::vector<double>(60, 0.0));

    // Under 16,384 working samples there is no chroma frame.
    MusicMeter brief(11025);
    // 1.4 seconds are 15,435 samples at this rate, which is not decimated.
    feed(brief, {chord({261.63}, 11025, 1.4)}, 65536);
    EXPECT_FALSE(brief.finish().key);
}

// Runs the whole path from samples to key name. Four seconds leave 44,100 working samples, enough
// for seven chroma frames, and the notes are held throughout, so the profile contains nothing but
// the chord and its octaves.
TEST(MusicMeter, hearsTheKeyOfAChord)
{
    struct Row {
        std::initializer_list<double> notes;
        const char *key;
    };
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
    // The step is odd, so the indices alternate between even and odd (1,000, 4,001, 7,002) and the
    // damage between minus infinity and NaN. At 11,025 Hz there is no decimation, so a damaged
    // sample is not averaged with others.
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
    // At these rates the highest onset bands are empty. Their mean would be 0 / 0, and a NaN from
    // one band would spoil the sum for the frame, so the envelope has to stay finite.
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
        // A rate that is zero, negative or not a number gives no usable decimation or bins.
        // Feeding such a meter must still be harmless, and finish() must answer with no tempo.
        MusicMeter meter(rate);
        const Samples x = test::noise(20000);
        meter.process(20000, 1, [&](int) { return x.data(); });
        EXPECT_TRUE(meter.envelope().empty()) << rate;
        EXPECT_FALSE(meter.finish().bpm) << rate;
    }
}

} // namespace

// Music tuned up to a third of a semitone away from A 440 in either direction (A 432 Hz is
// 32 cents flat) still reads as its own key.
TEST(MusicMeter, hearsTheKeyOfMusicTunedFlatOrSharp)
{
    // C – F – G – C, each chord over its root an octave down; semitones from A 440.
    const std::vector<std::vector<int>> progression{
        {-21, -9, -5, -2}, {-16, -4, 0, 3}, {-14, -2, 2, 5}, {-21, -9, -5, -2}};
    // A third of a semitone is 33.3 cents, one step of the chroma, so ±33 lies just inside the
    // range that folding can correct. The value of 0 checks that music in tune is left where it
    // is.
    for (double cents : {-33.0, -20.0, 0.0, 20.0, 33.0}) {
        MusicMeter meter(44100);
        feed(meter, {test::chordProgression(progression, 2, 44100, cents)}, 65536);
        const MusicFacts facts = meter.finish();
        ASSERT_TRUE(facts.key) << cents << " cents";
        EXPECT_EQ(facts.key->description(), "8B") << cents << " cents";
    }
}
