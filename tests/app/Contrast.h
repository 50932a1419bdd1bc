#pragma once

// The contrast of two colours as the Web Content Accessibility Guidelines measure it: from the
// relative luminance of each (sRGB channels made linear, weighted 0.2126, 0.7152, 0.0722),
// (L1 + 0.05) / (L2 + 0.05) with the lighter first. 1 for the same colour, 21 for black on white.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace moravel::test {

inline double relativeLuminance(const QColor &colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace moravel::test
