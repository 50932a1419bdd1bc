/*
 * Drives the C-style MP3 encoder functions through a whole life: open, encode blocks, flush, fetch
 * the information frame, free. Settings are read back from LAME through the handle to see how
 * out-of-range values were adjusted. Bad arguments must give null or -1 without spoiling the
 * encoder. The last test encodes sine tones, decodes the file with AudioFileReader and compares
 * channel count, length and pitch.
 */
#include "core/bridge/Mp3Encoder.h"
#include "platform/AudioFileReader.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

using Encoder = std::unique_ptr<mp3enc_handle, void (*)(mp3enc_handle *)>;

// The returned owner frees the handle when it goes out of scope. A refused open gives an empty
// owner, for which no free is called, so callers check it before use.
Encoder open(int rate, int channels, int kbps, int vbrQuality, int quality)
{
    return Encoder(mp3enc_new(rate, channels, kbps, vbrQuality, quality), mp3enc_free);
}

// Interleaved frames: channel c is a sine of frequencies[c] at half of full scale.
std::vector<float> tones(const std::vector<double> &frequencies, int rate, int frames)
{
    // Each frame gets one sample per frequency, so the number of frequencies is also the channel
    // count the encoder must be opened with.
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
        for (double f : frequencies)
            samples.push_back(float(0.5 * std::sin(2 * std::numbers::pi * f * i / rate)));
    return samples;
}

// Encodes the samples in blocks, flushes, puts the finished information frame first.
QByteArray encodeAll(mp3enc_handle *encoder, const std::vector<float> &samples, int channels)
{
    QByteArray mp3;
    // Ample for one block: LAME's usual worst case for 4096 frames is 1.25 * 4096 + 7200 = 12320
    // bytes.
    std::vector<unsigned char> buffer(49152);
    const int frames = int(samples.size()) / channels;
    // Counts frames, not samples, hence the multiplication by channels for the offset. With 22050
    // frames this makes five full blocks and a last one of 1570.
    for (int done = 0; done < frames; done += 4096) {
        const int n = std::min(4096, frames - done);
        const int bytes = mp3enc_encode_float(encoder, samples.data() + done * channels, n, buffer.data(), int(buffer.size()));
        // Zero bytes is a normal result, as the encoder holds samples back until it has enough for
        // a frame.
        EXPECT_GE(bytes, 0);
        mp3.append(reinterpret_cast<const char *>(buffer.data()), std::max(bytes, 0));
    }
    // Must come after the last block and before the information frame is fetched, since it writes
    // out the held-back samples and so settles the totals that frame records.
    const int flushed = mp3enc_flush(encoder, buffer.data(), int(buffer.size()));
    EXPECT_GT(flushed, 0);
    mp3.append(reinterpret_cast<const char *>(buffer.data()), std::max(flushed, 0));
    const int tag = mp3enc_lametag_frame(encoder, buffer.data(), int(buffer.size()));
    EXPECT_GT(tag, 0);
    // LAME starts the stream with a placeholder of the same size, so the finished frame overwrites
    // it. Inserting it would leave the placeholder in the stream, and the size check keeps the
    // copy inside the data.
    if (tag > 0 && tag <= mp3.size())
        std::copy(buffer.data(), buffer.data() + tag, reinterpret_cast<unsigned char *>(mp3.data()));
    return mp3;
}

// The frequency of a decoded channel, from its upward zero crossings.
double frequency(const std::vector<float> &channel, double rate)
{
    // A sine crosses zero upwards once per period, so 220 crossings in 22050 samples at 44100 give
    // 220 * 44100 / 22050 = 440. Over that length one crossing more or less shifts the result by 2
    // Hz.
    int crossings = 0;
    for (size_t i = 1; i < channel.size(); ++i)
        crossings += channel[i - 1] < 0 && channel[i] >= 0;
    return crossings * rate / double(channel.size());
}

} // namespace

TEST(Mp3Encoder, refusesARateOrChannelCountItCannotEncode)
{
    EXPECT_EQ(mp3enc_new(44100, 0, 320, 0, 2), nullptr);
    EXPECT_EQ(mp3enc_new(44100, 3, 320, 0, 2), nullptr);
    EXPECT_EQ(mp3enc_new(0, 2, 320, 0, 2), nullptr);
    EXPECT_EQ(mp3enc_new(-44100, 1, 320, 0, 2), nullptr);
    // Freeing null must do nothing, so callers can free whatever the open returned.
    mp3enc_free(nullptr);
}

TEST(Mp3Encoder, opensConstantBitrateWithTheAlgorithmQualityInRange)
{
    // A quality from 0 to 9 is passed on. Above that it is cut to 9, as with 12, while a negative
    // one selects 2 instead of the nearest end.
    const struct {
        int channels, kbps, quality, expectedQuality;
        MPEG_mode expectedChannelMode;
    } cases[] = {
        {2, 320, 2, 2, JOINT_STEREO},
        {1, 128, -1, 2, MONO},
        {2, 192, 12, 9, JOINT_STEREO},
        {2, 256, 5, 5, JOINT_STEREO},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kbps " << c.kbps << " quality " << c.quality);
        // The VBR quality plays no part in constant bitrate.
        const Encoder encoder = open(44100, c.channels, c.kbps, 7, c.quality);
        ASSERT_TRUE(encoder);
        lame_t lame = encoder->encoder;
        EXPECT_EQ(encoder->channels, c.channels);
        EXPECT_EQ(lame_get_num_channels(lame), c.channels);
        EXPECT_EQ(lame_get_in_samplerate(lame), 44100);
        EXPECT_EQ(lame_get_mode(lame), c.expectedChannelMode);
        EXPECT_EQ(lame_get_VBR(lame), vbr_off);
        EXPECT_EQ(lame_get_brate(lame), c.kbps);
        EXPECT_EQ(lame_get_quality(lame), c.expectedQuality);
    }
}

TEST(Mp3Encoder, aBitrateBelowOneOpensVariableBitrateWithTheQualityInRange)
{
    // LAME derives its own numbers from the VBR quality, so each encoder is compared with one
    // opened with the value the bridge should have passed on.
    const struct {
        // The last two columns are the values the first ones should turn into. A VBR quality is
        // clamped at both ends, 15 to 9 and -2 to 0, but a negative algorithm quality becomes 2. A
        // bitrate of -5 counts as variable just like 0.
        int kbps, vbrQuality, quality, sameAsVbrQuality, sameAsQuality;
    } cases[] = {
        {0, 15, 12, 9, 9},
        {0, -2, -1, 0, 2},
        {-5, 3, 5, 3, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "kbps " << c.kbps << " vbr " << c.vbrQuality << " quality " << c.quality);
        const Encoder encoder = open(44100, 2, c.kbps, c.vbrQuality, c.quality);
        const Encoder reference = open(44100, 2, 0, c.sameAsVbrQuality, c.sameAsQuality);
        ASSERT_TRUE(encoder && reference);
        EXPECT_EQ(lame_get_VBR(encoder->encoder), vbr_mtrh);
        EXPECT_EQ(lame_get_VBR_q(encoder->encoder), lame_get_VBR_q(reference->encoder));
        EXPECT_EQ(lame_get_quality(encoder->encoder), lame_get_quality(reference->encoder));
    }
    // Not every quality comes out the same: the bridge passes them on.
    EXPECT_NE(lame_get_VBR_q(open(44100, 2, 0, 0, 2)->encoder), lame_get_VBR_q(open(44100, 2, 0, 5, 2)->encoder));
}

TEST(Mp3Encoder, badArgumentsGiveMinusOneAndLeaveTheEncoderUsable)
{
    const Encoder encoder = open(44100, 2, 192, 0, 2);
    ASSERT_TRUE(encoder);
    const std::vector<float> samples(2048, 0.0f);
    std::vector<unsigned char> out(49152);
    // Each of these calls has one bad argument and otherwise valid ones, so every -1 points to a
    // single check. A block of zero frames is refused too, not treated as an empty success.
    EXPECT_EQ(mp3enc_encode_float(encoder.get(), samples.data(), 0, out.data(), int(out.size())), -1);
    EXPECT_EQ(mp3enc_encode_float(encoder.get(), nullptr, 1024, out.data(), int(out.size())), -1);
    EXPECT_EQ(mp3enc_encode_float(encoder.get(), samples.data(), 1024, out.data(), 0), -1);
    EXPECT_EQ(mp3enc_encode_float(encoder.get(), samples.data(), 1024, nullptr, int(out.size())), -1);
    EXPECT_EQ(mp3enc_encode_float(nullptr, samples.data(), 1024, out.data(), int(out.size())), -1);
    EXPECT_EQ(mp3enc_flush(encoder.get(), nullptr, int(out.size())), -1);
    EXPECT_EQ(mp3enc_flush(nullptr, out.data(), int(out.size())), -1);
    EXPECT_EQ(mp3enc_lametag_frame(nullptr, out.data(), int(out.size())), -1);

    // The same encoder must still work after all the refusals, so its state cannot have been
    // touched by them.
    EXPECT_GE(mp3enc_encode_float(encoder.get(), samples.data(), 1024, out.data(), int(out.size())), 0);
    EXPECT_GT(mp3enc_flush(encoder.get(), out.data(), int(out.size())), 0);
    // The flush has made the frame available, so the buffer of ten bytes is the only reason left
    // for the refusal.
    EXPECT_EQ(mp3enc_lametag_frame(encoder.get(), out.data(), 10), -1) << "too small for the frame";
}

TEST(Mp3Encoder, encodesMonoAndInterleavedStereoFaithfully)
{
    TempFolder dir;
    const int rate = 44100;
    // Half a second of sound, 22050 frames.
    const int frames = rate / 2;
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        // The two stereo channels carry different tones, so swapped or mixed channels would show
        // up as a wrong frequency.
        const std::vector<double> frequencies = channels == 1 ? std::vector<double>{440} : std::vector<double>{440, 1000};
        // Mono goes through variable bitrate, as 0 is below one, and stereo through constant 192,
        // so both modes are decoded once.
        const Encoder encoder = open(rate, channels, channels == 1 ? 0 : 192, 2, 2);
        ASSERT_TRUE(encoder);
        const QString path = dir.path(QString("tone%1.mp3").arg(channels));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodeAll(encoder.get(), tones(frequencies, rate, frames), channels));
        // Closing writes out what the file object still buffers, which the reader needs to find
        // the complete stream.
        file.close();

        const auto reader = AudioFileReader::open(path);
        EXPECT_EQ(reader->channelCount(), channels);
        // The information frame tells the decoder the encoder's delay and padding.
        EXPECT_EQ(reader->length(), frames);
        // Filled with one vector per channel, so each tone can be measured on its own without
        // stepping through interleaved samples.
        std::vector<std::vector<float>> decoded;
        reader->read(decoded, frames);
        for (int c = 0; c < channels; ++c)
            EXPECT_NEAR(frequency(decoded[size_t(c)], rate), frequencies[size_t(c)], 10) << "channel " << c;
    }
}
