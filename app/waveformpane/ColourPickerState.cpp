/*
 * Turns pointer positions, hue steps and typed hex text into colours, holding the marker fractions
 * between calls. The drags and steps write the fractions first and build the returned colour from
 * them, so a grey or black result does not disturb the hue. The fractions are taken from a colour
 * in from(), which commitHex() also uses once a text has parsed.
 */
#include "app/waveformpane/ColourPickerState.h"

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

// A pointer's place along `length` as a fraction; `empty` when there is no length to go by.
double along(double position, double length, double empty)
{
    if (!(length > 0))
        return empty;
    // std::clamp would let a NaN through, so that is caught apart; 250 along a length of 200 gives
    // 1, and -5 gives 0.
    const double fraction = position / length;
    return std::isnan(fraction) ? empty : std::clamp(fraction, 0.0, 1.0);
}

} // namespace

ColourPickerState ColourPickerState::from(const HexColour &colour)
{
    const HexColour::HSB hsb = colour.toHSB();
    return {hsb.hue, hsb.saturation, hsb.brightness, colour.hexText()};
}

void ColourPickerState::follow(const HexColour &colour)
{
    hexText = colour.hexText();
}

HexColour ColourPickerState::dragSquare(double x, double y, QSizeF size)
{
    saturation = along(x, size.width(), 0);
    // Pointer y grows downward while brightness grows upward: y 30 in a height of 120 gives 0.75.
    brightness = 1 - along(y, size.height(), 0);
    return colour();
}

HexColour ColourPickerState::dragHue(double x, double width)
{
    hue = along(x, width, 0);
    return colour();
}

HexColour ColourPickerState::stepHue(bool up)
{
    // A 36th of a turn is 10 degrees; a step up from 0.99 stops at 1.
    hue = std::clamp(hue + (up ? 1.0 : -1.0) / 36, 0.0, 1.0);
    return colour();
}

std::optional<HexColour> ColourPickerState::commitHex(const HexColour &current)
{
    const std::optional<HexColour> parsed = HexColour::parse(hexText);
    if (!parsed) {
        hexText = current.hexText();
        return std::nullopt;
    }
    *this = from(*parsed);
    return parsed;
}

QString ColourPickerState::squareValueText() const
{
    // Cutting rather than rounding means 0.999 reads as 99, so 100 is kept for a marker at the
    // very edge.
    return QString::number(int(std::trunc(saturation * 100))) + QStringLiteral(" percent saturation, ") +
           QString::number(int(std::trunc(brightness * 100))) + QStringLiteral(" percent brightness");
}

QString ColourPickerState::hueValueText() const
{
    return QString::number(int(std::trunc(hue * 360))) + QStringLiteral(" degrees");
}

} // namespace moravel
