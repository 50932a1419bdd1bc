#pragma once

#include "app/look/Theme.h"
#include "core/analysis/Spectrogram.h"
#include "core/tracks/Track.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace moravel {

// What the spectrum view shows of a track and its spectrogram, as plain functions: the image,
// the frequency ticks, the cutoff line, the time labels, the verdict and the legend. The view
// only lays them out.
namespace SpectrumRules {

inline const QString loadingLabel = QStringLiteral("Reading the spectrum");
inline const QString failedText = QStringLiteral("Moravel can’t read this file’s audio");
inline const QString legendLow = QStringLiteral("−120 dB");
inline const QString legendHigh = QStringLiteral("0 dB");

// The most columns a spectrum is built with, and how many parts build it at once.
inline constexpr int mostColumns = 1024;
inline constexpr int parts = 4;
// How long a new key waits before its build starts, so that a selection moving from track to
// track builds nothing for the tracks it passes.
inline constexpr double settleDelay = 0.15;

// The spectrogram's pixels as an image `columns` wide and 512 high, top row first, each pixel
// red, green, blue and an ignored byte. A null image when the bytes do not make one (no
// columns, or not columns × 512 × 4 of them).
QImage makeImage(int columns, const std::vector<std::uint8_t> &pixels);

// The track's own cutoff when it has one, else the spectrogram's; maybe none.
std::optional<double> effectiveCutoff(const Track &track, std::optional<double> spectrogramCutoff);

// The sentence under the picture: the quality message of the track with the effective cutoff;
// else "Nothing above 16.5 kHz" when the sound stops below the top of the range; else "Sound
// reaches the top of the range".
QString verdictText(const Track &track, std::optional<double> spectrogramCutoff, double sampleRate);

// One label of the frequency axis: its frequency, its text ("5 kHz") and where its centre
// sits, as a fraction of the axis height from the top (0 is the top frequency, 1 is 0 Hz).
struct Tick {
    double hertz = 0;
    QString label;
    double y = 0;
    friend bool operator==(const Tick &, const Tick &) = default;
};
// The ticks below half the sample rate (none at the top itself, even on a whole step).
std::vector<Tick> frequencyTicks(double sampleRate);

// The dashed line where the sound stops: its height as a fraction from the top, and its colour
// (danger when the track is cut short, else muted). None without an effective cutoff below
// half the sample rate.
struct CutoffLine {
    double y = 0;
    ThemeColour colour = ThemeColour::inkMuted;
    friend bool operator==(const CutoffLine &, const CutoffLine &) = default;
};
std::optional<CutoffLine> cutoffLine(const Track &track, std::optional<double> spectrogramCutoff, double sampleRate);

// "0:00" and the quarter, half, three-quarter and full durations.
std::array<QString, 5> timeLabels(double duration);

// The legend bar's colours from its leading end: the palette at levels 0, 51, 102, 153, 204
// and 255.
std::array<QColor, 6> legendColours();

// "Spectrum of " + the shown title + ". " + the verdict.
QString accessibleLabel(const Track &track, const QString &verdict);

} // namespace SpectrumRules
} // namespace moravel
