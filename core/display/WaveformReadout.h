#pragma once

#include "core/tracks/Track.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace moravel {

// What one corner of the waveform shows.
enum class WaveformReadout {
    nothing,
    quality,
    format,
    year,
    album,
    artist,
    title,
    genre,
    bpmAndKey,
    timeLeft,
    elapsedAndTotal,
    loudness,
};

namespace WaveformReadouts {

// In this order.
inline constexpr std::array<WaveformReadout, 12> allCases{
    WaveformReadout::nothing, WaveformReadout::quality,   WaveformReadout::format,    WaveformReadout::year,
    WaveformReadout::album,   WaveformReadout::artist,    WaveformReadout::title,     WaveformReadout::genre,
    WaveformReadout::bpmAndKey, WaveformReadout::timeLeft, WaveformReadout::elapsedAndTotal, WaveformReadout::loudness,
};

// Top left, top right, bottom left, bottom right.
inline constexpr std::array<WaveformReadout, 4> defaultSelection{WaveformReadout::quality, WaveformReadout::year,
                                                                 WaveformReadout::album, WaveformReadout::timeLeft};

// The case name ("bpmAndKey"): the stored form, one per corner in the "readouts" setting.
QString rawValue(WaveformReadout readout);
// None for any other text, other letter cases included.
std::optional<WaveformReadout> fromRawValue(QStringView text);
// As the settings list it: "Bitrate and sample rate", "Time left" …
QString label(WaveformReadout readout);

// The "readouts" setting of four corners: their stored names joined with ",".
QString join(const std::array<WaveformReadout, 4> &corners);
// The four corners a "readouts" setting names, top left to bottom right: the text split at ","
// with empty pieces dropped, the first four pieces looked up by stored name. A missing piece
// or an unknown name gives nothing for that corner.
std::array<std::optional<WaveformReadout>, 4> parse(QStringView setting);

// What the corner shows for the playing track, or none. `loudness` is the measured loudness
// to show (LUFS); `elapsed` and `duration` are seconds.
std::optional<QString> text(WaveformReadout readout, const Track &track, std::optional<double> loudness,
                            double elapsed, double duration);

} // namespace WaveformReadouts

inline size_t qHash(WaveformReadout readout, size_t seed = 0)
{
    return ::qHash(int(readout), seed);
}

} // namespace moravel
