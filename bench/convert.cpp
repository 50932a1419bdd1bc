// FLAC → MP3 320 kbit/s conversion of the track converter next to the same work done plainly
// in the same process: a libavcodec decoding loop feeding the encoder bridge at the converter's
// quality (LAME's algorithm quality 2) and writing the file. The phases run interleaved, run
// after run, and are timed in processor time of this thread, so that a busy machine slows
// none of them more than another; a decode through the program's reader, the same plain
// decode and the encoder alone show where the time goes.
//
//   bench_convert [seconds of audio, default 180] [runs, default 3]
#include "bench/BenchSupport.h"
#include "bench/LibavDecode.h"
#include "core/bridge/Mp3Encoder.h"
#include "core/convert/TrackConverter.h"
#include "platform/AudioFileReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace moravel;
using Bench::ThreadCpuClock;

namespace {

constexpr int quality = 2; // the converter's
constexpr int bitrate = 320;
constexpr int chunkFrames = 16384;

// Encodes interleaved stereo through the bridge in chunks, writing every byte to `out`.
void encode(const std::vector<float> &interleaved, QFile *out)
{
    mp3enc_handle *encoder = mp3enc_new(44100, 2, bitrate, 0, quality);
    std::vector<unsigned char> bytes(49152);
    const std::int64_t frames = std::int64_t(interleaved.size() / 2);
    for (std::int64_t done = 0; done < frames; done += chunkFrames) {
        const int n = mp3enc_encode_float(encoder, interleaved.data() + 2 * done,
                                          int32_t(std::min<std::int64_t>(chunkFrames, frames - done)), bytes.data(),
                                          int32_t(bytes.size()));
        if (out && n > 0)
            out->write(reinterpret_cast<const char *>(bytes.data()), n);
    }
    const int n = mp3enc_flush(encoder, bytes.data(), int32_t(bytes.size()));
    if (out && n > 0)
        out->write(reinterpret_cast<const char *>(bytes.data()), n);
    mp3enc_free(encoder);
}

// The plain reference: decode, interleave, encode and write, chunk by chunk.
void plainConversion(const QString &flac, const QString &mp3)
{
    QFile out(mp3);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    mp3enc_handle *encoder = mp3enc_new(44100, 2, bitrate, 0, quality);
    std::vector<unsigned char> bytes(49152);
    std::vector<float> interleaved;
    Bench::decodeWithLibav(flac, [&](const float *const *planes, int frames) {
        interleaved.resize(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            interleaved[size_t(i) * 2] = planes[0][i];
            interleaved[size_t(i) * 2 + 1] = planes[1][i];
        }
        const int n = mp3enc_encode_float(encoder, interleaved.data(), frames, bytes.data(), int32_t(bytes.size()));
        if (n > 0)
            out.write(reinterpret_cast<const char *>(bytes.data()), n);
    });
    const int n = mp3enc_flush(encoder, bytes.data(), int32_t(bytes.size()));
    if (n > 0)
        out.write(reinterpret_cast<const char *>(bytes.data()), n);
    mp3enc_free(encoder);
}

std::vector<float> decodeWithReader(const QString &flac)
{
    std::vector<float> interleaved;
    const auto reader = AudioFileReader::open(flac);
    std::vector<std::vector<float>> block;
    while (const std::int64_t n = reader->read(block, chunkFrames)) {
        for (std::int64_t i = 0; i < n; ++i) {
            interleaved.push_back(block[0][size_t(i)]);
            interleaved.push_back(block[1][size_t(i)]);
        }
    }
    return interleaved;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, QString(argv[1]).toDouble()) : 180.0;
    const int runs = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 3;
    QTemporaryDir dir;
    const QString flac = dir.path() + "/track.flac";
    const QString plainOut = dir.path() + "/plain.mp3";
    if (!Bench::writeMusic(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, std::lround(seconds * 44100))) {
        std::fprintf(stderr, "cannot write the test audio\n");
        return 1;
    }

    ConvertSettings settings;
    settings.format = ConvertFormat::mp3;
    settings.mp3Mode = MP3Mode::cbr;
    settings.mp3CBRBitrate = bitrate;
    const std::vector<float> decoded = decodeWithReader(flac);

    std::vector<double> converter, plain, readerDecode, libavDecode, encodeOnly;
    for (int run = 0; run < runs; ++run) {
        converter.push_back(Bench::bestSeconds<ThreadCpuClock>(1, [&] {
            const ConvertResult result = TrackConverter::convert(QUrl::fromLocalFile(flac), settings, FileActions{});
            QFile::remove(result.output.toLocalFile());
        }));
        plain.push_back(Bench::bestSeconds<ThreadCpuClock>(1, [&] { plainConversion(flac, plainOut); }));
        readerDecode.push_back(Bench::bestSeconds<ThreadCpuClock>(1, [&] { decodeWithReader(flac); }));
        libavDecode.push_back(Bench::bestSeconds<ThreadCpuClock>(1, [&] { Bench::decodeWithLibav(flac); }));
        encodeOnly.push_back(Bench::bestSeconds<ThreadCpuClock>(1, [&] { encode(decoded, nullptr); }));
    }

    std::printf("%.0f s of 44.1 kHz stereo, FLAC → MP3 %d kbit/s, processor time, median of %d interleaved runs\n", seconds,
                bitrate, runs);
    std::printf("%-46s %8s %14s\n", "", "seconds", "× real time");
    const auto row = [&](const char *name, const std::vector<double> &times) {
        const double time = Bench::median(times);
        std::printf("%-46s %8.2f %14.1f\n", name, time, seconds / time);
    };
    row("converter (decode, encode, write, check, tags)", converter);
    row("plain: libavcodec loop → encoder bridge → file", plain);
    row("  decode through the program's reader", readerDecode);
    row("  decode in a plain libavcodec loop", libavDecode);
    row("  encoder bridge alone, quality 2", encodeOnly);
    std::printf("converter ÷ plain conversion: %.2f\n", Bench::median(converter) / Bench::median(plain));
    return 0;
}
