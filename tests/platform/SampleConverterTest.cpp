/*
 * Feeds generated tones through the converter in blocks and examines the interleaved output.
 * convertAll is the common path: it passes planar channels block by block, collects what comes
 * back, and flushes at the end. The tests then compare the samples exactly where nothing should
 * change, or measure length, pitch and loudness where the rate or the channel count does.
 */
#include "platform/SampleConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace moravel;

namespace {

// The phase is computed from the frame index, not accumulated, so a repeated call gives identical
// samples and exact comparison works.
std::vector<float> sine(double frequency, int rate, int frames, double amplitude = 0.5)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[size_t(i)] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
    return samples;
}

// Feeds the channels in blocks of `block` frames, then flushes; gives all interleaved output.
std::vector<float> convertAll(SampleConverter &converter, const std::vector<std::vector<float>> &channels, int block)
{
    std::vector<float> out;
    const auto take = [&](SampleConverter::Block b) {
        // A block counts frames, not samples, so its length is multiplied by the output channels:
        // 300 stereo frames are 600 floats. The samples are copied out before the next convert
        // call.
        out.insert(out.end(), b.samples, b.samples + b.frames * converter.outputChannels());
    };
    const int frames = int(channels[0].size());
    std::vector<const float *> pointers(channels.size());
    for (int done = 0; done < frames; done += block) {
        for (size_t c = 0; c < channels.size(); ++c)
            pointers[c] = channels[c].data() + done;
        // The last block may be shorter: 1000 frames in blocks of 300 go in as 300, 300, 300 and
        // 100.
        take(converter.convert(pointers.data(), std::min(block, frames - done)));
    }
    // Without the flush, frames still held back by a rate change would be missing from the end.
    take(converter.flush());
    return out;
}

} // namespace

TEST(SampleConverter, theSameRateAndChannelsInterleaveUnchanged)
{
    SampleConverter converter(44100, 2, 44100, 2);
    const std::vector<std::vector<float>> in = {sine(440, 44100, 1000), sine(1000, 44100, 1000, 0.25)};
    const std::vector<float> out = convertAll(converter, in, 300);
    ASSERT_EQ(out.size(), 2000u);
    // Exact equality, with no tolerance: when neither rate nor channels change, no arithmetic may
    // touch the samples, and block borders must leave no trace.
    for (size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(out[2 * i], in[0][i]) << i;
        ASSERT_EQ(out[2 * i + 1], in[1][i]) << i;
    }
}

TEST(SampleConverter, aNewRateKeepsTheDurationOnceFlushed)
{
    const struct {
        int from, to, frames, block;
    } cases[] = {
        {96000, 48000, 96000, 16384},
        {44100, 48000, 44100, 64000},
        {48000, 44100, 24000, 1000},
        {22050, 44100, 22050, 777},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " → " << c.to);
        SampleConverter converter(c.from, 1, c.to, 1);
        const std::vector<float> out = convertAll(converter, {sine(440, c.from, c.frames)}, c.block);
        // For example, 24000 frames from 48000 to 44100 Hz should give 24000 * 44100 / 48000 =
        // 22050 frames.
        const double expected = double(c.frames) * c.to / c.from;
        EXPECT_NEAR(double(out.size()), expected, 2) << "every frame held back comes out at the end";
        // Still a 440 Hz tone: count upward zero crossings in the middle.
        int crossings = 0;
        // A full period crosses zero upward once, so adding the boolean counts periods.
        for (size_t i = 1; i < out.size(); ++i)
            crossings += out[i - 1] < 0 && out[i] >= 0;
        // Periods divided by the output's duration give the frequency: about 220 crossings in
        // 22050 frames at 44100 Hz are 440 Hz. The tolerance covers a period cut off at the edges.
        EXPECT_NEAR(crossings * double(c.to) / double(out.size()), 440, 5);
    }
}

TEST(SampleConverter, moreChannelsAreMixedDownAndOneStaysOne)
{
    // Six channels of silence but one tone on the front left reach the left of the stereo mix only.
    std::vector<std::vector<float>> in(6, std::vector<float>(4410, 0.0f));
    in[0] = sine(440, 44100, 4410);
    SampleConverter down(44100, 6, 44100, 2);
    const std::vector<float> stereo = convertAll(down, in, 1024);
    ASSERT_EQ(stereo.size(), 2 * 4410u);
    float left = 0, right = 0;
    for (size_t i = 0; i < 4410; ++i) {
        left = std::max(left, std::abs(stereo[2 * i]));
        right = std::max(right, std::abs(stereo[2 * i + 1]));
    }
    // The input peaks at 0.5. The bound is lower because a mix may scale channels down to leave
    // room for the others.
    EXPECT_GT(left, 0.2f);
    EXPECT_EQ(right, 0.0f);

    SampleConverter mono(44100, 1, 44100, 1);
    EXPECT_EQ(convertAll(mono, {sine(440, 44100, 100)}, 64), sine(440, 44100, 100));
}

TEST(SampleConverter, refusesRatesAndChannelCountsThatCannotBe)
{
    // Each call spoils one argument and keeps the other three valid, so the exception can come
    // from that argument alone.
    EXPECT_THROW(SampleConverter(0, 2, 44100, 2), SampleConverterError);
    EXPECT_THROW(SampleConverter(44100, 2, 0, 2), SampleConverterError);
    EXPECT_THROW(SampleConverter(44100, 0, 44100, 2), SampleConverterError);
    EXPECT_THROW(SampleConverter(44100, 2, 44100, 0), SampleConverterError);
}
