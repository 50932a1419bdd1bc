#include "platform/AudioFileReader.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

struct Fixture {
    const char *name;
    QStringList encoder; // ffmpeg output options
    int sampleRate;
    bool lossless;
    double seconds = 3.0;
};

// A two-channel sweep that never repeats, so that a frame read from the wrong place shows.
bool makeFixture(const QString &path, const Fixture &f)
{
    const double seconds = f.seconds;
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("aevalsrc=0.5*sin(2*PI*(200+300*t)*t)|0.4*sin(2*PI*(900-100*t)*t):s=%1:d=%2").arg(f.sampleRate).arg(seconds)};
    args << f.encoder << path;
    return test::runFfmpeg(args);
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

const Fixture fixtures[] = {
    {"wav", {"-c:a", "pcm_s16le"}, 44100, true},
    {"aiff", {"-c:a", "pcm_s16be"}, 44100, true},
    {"flac", {"-c:a", "flac"}, 48000, true},
    {"caf", {"-c:a", "pcm_s24le"}, 44100, true},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, 44100, false},
    {"mp3", {"-c:a", "libmp3lame", "-q:a", "4"}, 44100, false},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "64k", "-ac", "2", "-write_xing", "0"}, 22050, false, 40.0},
    // Noise substitution draws from a random state that a seek cannot restore, so it is off
    // here: with it, the same frames decode to different noise, wherever the seek lands.
    {"m4a", {"-c:a", "aac", "-b:a", "128k", "-aac_pns", "0"}, 44100, false},
    {"aac", {"-c:a", "aac", "-b:a", "96k", "-aac_pns", "0"}, 44100, false},
    {"ogg", {"-c:a", "libvorbis", "-q:a", "3"}, 44100, false},
    {"opus", {"-c:a", "libopus", "-b:a", "96k"}, 48000, false},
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
    const auto all = readAll(*reader);
    const std::int64_t length = reader->length();
    EXPECT_EQ(std::int64_t(all[0].size()), length) << f.encoder.join(' ').toStdString();
    EXPECT_NEAR(double(length) / f.sampleRate, f.seconds, 0.1);
    EXPECT_EQ(reader->framePosition(), length);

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
    EXPECT_THROW(AudioFileReader::open(text), AudioFileError);
    EXPECT_THROW(AudioFileReader::open(empty), AudioFileError);
    EXPECT_THROW(AudioFileReader::open(dir.path("missing.flac")), AudioFileError);
    EXPECT_THROW(AudioFileReader::open(dir.path()), AudioFileError);
}

TEST(AudioFileReader, aTruncatedFileReadsWhatIsThere)
{
    TempFolder dir;
    const QString path = dir.path("whole.mp3");
    ASSERT_TRUE(makeFixture(path, {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, 44100, false}));
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.write("cut.mp3", bytes.left(bytes.size() / 2 + 101));

    auto reader = AudioFileReader::open(cut);
    const auto all = readAll(*reader);
    EXPECT_EQ(std::int64_t(all[0].size()), reader->length());
    EXPECT_NEAR(double(reader->length()) / 44100, 1.5, 0.1);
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
