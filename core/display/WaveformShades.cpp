/*
 * Derives three shades from one base colour and mixes them into the colour of a column. The
 * constructor looks for the largest lift toward white that keeps enough contrast with the
 * background, and the mid shade's lift shrinks in proportion. `blend` then weighs the finished
 * shades by the levels of the bands.
 */
#include "core/display/WaveformShades.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace moravel {

namespace {

HexColour lifted(const HexColour &colour, double lift) { return WaveformShades::mix(WaveformShades::white(), lift, colour); }

double largestComponent(const HexColour &c) { return std::max({c.red(), c.green(), c.blue()}); }

} // namespace

HexColour WaveformShades::mix(const HexColour &a, double fraction, const HexColour &b)
{
    // NaN is caught first because a clamp would let it through; it counts as 0 and gives `b`.
    const double x = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    return HexColour(b.red() + x * (a.red() - b.red()), b.green() + x * (a.green() - b.green()),
                     b.blue() + x * (a.blue() - b.blue()));
}

bool WaveformShades::hasContrast(double lift, const HexColour &base, const HexColour &background)
{
    return lifted(base, lift).contrastRatio(background) >= minimumContrast;
}

WaveformShades::WaveformShades(const HexColour &base, const HexColour &background)
{
    double lift = maxLift;
    if (!hasContrast(maxLift, base, background)) {
        // On a light background the contrast falls as the lift grows: find the largest lift
        // that still stands out.
        double lo = 0;
        double hi = maxLift;
        // Twenty halvings narrow the range from 0.75 to under a millionth. `lo` moves only to
        // lifts that pass, so when none does it stays 0 and all three shades keep the base colour.
        for (int step = 0; step < 20; ++step) {
            const double middle = (lo + hi) / 2;
            if (hasContrast(middle, base, background))
                lo = middle;
            else
                hi = middle;
        }
        lift = lo;
    }
    low = base;
    // A full lift of 0.75 gives the mid shade 0.35; a lift of 0.375 gives it 0.175.
    mid = lifted(base, lift / maxLift * midLift);
    high = lifted(base, lift);
}

HexColour WaveformShades::blend(const BandLevels &levels) const
{
    auto weight = [](float level, double factor) {
        // A negative or NaN level counts as no weight.
        const double w = double(level) * factor;
        return w > 0 ? w : 0.0;
    };
    std::array<double, 3> w{weight(levels.low, BandLevels::blendWeights.low),
                            weight(levels.mid, BandLevels::blendWeights.mid),
                            weight(levels.high, BandLevels::blendWeights.high)};
    const double m = std::max({w[0], w[1], w[2]});
    if (!(m > 0))
        return mid;
    const std::array<const HexColour *, 3> shades{&low, &mid, &high};
    // The search stops at the first match, so on a tie the lower band is dominant.
    const HexColour &dominant = *shades[size_t(std::find(w.begin(), w.end(), m) - w.begin())];
    double red = 0, green = 0, blue = 0;
    for (size_t i = 0; i < 3; ++i) {
        const double k = std::pow(w[i] / m, BandLevels::blendExponent);
        red += k * shades[i]->red();
        green += k * shades[i]->green();
        blue += k * shades[i]->blue();
    }
    const double mixedLargest = std::max({red, green, blue});
    // Shades of pure black mix to black; there is no brightness to match then.
    if (!(mixedLargest > 0))
        return HexColour(red, green, blue);
    // The sum can be brighter than any one shade; scaling brings its largest component to that of
    // the dominant shade and keeps the hue.
    const double scale = largestComponent(dominant) / mixedLargest;
    return HexColour(red * scale, green * scale, blue * scale);
}

} // namespace moravel
