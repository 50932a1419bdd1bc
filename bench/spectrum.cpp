// The spectrum of a 10-minute stereo FLAC and a 320 kbps MP3 as the properties window builds it
// (1,024 columns in 4 parts, and in 1 part), next to the time it takes only to decode the same
// file through the same reader in the same run; then the image the view makes of it and one
// scaling of that image to a window's size. Wall-clock times, best of three runs.
#include "app/properties/SpectrumRules.h"
#include "bench/BenchSupport.h"
#include "core/analysis/Spectrogram.h"

#include <QApplication>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cstdio>
#include <thread>

using namespace moravel;

namespace {

constexpr long totalFrames = 44100L * 600;

void report(const char *name, const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const double decode = Bench::bestSeconds(3, [&] { Bench::decodeOnly(path, 65536); });
    Spectrogram s;
    const double four = Bench::bestSeconds(3, [&] { s = Spectrogram::make(url, SpectrumRules::mostColumns, 4); });
    const double one = Bench::bestSeconds(3, [&] { Spectrogram::make(url, SpectrumRules::mostColumns, 1); });
    QImage image;
    const double make = Bench::bestSeconds(5, [&] { image = SpectrumRules::makeImage(s.columns, s.pixels); });
    const double scale = Bench::bestSeconds(5, [&] {
        (void)image.scaled(QSize(556, 300), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    std::printf("%s\n", name);
    std::printf("  decode only (reference)        %7.3f s\n", decode);
    std::printf("  spectrum, 4 parts              %7.3f s   %.2f× decode   (goal ≤ 1.5×)\n", four, four / decode);
    std::printf("  spectrum, 1 part               %7.3f s   %.2f× decode\n", one, one / decode);
    std::printf("  image from the pixels          %7.2f ms  (%d × %d)\n", make * 1000, image.width(), image.height());
    std::printf("  scaled to 556 × 300 once       %7.2f ms\n", scale * 1000);
    std::printf("  cutoff %.0f Hz\n", s.cutoff.value_or(NAN));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString flac = dir.filePath("ten-minutes.flac");
    const QString wav = dir.filePath("ten-minutes.wav");
    const QString mp3 = dir.filePath("ten-minutes.mp3");
    std::printf("Writing 10 minutes of stereo audio at 44.1 kHz (FLAC 16 bit; MP3 CBR 320 kbps)…\n");
    if (!Bench::writeMusic(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, totalFrames)
        || !Bench::writeMusic(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, totalFrames)) {
        std::fprintf(stderr, "cannot write the test audio\n");
        return 1;
    }
    if (!Bench::run("lame", {"--quiet", "--cbr", "-b", "320", wav, mp3}, 600000)) {
        std::fprintf(stderr, "cannot encode the MP3 (is the lame command installed?)\n");
        return 1;
    }
    std::printf("%u processors\n\n", std::thread::hardware_concurrency());
    report("FLAC, 10 min stereo", flac);
    report("MP3 320 kbps, 10 min stereo", mp3);
    return 0;
}
