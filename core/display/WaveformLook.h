#pragma once

#include "core/display/HexColour.h"
#include "core/display/WaveformColor.h"
#include "core/display/WaveformStyle.h"

#include <QStringView>

#include <optional>

namespace moravel {

// How the waveform is drawn: the four waveform settings read into one value.
struct WaveformLook {
    WaveformStyle style = WaveformStyles::defaultStyle;
    WaveformColor colour = WaveformColors::defaultColor;
    HexColour custom = WaveformColors::defaultCustom();
    // One-sided bars rising from the bottom instead of bars mirrored about the centre line.
    bool half = false;

    // The look the stored settings stand for. Nothing stored, or anything the program does
    // not know, gives that setting's default: an unknown style rgb, an unknown colour blue
    // (stored names are matched exactly, letter case included), an unreadable custom colour
    // the default custom colour.
    static WaveformLook fromSettings(std::optional<QStringView> style, std::optional<QStringView> colour,
                                     std::optional<QStringView> custom, bool half);

    friend bool operator==(const WaveformLook &, const WaveformLook &) = default;
};

} // namespace moravel
