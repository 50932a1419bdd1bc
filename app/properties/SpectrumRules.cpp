/*
 * Works out texts, colours and positions from a track and its spectrogram's figures, keeping no
 * state. The verdict and the cutoff line start from the same effective cutoff and the same test
 * against half the sample rate, so the sentence and the picture rest on one figure. Heights are
 * fractions measured down from the top, which the view scales to its own size.
 */
#include "app/properties/SpectrumRules.h"

#include "core/display/QualityCheck.h"
#include "core/tracks/TrackFormat.h"

namespace moravel::SpectrumRules {

namespace {

// The track as the quality check should see it: with the effective cutoff.
Track withCutoff(const Track &track, std::optional<double> cutoff)
{
    Track checked = track;
    checked.cutoff = cutoff;
    return checked;
}

bool stopsBelowTop(std::optional<double> cutoff, double sampleRate)
{
    // At 44100 Hz the top is 22050: a cutoff of 16500 is below it, one of exactly 22050 is not.
    return cutoff && sampleRate * 0.5 > *cutoff;
}

} // namespace

QImage makeImage(int columns, const std::vector<std::uint8_t> &pixels)
{
    // QImage reads the raw bytes without knowing their number, so the size must match first: 1024
    // columns need 1024 × 512 × 4 = 2097152 bytes. Widening to size_t before multiplying avoids
    // int overflow.
    if (columns <= 0 || pixels.size() != size_t(columns) * Spectrogram::height * 4)
        return {};
    // RGBX is red, green, blue and one byte of 255 in memory order: exactly the bytes given.
    // The image holds a copy, so it outlives the spectrogram.
    const QImage view(pixels.data(), columns, Spectrogram::height, columns * 4, QImage::Format_RGBX8888);
    return view.copy();
}

std::optional<double> effectiveCutoff(const Track &track, std::optional<double> spectrogramCutoff)
{
    return track.cutoff ? track.cutoff : spectrogramCutoff;
}

QString verdictText(const Track &track, std::optional<double> spectrogramCutoff, double sampleRate)
{
    const std::optional<double> cutoff = effectiveCutoff(track, spectrogramCutoff);
    // The quality message goes first, so a cutoff it speaks about is not also reported as "Nothing
    // above".
    if (const std::optional<QString> message = QualityCheck::message(withCutoff(track, cutoff)))
        return *message;
    if (stopsBelowTop(cutoff, sampleRate))
        return QStringLiteral("Nothing above ") + TrackFormat::cutoff(cutoff);
    return QStringLiteral("Sound reaches the top of the range");
}

std::vector<Tick> frequencyTicks(double sampleRate)
{
    const double top = sampleRate * 0.5;
    std::vector<Tick> ticks;
    // Written as a negation so that NaN also ends here, as zero and negative rates do.
    if (!(top > 0))
        return ticks;
    for (const double hertz : Spectrogram::frequencyTicks(top)) {
        if (hertz >= top)
            continue;
        // With a top of 22050, a tick at 5000 reads "5 kHz" and sits at 1 − 5000 / 22050, about
        // 0.773. The cast drops any part of a kilohertz.
        ticks.push_back({hertz, QString::number(qint64(hertz / 1000)) + QStringLiteral(" kHz"), 1 - hertz / top});
    }
    return ticks;
}

std::optional<CutoffLine> cutoffLine(const Track &track, std::optional<double> spectrogramCutoff, double sampleRate)
{
    const std::optional<double> cutoff = effectiveCutoff(track, spectrogramCutoff);
    if (!stopsBelowTop(cutoff, sampleRate))
        return std::nullopt;
    const bool cutShort = QualityCheck::message(withCutoff(track, cutoff)).has_value();
    // A cutoff of 16500 at 44100 Hz gives 1 − 16500 / 22050, about 0.252: a quarter of the way
    // down.
    return CutoffLine{1 - *cutoff / (sampleRate * 0.5), cutShort ? ThemeColour::danger : ThemeColour::inkMuted};
}

std::array<QString, 5> timeLabels(double duration)
{
    std::array<QString, 5> labels;
    // For 200 seconds the labels stand for 0, 50, 100, 150 and 200.
    for (int i = 0; i < 5; ++i)
        labels[size_t(i)] = TrackFormat::time(i * duration * 0.25);
    return labels;
}

std::array<QColor, 6> legendColours()
{
    std::array<QColor, 6> colours;
    const auto &palette = Spectrogram::palette();
    for (int i = 0; i < 6; ++i) {
        // 255 / 5 = 51, so the sixth colour lands exactly on the last level.
        const Spectrogram::Colour &c = palette[size_t(i * 51)];
        colours[size_t(i)] = QColor(c[0], c[1], c[2]);
    }
    return colours;
}

QString accessibleLabel(const Track &track, const QString &verdict)
{
    return QStringLiteral("Spectrum of ") + track.displayTitle() + QStringLiteral(". ") + verdict;
}

} // namespace moravel::SpectrumRules
