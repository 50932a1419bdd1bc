#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace moravel {

// How the waveform's bars are coloured.
enum class WaveformStyle {
    rgb,        // low, mid and high mixed like red, green and blue light
    threeBands, // the three bands stacked in three colours
    color,      // one chosen colour, shaded by band
};

namespace WaveformStyles {

inline constexpr std::array<WaveformStyle, 3> allCases{WaveformStyle::rgb, WaveformStyle::threeBands,
                                                       WaveformStyle::color};
inline constexpr WaveformStyle defaultStyle = WaveformStyle::rgb;

// "rgb", "threeBands", "color": the stored form in "waveformStyle".
QString rawValue(WaveformStyle style);
std::optional<WaveformStyle> fromRawValue(QStringView text);
// The style a stored text stands for: the names of retired styles map onto `color`, and
// anything unknown (or nothing) onto the default.
WaveformStyle resolve(std::optional<QStringView> stored);
// "RGB", "3Band", "Color".
QString label(WaveformStyle style);
// Only `color` uses the chosen colour; the others bring their own.
inline bool usesColour(WaveformStyle style) { return style == WaveformStyle::color; }

} // namespace WaveformStyles

inline size_t qHash(WaveformStyle style, size_t seed = 0)
{
    return ::qHash(int(style), seed);
}

} // namespace moravel
