// The waveform's bar image at 1600 × 112 points and scale 2 (3200 × 224 pixels), the size of a
// wide main window on a high-density screen: the median time of one render for each style in
// mirrored and half mode, and of one rebuild (the full and the played copy). The reference in
// the same run is the same drawing painted through QPainter with antialiasing, and the plain
// cost of making and clearing an image of that size. The waveform is a real analysis of a
// minute of music-like material.
#include "app/waveform/WaveformBars.h"
#include "bench/BenchSupport.h"
#include "core/analysis/WaveformAnalyzer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace moravel;

namespace {

constexpr double width = 1600;
constexpr double height = 112;
constexpr double scale = 2;
constexpr int runs = 41;

WaveformPalette darkPalette()
{
    auto hex = [](const char *text) { return *HexColour::parse(QString::fromLatin1(text)); };
    WaveformPalette p;
    p.well = hex("#0C0C0E");
    p.spectrum = {hex("#FF5A4E"), hex("#4FD07A"), hex("#4C8DFF")};
    p.bands = {hex("#4282F5"), hex("#F2A03D"), hex("#F2F2F2")};
    p.presets = {hex("#4C8DFF"), hex("#F2A03D"), hex("#2CC6DE"), hex("#4FCB7A"), hex("#9A7BFF"), hex("#A3A3AA")};
    p.peak = QColor(0x5E, 0x5E, 0x66);
    return p;
}

QImage paintedWithQPainter(const WaveformBars::Drawing &drawing, double opacity)
{
    QImage image(int(width * scale), int(height * scale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.scale(scale, scale);
    for (const auto &fill : drawing.fills) {
        QColor c = QColor::fromRgbF(float(fill.colour.red()), float(fill.colour.green()), float(fill.colour.blue()),
                                    float(fill.alpha));
        painter.fillRect(QRectF(fill.rect.x(), height - fill.rect.bottom(), fill.rect.width(), fill.rect.height()), c);
    }
    return image;
}

double ms(double seconds) { return seconds * 1000; }

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTemporaryDir folder;
    const QString path = folder.filePath("music.wav");
    if (!Bench::writeMusic(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100L * 60)) {
        std::fprintf(stderr, "could not write the material\n");
        return 1;
    }
    const Waveform waveform = WaveformAnalyzer::analyze(QUrl::fromLocalFile(path), {});
    if (!waveform.isComplete()) {
        std::fprintf(stderr, "the analysis did not complete\n");
        return 1;
    }
    const WaveformPalette palette = darkPalette();

    std::printf("Waveform bars at %.0f × %.0f points, scale %.0f (%d × %d pixels); median of %d runs\n", width, height,
                scale, int(width * scale), int(height * scale), runs);
    const double blank = Bench::medianSeconds(runs, [] {
        QImage image(int(width * scale), int(height * scale), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    });
    std::printf("  reference: a cleared image of that size           %7.3f ms\n", ms(blank));
    std::printf("  %-22s %12s %12s %12s %14s\n", "style", "render", "  drawing", "rebuild", "QPainter ref.");
    for (WaveformStyle style : WaveformStyles::allCases) {
        for (bool half : {false, true}) {
            WaveformLook look;
            look.style = style;
            look.half = half;
            const double render = Bench::medianSeconds(runs, [&] {
                WaveformBars::render(&waveform, width, height, scale, 1.0, look, palette);
            });
            const double drawing = Bench::medianSeconds(runs, [&] {
                WaveformBars::draw(&waveform, width, height, look, palette);
            });
            const double rebuild = Bench::medianSeconds(runs, [&] {
                WaveformBars::renderCopies(&waveform, width, height, scale, true, look, palette);
            });
            const WaveformBars::Drawing d = WaveformBars::draw(&waveform, width, height, look, palette);
            const double painter = Bench::medianSeconds(runs, [&] { paintedWithQPainter(d, 1.0); });
            const QString name = WaveformStyles::rawValue(style) + (half ? " half" : " mirrored");
            std::printf("  %-22s %9.3f ms %9.3f ms %9.3f ms %11.3f ms\n", qPrintable(name), ms(render), ms(drawing),
                        ms(rebuild), ms(painter));
        }
    }
    std::printf("  (render: one image; drawing: its summaries and colours alone; rebuild: both copies from one drawing;\n"
                "   QPainter ref.: the same fills painted with QPainter, without the summaries)\n");
    return 0;
}
