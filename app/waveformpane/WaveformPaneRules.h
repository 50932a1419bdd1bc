#pragma once

#include "app/waveform/WaveformLayout.h"
#include "core/analysis/Waveform.h"
#include "core/display/WaveformLook.h"
#include "core/display/WaveformReadout.h"
#include "core/tracks/Track.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace moravel {

// The waveform settings as the pane shows them: each the stored value, or the registered
// default when nothing (or a value of another type) is stored.
struct WaveformPaneSettings {
    QString style = QStringLiteral("rgb");
    QString colour = QStringLiteral("blue");
    QString customColour = QStringLiteral("#ED5CBF");
    bool half = false;
    double height = 112;
    QString readouts = QStringLiteral("quality,year,album,timeLeft");
    bool analyseAhead = true;
    bool analyseWhileIdle = true;
    bool easeOnPlayingDrive = true;
    bool measureMusic = true;
    QString keyNotation = QStringLiteral("musical");
    qint64 cacheLimitMB = 2048;
    qint64 cacheDays = 180;
    bool sessionOnly = false;

    friend bool operator==(const WaveformPaneSettings &, const WaveformPaneSettings &) = default;
};

// What the cache holds: its waveform rows and the bytes of their stored data.
struct WaveformCacheFigures {
    int count = 0;
    std::int64_t bytes = 0;
    friend bool operator==(const WaveformCacheFigures &, const WaveformCacheFigures &) = default;
};

// What the preview shows of the session: the loaded track (none when nothing is loaded or the
// loaded file has left the playlist) and how far it has played.
struct WaveformPreviewSource {
    std::optional<Track> loaded;
    double duration = 0;
    double currentTime = 0;
    std::optional<double> loudness;
    // None while the loaded track has not been analysed yet.
    std::optional<Waveform> waveform;
};

// The decisions of the waveform pane and its preview, apart from their widgets.
namespace WaveformPaneRules {

inline constexpr double minimumHeight = 48;
inline constexpr double maximumHeight = 240;

// The look the four look settings stand for; the stored texts are not touched.
WaveformLook look(const WaveformPaneSettings &settings);

// The Style row's note: what the style draws, then " The played part fades."
QString styleNote(WaveformStyle style);
// The Color row's note: whose colours the style uses, or the custom colour's text; none for a
// preset in the one-colour style.
std::optional<QString> colourNote(const WaveformLook &look);
// Only the one-colour style uses the swatches; otherwise they are dimmed to this.
double swatchRowOpacity(WaveformStyle style);
std::optional<QString> shapeNote(bool half);

// The height slider's fraction for a stored height, not clamped.
double heightFraction(double height);
// The height a slider fraction stores: a whole number of points, halves away from zero.
double storedHeight(double fraction);
// The stored height as the text beside the slider: its whole part and " pt". A height that is
// not a finite number, or too large for a whole number, shows as the preview draws it.
QString heightText(double height);
// The preview's height: the stored height within 48…240; not a number counts as the default.
double previewHeight(double height);

// The label of the session-only switch: it warns that turning it on waits for the next launch,
// unless this run already keeps its waveforms for itself.
QString sessionOnlyLabel(bool sessionOnly, bool startedSessionOnly);

// The statistics line: "12.3 MB used by 1,234 tracks", or that the cache cannot be read.
QString statsText(const std::optional<WaveformCacheFigures> &figures, const QLocale &locale);

// The "readouts" setting: the readouts' stored names joined by ","; empty for an empty list.
QString joinReadouts(const std::vector<WaveformReadout> &readouts);
// Exactly four corners, top left to bottom right; anything unknown or missing is nothing.
std::array<WaveformReadout, 4> parseReadouts(QStringView text);
// The setting with one corner replaced.
QString withCorner(QStringView text, int corner, WaveformReadout readout);

// The sample the preview shows while nothing is loaded.
Track sampleTrack();
inline constexpr double sampleDuration = 309;
inline constexpr double sampleLoudness = -9.2;
inline constexpr double sampleProgress = 0.4;
// Made once per run, on first use, and shared after that.
const Waveform &sampleWaveform();

// What the preview hands the waveform view: the loaded track, or the sample when there is
// none. Its seek callback does nothing.
WaveformWellView previewInputs(const WaveformPreviewSource &source, const WaveformLook &look,
                               const std::array<WaveformReadout, 4> &corners);

} // namespace WaveformPaneRules

} // namespace moravel
