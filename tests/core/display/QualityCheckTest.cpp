/*
 * Checks the judgement on whether a track's high frequencies stop lower than its format or bitrate
 * promises. The first tests feed hand-set values through the verdict, its bitrate scale and the
 * message built from it. The last one runs the whole path: synthetic music is encoded to MP3,
 * decoded, saved as FLAC, measured by the waveform analyzer and then judged. The helpers pass
 * audio along as one sample vector per channel and interleave it just before a library call needs
 * that.
 */
#include "core/display/QualityCheck.h"

#include "core/analysis/WaveformAnalyzer.h"
#include "core/bridge/Mp3Encoder.h"
#include "core/playback/AudioSource.h"
#include "tests/support/MusicSignals.h"
#include "tests/support/NonFinite.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sndfile.h>

#include <limits>
#include <memory>

using namespace moravel;
using test::infinity;
using test::notANumber;
using Verdict = QualityCheck::Verdict;

namespace {

// The name stays a.flac even for lossy rows, because the verdict goes by the fields: 18 kHz is
// fine here for a 192 kbps track, while a lossless one is already cut short at 18.5 kHz.
Track measuredTrack(std::optional<bool> lossless, std::optional<int> bitrate, std::optional<double> sampleRate,
                    std::optional<double> cutoff)
{
    Track t(QUrl::fromLocalFile("/music/a.flac"), 0);
    t.isLossless = lossless;
    t.bitrate = bitrate;
    t.sampleRate = sampleRate;
    t.cutoff = cutoff;
    return t;
}
} // namespace

TEST(QualityCheck, verdicts)
{
    struct Case {
        const char *what;
        std::optional<bool> lossless;
        std::optional<int> bitrate;
        // A 32 kHz file cannot hold anything above 16 kHz, so a low cutoff there says nothing
        // about an earlier encoding. Rates below 44.1 kHz, missing or infinite therefore give
        // fine.
        std::optional<double> sampleRate;
        std::optional<double> cutoff;
        // A cutShort verdict carries the MP3 bitrate whose usual cutoff the track resembles. The
        // lossless row with 1411 kbps shows that the bitrate plays no part once the lossless flag
        // is true.
        Verdict expected;
    } cases[] = {
        {"lossless, highs cut at 16 kHz", true, 1411, 44'100, 16'000, Verdict::cutShort(128)},
        {"lossless, 18.5 kHz", true, std::nullopt, 44'100, 18'500, Verdict::cutShort(192)},
        {"lossless just at 19 kHz", true, std::nullopt, 44'100, 19'000, Verdict::fine()},
        {"lossless 48 kHz reaching 20.5 kHz", true, std::nullopt, 48'000, 20'500, Verdict::fine()},
        {"320 kbps reaching 19.5 kHz", false, 320, 44'100, 19'500, Verdict::fine()},
        {"320 kbps cut at 16.5 kHz", false, 320, 44'100, 16'500, Verdict::cutShort(128)},
        {"192 kbps at 17.5 kHz", false, 192, 44'100, 17'500, Verdict::cutShort(160)},
        {"192 kbps at 18 kHz", false, 192, 44'100, 18'000, Verdict::fine()},
        {"160 kbps at 17 kHz", false, 160, 44'100, 17'000, Verdict::cutShort(128)},
        {"128 kbps at 16 kHz: nothing expected", false, 128, 44'100, 16'000, Verdict::fine()},
        {"unknown lossless flag uses the bitrate", std::nullopt, 256, 44'100, 18'900, Verdict::cutShort(192)},
        {"no bitrate expects nothing", false, std::nullopt, 44'100, 10'000, Verdict::fine()},
        {"below 44.1 kHz", true, std::nullopt, 32'000, 12'000, Verdict::fine()},
        {"no sample rate", true, std::nullopt, std::nullopt, 12'000, Verdict::fine()},
        {"no cutoff", true, std::nullopt, 44'100, std::nullopt, Verdict::fine()},
        {"cutoff not a number", true, std::nullopt, 44'100, notANumber, Verdict::fine()},
        {"cutoff of minus infinity", true, std::nullopt, 44'100, -infinity, Verdict::fine()},
        {"infinite sample rate", true, std::nullopt, infinity, 12'000, Verdict::fine()},
    };
    for (const auto &c : cases) {
        const Verdict v = QualityCheck::verdict(measuredTrack(c.lossless, c.bitrate, c.sampleRate, c.cutoff));
        EXPECT_EQ(v, c.expected) << c.what << ": got like " << v.likeKbps;
    }
}

TEST(QualityCheck, likeKbpsSteps)
{
    // Each step includes its lower edge: 17'199.9 Hz is still like 128 kbps, and 17'200 Hz is like
    // 160.
    const std::pair<double, int> steps[] = {{0, 128},      {17'199.9, 128}, {17'200, 160}, {17'999, 160},
                                            {18'000, 192}, {18'999, 192},   {19'000, 256}, {19'999, 256},
                                            {20'000, 320}, {24'000, 320}};
    for (const auto &[cutoff, kbps] : steps)
        EXPECT_EQ(QualityCheck::likeKbps(cutoff), kbps) << cutoff;
    const auto &rows = QualityCheck::expectedCutoffs();
    EXPECT_EQ(rows[0].minimumKbps, 256);
    // This limit fits the verdict row in which a 160 kbps track reaching only 17 kHz is cut short.
    EXPECT_EQ(rows[2].cutoff, 17'200);
}

TEST(QualityCheck, messageWordsTheVerdict)
{
    EXPECT_EQ(QualityCheck::message(measuredTrack(true, std::nullopt, 44'100, 16'000)),
              QString("Highs stop at 16.0 kHz, like a 128 kbps MP3. It may be the master."));
    // 18'750 Hz is worded as 18.8 kHz, but the bitrate comes from the unrounded value, which lies
    // in the step from 18'000 to 19'000 and so gives 192.
    EXPECT_EQ(QualityCheck::message(measuredTrack(false, 320, 48'000, 18'750)),
              QString("Highs stop at 18.8 kHz, like a 192 kbps MP3. It may be the master."));
    // A cutoff at 0 Hz is cut short but has no frequency to name.
    EXPECT_EQ(QualityCheck::message(measuredTrack(true, std::nullopt, 44'100, 0)),
              QString("Highs stop at , like a 128 kbps MP3. It may be the master."));
    // A fine verdict yields no message at all, not an empty one.
    EXPECT_EQ(QualityCheck::message(measuredTrack(true, std::nullopt, 44'100, 20'000)), std::nullopt);
    EXPECT_EQ(QualityCheck::message(measuredTrack(true, std::nullopt, 44'100, notANumber)), std::nullopt);
}

namespace {

using Planar = std::vector<test::Samples>;

// Turns {L0, L1} and {R0, R1} into L0 R0 L1 R1. It needs at least one channel, and no channel may
// be shorter than the first, whose length sets the number of frames.
std::vector<float> interleave(const Planar &channels)
{
    std::vector<float> out(channels[0].size() * channels.size());
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (size_t c = 0; c < channels.size(); ++c)
            out[i * channels.size() + c] = channels[c][i];
    return out;
}

// Stereo at `kbps` CBR through the program's own encoder bridge, as the converter makes MP3s.
QString writeMp3(const QString &path, const Planar &stereo, int rate, int kbps)
{
    // Holding the encoder with its own free function releases it on the throwing paths below as
    // well.
    std::unique_ptr<mp3enc_handle, void (*)(mp3enc_handle *)> encoder(mp3enc_new(rate, 2, kbps, 0, 2), mp3enc_free);
    if (!encoder)
        throw std::runtime_error("no encoder");
    const std::vector<float> samples = interleave(stereo);
    const int frames = int(stereo[0].size());
    std::vector<unsigned char> buffer(size_t(frames) * 5 / 4 + 7200 + 16384);
    const int size = mp3enc_encode_float(encoder.get(), samples.data(), frames, buffer.data(), int(buffer.size()));
    // The encoder holds back some audio until it is flushed, so leaving this out would lose the
    // end of the music. The flushed bytes go right behind the first ones in the same buffer. A
    // negative size is an error and must not be used as an offset.
    const int flushed = size < 0 ? -1 : mp3enc_flush(encoder.get(), buffer.data() + size, int(buffer.size()) - size);
    if (flushed < 0)
        throw std::runtime_error("encoding failed");
    QFile file(path);
    // A partial write counts as a failure too, since a truncated MP3 would change what is measured
    // later.
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(buffer.data()), size + flushed) != size + flushed)
        throw std::runtime_error("cannot write the MP3");
    return path;
}

// Every channel of a file, as the program's reader decodes it.
Planar decode(const QString &path)
{
    const auto source = AudioSource::open(QUrl::fromLocalFile(path));
    Planar out(size_t(source->channelCount()));
    // One buffer per channel. The pointers collected in runs point into these vectors, so they
    // must not be resized while reading.
    std::vector<std::vector<float>> block(out.size(), std::vector<float>(65536));
    std::vector<float *> runs;
    for (auto &run : block)
        runs.push_back(run.data());
    // Reads until a call returns 0. The last block is usually shorter, so only its first n samples
    // are appended; the rest of the buffer still holds older audio.
    while (const auto n = source->read(runs.data(), 65536)) {
        for (size_t c = 0; c < out.size(); ++c)
            out[c].insert(out[c].end(), block[c].begin(), block[c].begin() + n);
    }
    return out;
}

// A 24-bit FLAC of the samples, as a decoder would save a "lossless" copy.
QString writeFlac(const QString &path, const Planar &channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = int(channels.size());
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write the FLAC");
    // Decoded MP3 samples can go past full scale. Without clipping, the conversion to integers
    // could wrap them round to the opposite sign, and such jumps would add false high frequencies.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const std::vector<float> samples = interleave(channels);
    const auto frames = sf_count_t(channels[0].size());
    const bool written = sf_writef_float(file, samples.data(), frames) == frames;
    // Closed before the result is checked, so the handle is released either way and the file is
    // complete on disk before the analyzer opens it.
    sf_close(file);
    if (!written)
        throw std::runtime_error("cannot write the FLAC");
    return path;
}

} // namespace

// A FLAC made by decoding an MP3 keeps the MP3's cut-off, and a few narrow peaks over it (the
// images of strong low tones among them) that must not pass for sound reaching the top.
TEST(QualityCheck, aLosslessFileDecodedFromAnMp3IsFoundOut)
{
    test::TempFolder dir;
    constexpr int rate = 44100;
    const long frames = 12 * rate;
    // Broadband material: pink noise and steady tones. The decoded MP3s keep faint images of
    // the tones mirrored at half the sample rate; the loudest tone's, at 21.6 kHz, straddles
    // two bands.
    Planar original{test::pinkNoise(frames, 0.05, 1), test::pinkNoise(frames, 0.05, 2)};
    // Every tone goes into both channels. The image of the loudest one lies at 22,050 - 425 =
    // 21,625 Hz, far above where the MP3's real content ends.
    for (const auto &[frequency, amplitude] : {std::pair(220.0, 0.1), {425.0, 0.3}, {1000.0, 0.1}, {3000.0, 0.1}})
        for (test::Samples &channel : original)
            test::addInto(channel, test::sine(frequency, rate, frames, amplitude));

    struct Row {
        int kbps; // 0 for the lossless original
        // The measured cutoff may fall anywhere between these two limits, because the analyzer
        // works in bands and the encoder's filter has a slope.
        double lowest;
        double highest;
        Verdict verdict;
    };
    // The original must measure the full 22,050 Hz, half the sample rate. This shows that a low
    // cutoff in the other rows comes from the MP3 step and not from the signal or the FLAC
    // writing.
    const Row rows[] = {
        {0, 22050, 22050, Verdict::fine()},
        {128, 16000, 17200, Verdict::cutShort(128)},
        {192, 18500, 19600, Verdict::fine()}, // within a band of 19 kHz, where lossless counts as fine
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.kbps << " kbps");
        // The lossless row skips encoding and decoding but still goes through the same FLAC
        // writing and analysis.
        const Planar audio = row.kbps ? decode(writeMp3(dir.path(QString("%1.mp3").arg(row.kbps)), original, rate, row.kbps))
                                      : original;
        const QString flac = writeFlac(dir.path(QString("%1.flac").arg(row.kbps)), audio, rate);
        WaveformAnalyzer::Options options;
        Track track(QUrl::fromLocalFile(flac), 0);
        track.cutoff = WaveformAnalyzer::analyze(track.url, options).cutoff;
        // The analysis fills in just the cutoff here. The flag and the rate have to be set by
        // hand: without a sample rate every verdict is fine, and the 128 kbps row would fail.
        track.isLossless = true;
        track.sampleRate = rate;
        // Stops the test if nothing was measured, because the lines below dereference the value.
        ASSERT_TRUE(track.cutoff);
        EXPECT_GE(*track.cutoff, row.lowest);
        EXPECT_LE(*track.cutoff, row.highest);
        // For the 192 kbps row this is stricter than the range: a cutoff of 18,500 Hz would pass
        // the lower limit but be judged cutShort(192).
        EXPECT_EQ(QualityCheck::verdict(track), row.verdict) << "cutoff " << *track.cutoff;
    }
}
