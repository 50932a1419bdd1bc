/*
 * Reads and writes colours as hex text, measures how well two of them stand apart, and converts to
 * and from HSB. Colours computed here go through the three-number constructor, whose clamping lets
 * the other methods rely on components within 0…1. Contrast builds on luminance, which first
 * undoes the sRGB curve of each component.
 */
#include "core/display/HexColour.h"

#include "core/base/Text.h"

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

// The finite test must come first, since std::clamp would hand NaN back unchanged.
double clampedComponent(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

// The luminance weights hold for linear light only, so the sRGB curve is undone here: 0.5 becomes
// about 0.214.
double linearised(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

HexColour::HexColour(double red, double green, double blue)
    : m_red(clampedComponent(red))
    , m_green(clampedComponent(green))
    , m_blue(clampedComponent(blue))
{
}

std::optional<HexColour> HexColour::parse(QStringView text)
{
    QString digits = Text::trimmedBlanks(text);
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // Six digits fill exactly 24 bits, so the value cannot overflow and splits into three bytes:
    // "FF8800" gives 255, 136 and 0.
    if (digits.size() != 6)
        return std::nullopt;
    unsigned v = 0;
    for (QChar c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + unsigned(d);
    }
    return HexColour(((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0);
}

QString HexColour::hexText() const
{
    // std::lround takes halves away from zero: 0.5 × 255 = 127.5 becomes 128.
    return QString::asprintf("#%02lX%02lX%02lX", std::lround(m_red * 255), std::lround(m_green * 255),
                             std::lround(m_blue * 255));
}

double HexColour::luminance() const
{
    return 0.2126 * linearised(m_red) + 0.7152 * linearised(m_green) + 0.0722 * linearised(m_blue);
}

double HexColour::contrastRatio(const HexColour &other) const
{
    const double a = luminance();
    const double b = other.luminance();
    // The 0.05 keeps the divisor above zero; white on black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

HexColour HexColour::ensuringContrast(const HexColour &background, double minimumRatio) const
{
    if (contrastRatio(background) >= minimumRatio)
        return *this;
    // Black and white contrast equally with a luminance of about 0.179, so the end chosen is the
    // one that can reach the higher ratio.
    const double target = background.luminance() > 0.18 ? 0.0 : 1.0;
    constexpr int steps = 20;
    for (int i = 1; i <= steps; ++i) {
        const double x = double(i) / steps;
        const HexColour candidate(m_red + (target - m_red) * x, m_green + (target - m_green) * x,
                                  m_blue + (target - m_blue) * x);
        // The last step is the target itself, taken even when it still falls short.
        if (i == steps || candidate.contrastRatio(background) >= minimumRatio)
            return candidate;
    }
    return *this;
}

HexColour HexColour::fromHSB(double hue, double saturation, double brightness)
{
    const double v = std::isnan(brightness) ? brightness : std::clamp(brightness, 0.0, 1.0);
    const double s = std::isnan(saturation) ? saturation : std::clamp(saturation, 0.0, 1.0);
    // Subtracting the floor wraps negative hues too: -0.25 becomes 0.75, then 4.5, halfway through
    // sector 4.
    const double h = std::isfinite(hue) ? (hue - std::floor(hue)) * 6 : 0.0;
    // A tiny negative hue can round up to a full 6 above; the clamp keeps it in sector 5, where f
    // = 1 still gives the right red.
    const int k = std::clamp(int(h), 0, 5);
    const double f = h - k;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    switch (k) {
    case 0:
        return HexColour(v, t, p);
    case 1:
        return HexColour(q, v, p);
    case 2:
        return HexColour(p, v, t);
    case 3:
        return HexColour(p, q, v);
    case 4:
        return HexColour(t, p, v);
    default:
        return HexColour(v, p, q);
    }
}

HexColour::HSB HexColour::toHSB() const
{
    const double max = std::max({m_red, m_green, m_blue});
    const double min = std::min({m_red, m_green, m_blue});
    const double d = max - min;
    // Greys have no hue. Leaving here also protects both divisions below, as a positive difference
    // means a positive maximum.
    if (!(d > 0))
        return {0, 0, max};
    double hue;
    if (m_red == max)
        hue = (m_green - m_blue) / d;
    else if (m_green == max)
        hue = (m_blue - m_red) / d + 2;
    else
        hue = (m_red - m_green) / d + 4;
    hue /= 6;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, which wraps to 0.917.
    if (hue < 0)
        hue += 1;
    return {hue, d / max, max};
}

} // namespace moravel
