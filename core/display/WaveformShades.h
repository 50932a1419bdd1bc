#pragma once

#include "core/analysis/Waveform.h"
#include "core/display/HexColour.h"

namespace moravel {

// The three shades the one-colour style draws the bands in: the base colour for the lows, and
// for the mids and highs the base lifted toward white, as far as they still stand out from
// the background by a contrast ratio of 3.
struct WaveformShades {
    static constexpr double midLift = 0.35;
    static constexpr double maxLift = 0.75;
    static constexpr double minimumContrast = 3.0;
    static HexColour white() { return HexColour(1, 1, 1); }

    HexColour low;
    HexColour mid;
    HexColour high;

    WaveformShades(const HexColour &base, const HexColour &background);
    WaveformShades(HexColour low, HexColour mid, HexColour high) : low(low), mid(mid), high(high) {}

    // The colour of one column: the shades mixed by band weight (the dominant band's shade
    // prevails) at the brightness of the dominant band's shade.
    HexColour blend(const BandLevels &levels) const;

    // Whether the base lifted by `lift` stands out from the background enough.
    static bool hasContrast(double lift, const HexColour &base, const HexColour &background);
    // `b` moved toward `a` by `fraction` (clamped to 0…1).
    static HexColour mix(const HexColour &a, double fraction, const HexColour &b);

    friend bool operator==(const WaveformShades &, const WaveformShades &) = default;
};

} // namespace moravel
