/*
 * Encodes tones with ffmpeg and compares three accounts of each file: ContainerFacts reading the
 * headers, AssetMetadata held to the demuxer, and AssetMetadata choosing for itself. The demuxer's
 * answer is the reference, and equality is exact. Each fixture is tried plain and then with a
 * large cover, as one parameterized test named after its file.
 */
#include "platform/AssetMetadata.h"
#include "platform/ContainerFacts.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <iomanip>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

// A fixture: what ffmpeg makes of a tone, and whether the container's headers (rather than
// FFmpeg) are expected to tell its facts.
struct FixtureCase {
    // Serves as the output file name, whose extension picks ffmpeg's container, and as the source
    // of the test's name.
    const char *name;
    // Output options, placed after the input and before the path, where ffmpeg applies them to the
    // encoded file.
    QStringList options;
    // Length asked of the tone generator. At 44100 Hz, 2.3456 s is 103440.96 samples, so the end
    // falls between two samples.
    double seconds;
    int rate;
    // False means the header reader must give no answer at all, not merely a different one.
    bool fromHeaders;
};

// Lengths that are no whole number of milliseconds or packets, so that rounding shows.
const FixtureCase fixtureCases[] = {
    {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 2.3456, 44100, true},
    {"vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "2"}, 3.0101, 48000, true},
    {"mpeg2.mp3", {"-c:a", "libmp3lame", "-q:a", "5", "-ar", "22050"}, 1.777, 22050, true},
    {"id3v1.mp3", {"-c:a", "libmp3lame", "-b:a", "96k", "-write_id3v1", "1", "-metadata", "title=T"}, 2.5, 32000, true},
    {"unmarked.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0"}, 2.2, 44100, false},
    {"s16.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, 2.0003, 44100, true},
    {"s24.flac", {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, 1.3, 96000, true},
    {"s16.wav", {"-c:a", "pcm_s16le"}, 2.0007, 44100, true},
    {"s24.wav", {"-c:a", "pcm_s24le"}, 1.5, 48000, true},
    {"f32.wav", {"-c:a", "pcm_f32le"}, 1.25, 44100, true},
    {"u8.wav", {"-c:a", "pcm_u8"}, 1.1, 22050, true},
    {"alaw.wav", {"-c:a", "pcm_alaw"}, 1.0, 8000, true},
    {"s16.aiff", {"-c:a", "pcm_s16be"}, 2.0009, 44100, true},
    {"s24.aiff", {"-c:a", "pcm_s24be"}, 1.4, 96000, true},
    {"aac.m4a", {"-c:a", "aac", "-b:a", "160k"}, 2.3456, 44100, true},
    {"aac48.m4a", {"-c:a", "aac", "-b:a", "96k"}, 4.0001, 48000, true},
    {"alac.m4a", {"-c:a", "alac"}, 2.3456, 44100, true},
    {"vorbis.ogg", {"-c:a", "libvorbis", "-q:a", "4"}, 2.3456, 44100, true},
    {"vorbis48.ogg", {"-c:a", "libvorbis", "-b:a", "64k"}, 5.5, 48000, true},
    {"opus.opus", {"-c:a", "libopus", "-b:a", "64k"}, 2.3456, 48000, false},
    {"adts.aac", {"-c:a", "aac", "-b:a", "96k"}, 2.0, 44100, false},
};

bool encode(const QString &path, const FixtureCase &c)
{
    // The bar in the expression separates two channels, 440 Hz and 550 Hz, so the fixtures start
    // as stereo. Input metadata is dropped first; a title given in the case's own options is still
    // written.
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*550*t):s=%1:d=%2").arg(c.rate).arg(c.seconds),
                     "-map_metadata", "-1"};
    args << c.options << path;
    return test::runFfmpeg(args);
}

std::optional<AssetMetadata::Facts> fromHeaders(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    ::fstat(fd, &status);
    AssetMetadata asset(path);
    // The tag file is handed over as a callback, so the reader decides whether to ask for it. The
    // lambda holds a reference to asset, which therefore has to live until read returns.
    auto facts = ContainerFacts::read(fd, status.st_size, [&asset] { return asset.tagFile(); });
    ::close(fd);
    return facts;
}

AssetMetadata::Facts fromDemuxer(const QString &path)
{
    AssetMetadata asset(path, AssetMetadata::FactSource::demuxerOnly);
    // Filled by position: duration, track, byte count. The test body builds its own Facts in the
    // same order.
    return {asset.duration(), asset.firstAudioTrack(), asset.audioDataByteCount()};
}

// Every fact, to the last bit.
std::string describe(const std::optional<AssetMetadata::Facts> &facts)
{
    if (!facts)
        return "none";
    std::ostringstream out;
    // std::to_string stops at six decimals, so the duration is printed again in parentheses with
    // 17 significant digits, enough to tell any two doubles apart.
    out << std::setprecision(17) << "duration " << (facts->duration ? std::to_string(*facts->duration) : "none");
    if (facts->duration)
        out << " (" << *facts->duration << ")";
    out << " bytes " << (facts->audioBytes ? std::to_string(*facts->audioBytes) : "none");
    if (const auto &track = facts->track) {
        // A missing data rate prints as -1, which keeps it distinct from a rate of zero.
        out << " rate " << (track->estimatedDataRate ? double(*track->estimatedDataRate) : -1.0);
        if (const auto &d = track->description)
            out << " sampleRate " << d->sampleRate << " format " << d->formatID << " flags " << d->formatFlags << " bits "
                << d->bitsPerChannel;
    } else {
        out << " no track";
    }
    return out.str();
}

// A PNG signature followed by a repeating byte pattern, not a picture that decodes. An Ogg page
// carries at most 65,025 bytes of data, so 300,000 bytes need at least five pages.
const QByteArray cover = [] {
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; bytes.size() < 300'000; ++i)
        bytes.append(char(qint64(i) * 7919 % 251));
    return bytes;
}();

// Holds no state of its own; it only ties the parameterized test to the fixture table.
class ContainerFactsCases : public ::testing::TestWithParam<FixtureCase> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in FixtureCase's
// namespace. Without it, failures would show the parameter as raw bytes.
void PrintTo(const FixtureCase &c, std::ostream *os)
{
    *os << c.name;
}

} // namespace

// The container's headers tell exactly what FFmpeg's demuxer tells, with and without a cover
// (which moves the audio and, in Ogg, spreads the comment over many pages); the files they
// cannot answer for are left to the demuxer.
TEST_P(ContainerFactsCases, tellWhatTheDemuxerTells)
{
    const FixtureCase &c = GetParam();
    TempFolder dir;
    for (const bool withCover : {false, true}) {
        SCOPED_TRACE(withCover ? "with cover" : "without cover");
        const QString path = dir.path(QString(withCover ? "cover-" : "plain-") + c.name);
        ASSERT_TRUE(encode(path, c));
        // The .aac fixture gets no picture, so its second pass repeats the plain check under
        // another file name.
        if (withCover && !QString(c.name).endsWith(".aac"))
            test::addPicture(path, {cover, "image/png", 3});
        const std::optional<AssetMetadata::Facts> headers = fromHeaders(path);
        const AssetMetadata::Facts demuxer = fromDemuxer(path);
        // Guards the comparison: two sets of empty facts would be equal and prove nothing.
        ASSERT_TRUE(demuxer.duration && demuxer.track);
        EXPECT_EQ(headers.has_value(), c.fromHeaders) << describe(headers);
        if (headers) {
            EXPECT_EQ(*headers, demuxer) << "headers: " << describe(headers) << "\ndemuxer: " << describe(demuxer);
        }
        // Opened without naming a fact source, as ordinary callers would. It must match the
        // demuxer even for fixtures whose headers give no answer.
        AssetMetadata asset(path);
        EXPECT_EQ(AssetMetadata::Facts({asset.duration(), asset.firstAudioTrack(), asset.audioDataByteCount()}), demuxer);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ContainerFactsCases, ::testing::ValuesIn(fixtureCases), [](const auto &info) {
    std::string name = info.param.name;
    // GoogleTest allows only letters, digits and underscores here, so "cbr.mp3" becomes "cbr_mp3".
    // Two fixture names differing only in punctuation would collide. The cast matters because
    // std::isalnum is undefined for negative char values.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});
