#include "platform/AudioFileReader.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/StreamFixtures.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stop_token>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

struct Fixture {
    const char *name;
    QStringList encoder; // ffmpeg output options
    int sampleRate;
    bool lossless;
    double seconds = 3.0;
    // The encoder marks its delay and padding (or has none), so the length is the seconds
    // it was given to the frame.
    bool gapless = true;
    QByteArray prefix = {}; // put before the encoded file: a leading tag
};

// A two-channel sweep that never repeats, so that a frame read from the wrong place shows.
bool makeFixture(const QString &path, const Fixture &f)
{
    const double seconds = f.seconds;
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("aevalsrc=0.5*sin(2*PI*(200+300*t)*t)|0.4*sin(2*PI*(900-100*t)*t):s=%1:d=%2").arg(f.sampleRate).arg(seconds)};
    args << f.encoder << path;
    if (!test::runFfmpeg(args))
        return false;
    if (f.prefix.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.prefix + file.readAll();
    file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

std::vector<std::vector<float>> readAll(AudioFileReader &r)
{
    std::vector<std::vector<float>> all(size_t(r.channelCount()));
    std::vector<std::vector<float>> block;
    while (r.read(block, 1000) > 0)
        for (size_t c = 0; c < all.size(); ++c)
            all[c].insert(all[c].end(), block[c].begin(), block[c].end());
    return all;
}

const QByteArray smallTag = test::id3v2UserTextTag(3);

const Fixture fixtures[] = {
    {"wav", {"-c:a", "pcm_s16le"}, 44100, true},
    {"aiff", {"-c:a", "pcm_s16be"}, 44100, true},
    {"flac", {"-c:a", "flac"}, 48000, true},
    {"flac", {"-c:a", "flac"}, 44100, true, 3.0, true, smallTag},
    {"caf", {"-c:a", "pcm_s24le"}, 44100, true},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, 44100, false, 3.0, false},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, 44100, false, 3.0, false, smallTag},
    {"mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, 44100, false},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 48000, false, 3.0, true, smallTag},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "64k", "-ac", "2", "-write_xing", "0"}, 22050, false, 40.0, false},
    {"mp3", {"-c:a", "libmp3lame", "-q:a", "6"}, 22050, false, 10.4},
    // Noise substitution draws from a random state that a seek cannot restore, so it is off
    // here: with it, the same frames decode to different noise, wherever the seek lands.
    {"m4a", {"-c:a", "aac", "-b:a", "128k", "-aac_pns", "0"}, 44100, false},
    {"m4a", {"-c:a", "aac", "-b:a", "128k", "-aac_pns", "0"}, 48000, false, 10.37},
    {"m4a", {"-c:a", "alac"}, 44100, true, 10.37},
    {"m4a", {"-c:a", "aac", "-b:a", "96k", "-aac_pns", "0", "-movflags", "frag_keyframe+empty_moov"}, 44100, false, 3.0, false},
    {"aac", {"-c:a", "aac", "-b:a", "96k", "-aac_pns", "0"}, 44100, false, 3.0, false},
    {"aac", {"-c:a", "aac", "-b:a", "96k", "-aac_pns", "0"}, 44100, false, 3.0, false, smallTag},
    {"ogg", {"-c:a", "libvorbis", "-q:a", "3"}, 44100, false, 3.0, false},
    {"opus", {"-c:a", "libopus", "-b:a", "96k"}, 48000, false, 3.0, false},
};

class AudioFileReaderFormats : public ::testing::TestWithParam<Fixture> {};

} // namespace

TEST_P(AudioFileReaderFormats, lengthIsExactAndSeeksLandOnTheFrame)
{
    const Fixture &f = GetParam();
    TempFolder dir;
    const QString path = dir.path(QString("sweep.") + f.name);
    ASSERT_TRUE(makeFixture(path, f));

    auto reader = AudioFileReader::open(path);
    EXPECT_EQ(reader->channelCount(), 2);
    EXPECT_EQ(reader->sampleRate(), f.sampleRate);
    EXPECT_EQ(reader->fileFormat().isLossless, f.lossless);
    const std::int64_t length = reader->length();
    auto another = reader->openAnother();
    const auto all = readAll(*reader);
    EXPECT_EQ(std::int64_t(all[0].size()), length) << f.encoder.join(' ').toStdString();
    if (f.gapless)
        EXPECT_EQ(length, std::llround(f.seconds * f.sampleRate));
    else
        EXPECT_NEAR(double(length) / f.sampleRate, f.seconds, 0.1);
    EXPECT_EQ(reader->framePosition(), length);
    EXPECT_EQ(reader->length(), length);
    // A second reader, which measures nothing, reads the very same frames.
    EXPECT_EQ(readAll(*another), all);

    const std::int64_t positions[] = {0, 1, 1500, length / 3, length / 2 + 17, length - 2500, 700, length - 1};
    for (std::int64_t n : positions) {
        reader->setFramePosition(n);
        EXPECT_EQ(reader->framePosition(), n);
        std::vector<std::vector<float>> block;
        const std::int64_t got = reader->read(block, 2000);
        ASSERT_EQ(got, std::min<std::int64_t>(2000, length - n)) << n;
        double worst = 0;
        for (int c = 0; c < 2; ++c)
            for (std::int64_t i = 0; i < got; ++i)
                worst = std::max(worst, double(std::fabs(block[size_t(c)][size_t(i)] - all[size_t(c)][size_t(n + i)])));
        EXPECT_EQ(worst, 0.0) << "seek to " << n << " in " << f.name << " " << f.encoder.join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFileReaderFormats, ::testing::ValuesIn(fixtures),
                         [](const auto &info) { return std::string(info.param.name) + std::to_string(info.index); });

TEST(AudioFileReader, refusesWhatIsNotAudio)
{
    TempFolder dir;
    const QString text = dir.write("notes.mp3", "this is not audio at all, just text pretending to be an mp3 file");
    const QString empty = dir.write("empty.wav", "");
    const QString tagOnly = dir.write("tag.mp3", test::id3v2UserTextTag(5));
    EXPECT_THROW(AudioFileReader::open(text), AudioFileError);
    EXPECT_THROW(AudioFileReader::open(empty), AudioFileError);
    EXPECT_THROW(AudioFileReader::open(tagOnly), AudioFileError);
    EXPECT_THROW(AudioFileReader::open(dir.path("missing.flac")), AudioFileError);
    EXPECT_THROW(AudioFileReader::open(dir.path()), AudioFileError);
}

TEST(AudioFileReader, aStoppedOpeningIsCancelled)
{
    TempFolder dir;
    const QString path = dir.path("tone.aac");
    ASSERT_TRUE(makeFixture(path, {"aac", {"-c:a", "aac"}, 44100, false}));
    std::stop_source stop;
    stop.request_stop();
    try {
        AudioFileReader::open(path, stop.get_token());
        FAIL() << "opened";
    } catch (const AudioFileError &error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::cancelled);
    }
}

// Cut in the middle: the headers state more than the file holds.
TEST(AudioFileReader, aTruncatedFileReadsWhatIsThere)
{
    const Fixture cases[] = {
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, 44100, false},
        {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, false},
        {"flac", {"-c:a", "flac"}, 44100, true},
        {"wav", {"-c:a", "pcm_s16le"}, 44100, true},
    };
    for (const Fixture &f : cases) {
        SCOPED_TRACE(f.encoder.join(' ').toStdString());
        TempFolder dir;
        const QString path = dir.path(QString("whole.") + f.name);
        ASSERT_TRUE(makeFixture(path, f));
        const QByteArray bytes = test::contents(path);
        const QString cut = dir.write(QString("cut.") + f.name, bytes.left(bytes.size() / 2 + 101));

        auto reader = AudioFileReader::open(cut);
        const std::int64_t length = reader->length();
        const auto all = readAll(*reader);
        EXPECT_EQ(std::int64_t(all[0].size()), length);
        EXPECT_NEAR(double(length) / 44100, 1.5, 0.1);
    }
}

TEST(AudioFileReader, anotherReaderOfTheSameFileReadsTheSameFramesAlongside)
{
    TempFolder dir;
    const QString path = dir.path("vbr.mp3");
    ASSERT_TRUE(makeFixture(path, {"mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, 44100, false}));
    auto reader = AudioFileReader::open(path);
    const auto all = readAll(*reader);
    auto other = reader->openAnother();
    EXPECT_EQ(other->length(), reader->length());
    EXPECT_EQ(other->framePosition(), 0);
    reader->setFramePosition(1000);
    other->setFramePosition(40000);
    std::vector<std::vector<float>> a;
    std::vector<std::vector<float>> b;
    ASSERT_EQ(reader->read(a, 500), 500);
    ASSERT_EQ(other->read(b, 500), 500);
    for (size_t i = 0; i < 500; ++i) {
        ASSERT_EQ(a[0][i], all[0][1000 + i]);
        ASSERT_EQ(b[1][i], all[1][40000 + i]);
    }
    QFile::remove(path);
    EXPECT_THROW(reader->openAnother(), AudioFileError);
}

namespace {

struct Joined {
    const char *name;
    const char *extension;
    QStringList encoder;
    int firstChannels;
    int secondChannels;
};

// One tone file of `channels` channels, encoded as told.
QByteArray part(const TempFolder &dir, const Joined &j, int channels, int index)
{
    const QString path = dir.path(QString("part%1.%2").arg(index).arg(j.extension));
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                     "-ac", QString::number(channels)};
    args << j.encoder << path;
    return test::runFfmpeg(args) ? test::contents(path) : QByteArray();
}

} // namespace

// Files joined end to end (a chained Ogg, two MP3s or ADTS streams one after the other) whose
// parts differ in channels: each part is read in the first part's layout.
TEST(AudioFileReader, aStreamWhoseChannelsChangeIsReadInItsFirstLayout)
{
    const Joined cases[] = {
        {"MP3, stereo then mono", "mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 2, 1},
        {"MP3, mono then stereo", "mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 1, 2},
        {"Ogg, stereo then mono", "ogg", {"-c:a", "libvorbis"}, 2, 1},
        {"Ogg, 5.1 then stereo", "ogg", {"-c:a", "libvorbis"}, 6, 2},
        {"ADTS, stereo then mono", "aac", {"-c:a", "aac", "-aac_pns", "0"}, 2, 1},
    };
    for (const Joined &j : cases) {
        SCOPED_TRACE(j.name);
        TempFolder dir;
        const QByteArray first = part(dir, j, j.firstChannels, 1);
        const QByteArray second = part(dir, j, j.secondChannels, 2);
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        const QString path = dir.write(QString("joined.") + j.extension, first + second);

        auto reader = AudioFileReader::open(path);
        ASSERT_EQ(reader->channelCount(), j.firstChannels);
        const std::int64_t length = reader->length();
        const auto all = readAll(*reader);
        EXPECT_EQ(std::int64_t(all[0].size()), length);
        EXPECT_NEAR(double(length) / 44100, 4.0, 0.1);
        for (const auto &channel : all)
            for (float v : channel)
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
        // Mono spread to stereo plays at full level on both sides, as mono does.
        if (j.secondChannels == 1) {
            const size_t tail = all[0].size() - 20000;
            for (size_t i = tail; i < all[0].size(); ++i)
                ASSERT_EQ(all[0][i], all[1][i]) << i;
            float peak = 0;
            for (size_t i = tail; i < all[0].size(); ++i)
                peak = std::max(peak, std::fabs(all[1][i]));
            EXPECT_GT(peak, 0.05f);
        }
        // Reading from the middle of the second part works the same.
        reader->setFramePosition(length - 30000);
        std::vector<std::vector<float>> block;
        ASSERT_EQ(reader->read(block, 10000), 10000);
        for (int c = 0; c < reader->channelCount(); ++c)
            for (size_t i = 0; i < 10000; ++i)
                ASSERT_EQ(block[size_t(c)][i], all[size_t(c)][size_t(length - 30000) + i]);
    }
}

// The stream header's total of samples may be wrong (a damaged or hand-edited file) or 0
// (unknown): the frames are what count.
TEST(AudioFileReader, aFlacHeaderThatMisstatesTheLengthIsNotBelieved)
{
    TempFolder dir;
    const QString path = dir.path("true.flac");
    ASSERT_TRUE(makeFixture(path, {"flac", {"-c:a", "flac"}, 44100, true}));
    const QByteArray bytes = test::contents(path);
    ASSERT_TRUE(bytes.startsWith("fLaC"));
    // STREAMINFO follows the four-byte block header; its total is the 36 bits from byte 13.
    constexpr int at = 8 + 13;
    const std::int64_t truth = 3 * 44100;
    for (const std::int64_t stated : {truth / 2, truth * 2, std::int64_t(0)}) {
        SCOPED_TRACE(stated);
        QByteArray edited = bytes;
        edited[at] = char((std::uint8_t(edited[at]) & 0xF0) | ((stated >> 32) & 0x0F));
        for (int i = 0; i < 4; ++i)
            edited[at + 1 + i] = char((stated >> (24 - 8 * i)) & 0xFF);
        const QString misstated = dir.write("misstated.flac", edited);

        auto reader = AudioFileReader::open(misstated);
        EXPECT_EQ(reader->length(), truth);
        EXPECT_EQ(std::int64_t(readAll(*reader)[0].size()), truth);
    }
}

// An encoder header that counts 2^32 − 1 frames in a file of a few kilobytes: the frames are
// counted instead.
TEST(AudioFileReader, anMp3HeaderClaimingMoreFramesThanTheFileHoldsIsNotBelieved)
{
    TempFolder dir;
    const QString path = dir.path("tone.mp3");
    ASSERT_TRUE(makeFixture(path, {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, false}));
    QByteArray bytes = test::contents(path);
    const qsizetype info = bytes.indexOf("Info");
    ASSERT_GT(info, 0);
    ASSERT_EQ(std::uint8_t(bytes[info + 7]) & 1, 1); // a frame count follows the flags
    bytes.replace(info + 8, 4, QByteArray(4, '\xFF'));
    const QString claimed = dir.write("claims.mp3", bytes);

    auto reader = AudioFileReader::open(claimed);
    EXPECT_NEAR(double(reader->length()) / 44100, 3.0, 0.1);
    EXPECT_EQ(std::int64_t(readAll(*reader)[0].size()), reader->length());
}

// Tens of thousands of tag frames in front of the audio, as some taggers leave them: the
// tag is stepped over and the audio read as without it.
TEST(AudioFileReader, aLeadingTagOfManyFramesIsSteppedOver)
{
    TempFolder dir;
    const QString plain = dir.path("plain.mp3");
    ASSERT_TRUE(makeFixture(plain, {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, false}));
    const QByteArray tag = test::id3v2UserTextTag(40000);
    ASSERT_GT(tag.size(), 800 * 1000);
    const QString tagged = dir.write("tagged.mp3", tag + test::contents(plain));

    auto a = AudioFileReader::open(plain);
    auto b = AudioFileReader::open(tagged);
    EXPECT_EQ(b->length(), a->length());
    EXPECT_EQ(b->length(), 3 * 44100);
    EXPECT_EQ(readAll(*b), readAll(*a));
    b->setFramePosition(100000);
    a->setFramePosition(100000);
    std::vector<std::vector<float>> x;
    std::vector<std::vector<float>> y;
    EXPECT_EQ(b->read(x, 1000), 1000);
    a->read(y, 1000);
    EXPECT_EQ(x, y);
}

// Tags after the audio (ID3v1, APE) and a second file joined after the first: the encoder
// header's counts describe only the first case.
TEST(AudioFileReader, whatFollowsAnMp3StreamDecidesWhetherItsHeaderIsBelieved)
{
    TempFolder dir;
    const QString path = dir.path("tone.mp3");
    ASSERT_TRUE(makeFixture(path, {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, false}));
    const QByteArray bytes = test::contents(path);
    QByteArray id3v1("TAG");
    id3v1 += QByteArray(125, ' ');
    QByteArray ape("APETAGEX");
    ape += QByteArray("\xD0\x07\x00\x00\x20\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16) + QByteArray(8, '\0');
    const struct {
        const char *name;
        QByteArray file;
        double seconds;
    } cases[] = {
        {"ID3v1 after the audio", bytes + id3v1, 3.0},
        {"APE tag and ID3v1 after the audio", bytes + ape + id3v1, 3.0},
        {"another file after it", bytes + bytes, 6.0},
        {"the same file after it, tagged", bytes + test::id3v2UserTextTag(2) + bytes, 6.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = AudioFileReader::open(dir.write("case.mp3", c.file));
        const std::int64_t length = reader->length();
        EXPECT_EQ(std::int64_t(readAll(*reader)[0].size()), length);
        EXPECT_NEAR(double(length) / 44100, c.seconds, 0.1);
    }
}

namespace {

// A minute of music-like sound whose packets vary in size: sweeps that swell and fade, and
// noise that comes and goes.
const QString variedMinute = QStringLiteral(
    "aevalsrc=0.5*sin(2*PI*(200+300*t)*t)*(1+sin(3*t))/2+0.2*random(0)*gt(sin(t)\\,0)|0.4*sin(2*PI*(900-10*t)*t):s=%1:d=60");

QString varied(const TempFolder &dir, const QString &name, int rate, const QStringList &encoder)
{
    const QString path = dir.path(name);
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", variedMinute.arg(rate)};
    args << encoder << path;
    return test::runFfmpeg(args) ? path : QString();
}

// Makes the file `extra` bytes longer with zeros, without writing them (as a download
// pre-allocates its file).
bool padWithZeros(const QString &path, qint64 extra)
{
    QFile file(path);
    return file.resize(file.size() + extra);
}

std::int64_t framesDelivered(AudioFileReader &reader)
{
    std::vector<std::vector<float>> block;
    std::int64_t total = 0;
    for (std::int64_t n; (n = reader.read(block, 65536)) > 0;)
        total += n;
    return total;
}

} // namespace

// The durations the Ogg demuxer gives Vorbis packets fall short of what some of them decode
// to, by 0.2 s a minute here: the length comes from the last page, and reading goes on to
// the stream's end.
TEST(AudioFileReader, anOggStreamIsReadToItsLastSample)
{
    const struct {
        const char *name;
        int rate;
        QStringList encoder;
        std::int64_t packet; // the most one packet decodes to
    } cases[] = {
        {"vorbis.ogg", 44100, {"-c:a", "libvorbis", "-q:a", "5"}, 1024},
        {"opus.opus", 48000, {"-c:a", "libopus", "-b:a", "96k"}, 960},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QString path = varied(dir, c.name, c.rate, c.encoder);
        ASSERT_FALSE(path.isEmpty());
        auto reader = AudioFileReader::open(path);
        const std::int64_t length = reader->length();
        EXPECT_NEAR(double(length), 60.0 * c.rate, double(c.packet));
        EXPECT_EQ(framesDelivered(*reader), length);
        EXPECT_EQ(reader->length(), length);
    }
}

// A setup header with bytes after its framing bit, which FFmpeg refuses and libvorbis reads.
TEST(AudioFileReader, aFileFfmpegCannotOpenIsReadThroughLibsndfile)
{
    TempFolder dir;
    const QString plain = dir.path("plain.ogg");
    ASSERT_TRUE(makeFixture(plain, {"ogg", {"-c:a", "libvorbis", "-q:a", "4"}, 44100, false}));
    const QByteArray padded = test::withPaddedVorbisSetup(test::contents(plain), 4);
    ASSERT_FALSE(padded.isEmpty());
    const QString path = dir.write("padded.ogg", padded);
    ASSERT_FALSE(test::runFfmpeg({"-v", "error", "-i", path, "-f", "null", "-"}));

    auto reference = AudioFileReader::open(plain);
    auto reader = AudioFileReader::open(path);
    EXPECT_EQ(reader->fileFormat().codecName, "vorbis");
    EXPECT_EQ(reader->fileFormat().containerName, "ogg");
    EXPECT_EQ(reader->sampleRate(), 44100);
    EXPECT_EQ(reader->channelCount(), 2);
    EXPECT_TRUE(reader->isLengthKnown());
    const std::int64_t length = reader->length();
    EXPECT_EQ(length, reference->length());
    auto another = reader->openAnother();
    const auto all = readAll(*reader);
    EXPECT_EQ(std::int64_t(all[0].size()), length);
    // Another decoder of the same stream: the same sound, to within its rounding.
    const auto expected = readAll(*reference);
    double worst = 0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < all[c].size(); ++i)
            worst = std::max(worst, double(std::fabs(all[c][i] - expected[c][i])));
    EXPECT_LT(worst, 1e-3);
    EXPECT_EQ(readAll(*another), all);

    for (const std::int64_t n : {std::int64_t(0), length / 3, std::int64_t(7), length - 2500, length / 2 + 17}) {
        reader->setFramePosition(n);
        std::vector<std::vector<float>> block;
        ASSERT_EQ(reader->read(block, 2000), std::min<std::int64_t>(2000, length - n));
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < block[c].size(); ++i)
                ASSERT_EQ(block[c][i], all[c][size_t(n) + i]) << "seek to " << n;
    }
}

// FLAC of 32 bits, which neither this FFmpeg nor libsndfile decodes: no file to play, rather
// than a file that plays silence. The same stream at 24 bits reads.
TEST(AudioFileReader, aStreamNoDecoderReadsCannotBeOpened)
{
    TempFolder dir;
    const QString readable = dir.write("deep24.flac", test::verbatimFlac(24, 30000));
    auto reader = AudioFileReader::open(readable);
    EXPECT_EQ(reader->length(), 30000);
    const auto all = readAll(*reader);
    ASSERT_EQ(all[0].size(), 30000u);
    EXPECT_NEAR(all[0][100], 0.5 * std::sin(2 * M_PI * (200 + 300 * 100 / 44100.0) * 100 / 44100.0), 1e-6);

    const QString deep = dir.write("deep32.flac", test::verbatimFlac(32, 30000));
    EXPECT_THROW(AudioFileReader::open(deep), AudioFileError);
}

// A file of zeros with an audio extension (a download that was never written) is no audio,
// and reading it reads no more than the search for packets may.
TEST(AudioFileReader, aFileOfZerosIsNoAudio)
{
    TempFolder dir;
    for (const char *name : {"zeros.mp3", "zeros.aac", "zeros.flac", "zeros.ogg", "zeros.m4a", "zeros.wav"}) {
        SCOPED_TRACE(name);
        const QString path = dir.write(name, QByteArray());
        ASSERT_TRUE(QFile(path).resize(qint64(300) << 20));
        EXPECT_THROW(AudioFileReader::open(path), AudioFileError);
        QFile::remove(path);
    }
}

// Zeros after the audio (a file padded to a size given in advance) are not audio: the length
// is the audio's, and a stream that goes on after more zeros than the search for packets
// reads ends before them.
TEST(AudioFileReader, zerosAfterTheAudioAreNotPartOfIt)
{
    const Fixture marked{"mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, false};
    const Fixture unmarked{"mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, 44100, false};
    const Fixture adts{"aac", {"-c:a", "aac", "-b:a", "96k", "-aac_pns", "0"}, 44100, false};
    const qint64 gap = AudioFileReader::packetSearchBytes + (qint64(1) << 20);
    for (const Fixture &f : {marked, unmarked, adts}) {
        SCOPED_TRACE(f.encoder.join(' ').toStdString());
        TempFolder dir;
        const QString path = dir.path(QString("tone.") + f.name);
        ASSERT_TRUE(makeFixture(path, f));
        const std::int64_t length = AudioFileReader::open(path)->length();

        const QString padded = dir.path(QString("padded.") + f.name);
        ASSERT_TRUE(QFile::copy(path, padded));
        ASSERT_TRUE(padWithZeros(padded, gap));
        auto reader = AudioFileReader::open(padded);
        EXPECT_EQ(reader->length(), length);
        EXPECT_EQ(framesDelivered(*reader), length);

        // The same audio again after the zeros is never reached.
        const QString joined = dir.path(QString("joined.") + f.name);
        ASSERT_TRUE(QFile::copy(padded, joined));
        {
            QFile file(joined);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(test::contents(path));
        }
        auto cut = AudioFileReader::open(joined);
        EXPECT_LT(double(cut->length()) / 44100, 3.2);
        EXPECT_EQ(framesDelivered(*cut), cut->length());
    }
}

// Opened for playing, a file whose length is not stated reads at once and has its length
// counted beside; one that states it says so at once.
TEST(AudioFileReader, aLengthNotStatedIsCountedInTheBackground)
{
    TempFolder dir;
    const QString unmarked = dir.path("unmarked.mp3");
    ASSERT_TRUE(makeFixture(unmarked, {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, 44100, false, 20.0}));
    const std::int64_t exact = AudioFileReader::open(unmarked)->length();

    std::mutex lock;
    std::condition_variable changed;
    int reports = 0;
    auto reader = AudioFileReader::openForPlayback(unmarked, {}, [&] {
        std::lock_guard guard(lock);
        ++reports;
        changed.notify_all();
    });
    ASSERT_GT(reader->length(), 0);
    // Reading is not held to the estimate: it goes to the end, whenever the count arrives.
    EXPECT_EQ(framesDelivered(*reader), exact);
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::minutes(2), [&] { return reports > 0; }));
    }
    EXPECT_TRUE(reader->isLengthKnown());
    EXPECT_EQ(reader->length(), exact);
    reader.reset();
    EXPECT_EQ(reports, 1);

    const QString marked = dir.path("marked.mp3");
    ASSERT_TRUE(makeFixture(marked, {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, false, 20.0}));
    bool called = false;
    auto stated = AudioFileReader::openForPlayback(marked, {}, [&] { called = true; });
    EXPECT_TRUE(stated->isLengthKnown());
    EXPECT_EQ(stated->length(), 20 * 44100);
    stated.reset();
    EXPECT_FALSE(called);
}

// The player's reader lends the streams it opened to the engine's first reader: that one and
// the ones after it read what a fresh open reads, the lender still reads whole should it be
// read, and a length counted beside goes on while the lender lives, whatever the lent reader does.
TEST(AudioFileReader, lentStreamsReadWhatAFreshOpenReads)
{
    TempFolder dir;
    const QString m4a = dir.path("sweep.m4a");
    ASSERT_TRUE(makeFixture(m4a, {"m4a", {"-c:a", "aac", "-b:a", "128k"}, 44100, false}));
    const auto expected = readAll(*AudioFileReader::open(m4a));

    auto lender = AudioFileReader::openForPlayback(m4a, {}, [] {});
    lender->lendStreamsToNextOpen();
    auto first = lender->openAnother();
    auto second = lender->openAnother();
    EXPECT_EQ(readAll(*first), expected);
    EXPECT_EQ(readAll(*second), expected);
    EXPECT_EQ(readAll(*lender), expected);
    lender->setFramePosition(1000);
    EXPECT_EQ(lender->framePosition(), 1000);

    const QString unmarked = dir.path("unmarked.mp3");
    ASSERT_TRUE(makeFixture(unmarked, {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, 44100, false, 20.0}));
    const std::int64_t exact = AudioFileReader::open(unmarked)->length();
    std::mutex lock;
    std::condition_variable changed;
    bool counted = false;
    auto counting = AudioFileReader::openForPlayback(unmarked, {}, [&] {
        std::lock_guard guard(lock);
        counted = true;
        changed.notify_all();
    });
    counting->lendStreamsToNextOpen();
    counting->openAnother().reset();
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::minutes(2), [&] { return counted; }));
    }
    EXPECT_EQ(counting->length(), exact);
}
