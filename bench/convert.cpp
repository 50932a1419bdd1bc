// FLAC → MP3 320 kbit/s conversion speed (times real time) of the track converter, next to the
// `lame` command line encoding a WAV of the same audio at the same bitrate, measured in the
// same run. The converter always encodes at LAME's algorithm quality 2, the command line at its
// default (3) unless told otherwise, so both are shown; so are a plain decode of the FLAC and the
// encoder bridge alone on the decoded audio at both qualities, to show where the time goes.
//
//   bench_convert [seconds of audio, default 180] [runs, default 3]
#include "bench/BenchSupport.h"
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
using Bench::medianSeconds;
using Bench::run;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, QString(argv[1]).toDouble()) : 180.0;
    const int runs = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 3;
    QTemporaryDir dir;
    const QString flac = dir.path() + "/track.flac";
    const QString wav = dir.path() + "/track.wav";
    const long frames = std::lround(seconds * 44100);
    if (!Bench::writeMusic(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, frames)
        || !Bench::writeMusic(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, frames)) {
        std::fprintf(stderr, "cannot write the test audio\n");
        return 1;
    }

    ConvertSettings settings;
    settings.format = ConvertFormat::mp3;
    settings.mp3Mode = MP3Mode::cbr;
    settings.mp3CBRBitrate = 320;
    const double converter = medianSeconds(runs, [&] {
        const ConvertResult result = TrackConverter::convert(QUrl::fromLocalFile(flac), settings, FileActions{});
        QFile::remove(result.output.toLocalFile());
    });
    // The pieces: decoding the FLAC, and encoding its samples through the bridge.
    std::vector<float> interleaved;
    const double decode = medianSeconds(runs, [&] {
        interleaved.clear();
        const auto reader = AudioFileReader::open(flac);
        std::vector<std::vector<float>> block;
        while (const std::int64_t n = reader->read(block, 16384)) {
            for (std::int64_t i = 0; i < n; ++i) {
                interleaved.push_back(block[0][size_t(i)]);
                interleaved.push_back(block[1][size_t(i)]);
            }
        }
    });
    const auto encodeOnly = [&](int quality) {
        return medianSeconds(runs, [&] {
            mp3enc_handle *encoder = mp3enc_new(44100, 2, 320, 0, quality);
            std::vector<unsigned char> out(49152);
            const std::int64_t frames = std::int64_t(interleaved.size() / 2);
            for (std::int64_t done = 0; done < frames; done += 16384)
                mp3enc_encode_float(encoder, interleaved.data() + 2 * done, int32_t(std::min<std::int64_t>(16384, frames - done)),
                                    out.data(), int32_t(out.size()));
            mp3enc_flush(encoder, out.data(), int32_t(out.size()));
            mp3enc_free(encoder);
        });
    };
    const double encodeQ2 = encodeOnly(2);
    const double encodeQ3 = encodeOnly(3);

    const QString lameOut = dir.path() + "/lame.mp3";
    bool lameWorked = true;
    const double lameDefault = medianSeconds(runs, [&] { lameWorked &= run("lame", {"--quiet", "-b", "320", wav, lameOut}); });
    const double lameQ2 = medianSeconds(runs, [&] { lameWorked &= run("lame", {"--quiet", "-b", "320", "-q", "2", wav, lameOut}); });
    if (!lameWorked) {
        std::fprintf(stderr, "the lame command failed\n");
        return 1;
    }

    std::printf("%.0f s of 44.1 kHz stereo, median of %d runs\n", seconds, runs);
    std::printf("%-40s %8s %14s\n", "", "seconds", "× real time");
    const auto row = [&](const char *name, double time) { std::printf("%-40s %8.2f %14.1f\n", name, time, seconds / time); };
    row("converter FLAC → MP3 320 (quality 2)", converter);
    row("lame -b 320 (WAV; its default quality 3)", lameDefault);
    row("lame -b 320 -q 2 (WAV)", lameQ2);
    row("  plain FLAC decode", decode);
    row("  bridge encode only, quality 2", encodeQ2);
    row("  bridge encode only, quality 3", encodeQ3);
    std::printf("converter time ÷ lame -b 320: %.2f; ÷ lame -b 320 -q 2: %.2f\n", converter / lameDefault, converter / lameQ2);
    return 0;
}
