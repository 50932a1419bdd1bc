#pragma once

#include "core/display/HexColour.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace moravel {

// The colour of the one-colour waveform style: a preset of the interface's palette, or the
// user's own colour stored in "waveformCustomColour".
enum class WaveformColor { blue, amber, cyan, green, violet, graphite, custom };

namespace WaveformColors {

inline constexpr std::array<WaveformColor, 7> allCases{WaveformColor::blue,   WaveformColor::amber,
                                                       WaveformColor::cyan,   WaveformColor::green,
                                                       WaveformColor::violet, WaveformColor::graphite,
                                                       WaveformColor::custom};
// Every case but `custom`, in the same order.
inline constexpr std::array<WaveformColor, 6> presets{WaveformColor::blue,  WaveformColor::amber,
                                                      WaveformColor::cyan,  WaveformColor::green,
                                                      WaveformColor::violet, WaveformColor::graphite};
inline constexpr WaveformColor defaultColor = WaveformColor::blue;
// #ED5CBF, the default of "waveformCustomColour".
HexColour defaultCustom();

// The case name, as stored in "waveformColour".
QString rawValue(WaveformColor color);
std::optional<WaveformColor> fromRawValue(QStringView text);
// The colour a stored text stands for; nothing or anything unknown gives the default.
WaveformColor resolve(std::optional<QStringView> stored);
// The case name with a capital first letter: "Blue", "Graphite".
QString label(WaveformColor color);

} // namespace WaveformColors

inline size_t qHash(WaveformColor color, size_t seed = 0)
{
    return ::qHash(int(color), seed);
}

} // namespace moravel
