#pragma once

#include "core/display/HexColour.h"

#include <QSizeF>
#include <QString>

#include <optional>

namespace moravel {

// What the colour picker keeps of its own: where its markers stand and what the hex field
// holds. Its gestures move the markers and give the colour to store; the colour itself belongs
// to whoever shows the picker. Hue, saturation and brightness survive a pass through neutral
// colours, so dragging the saturation to 0 and back keeps the hue.
struct ColourPickerState {
    double hue = 0;        // 0…1, a full turn
    double saturation = 0; // 0…1, left to right in the square
    double brightness = 0; // 0…1, bottom to top in the square
    QString hexText;

    // Everything taken from the colour: when the picker comes on screen.
    static ColourPickerState from(const HexColour &colour);
    // The colour changed (by the picker or elsewhere): only the hex field follows it.
    void follow(const HexColour &colour);

    // A press or drag at (x, y) in a square of `size`, clamped to its edges: saturation and
    // brightness move, and the colour to store comes back.
    HexColour dragSquare(double x, double y, QSizeF size);
    // A press or drag at `x` on a hue strip `width` wide: the hue moves.
    HexColour dragHue(double x, double width);
    // One step of 10 degrees up or down, stopping at either end (no wrapping).
    HexColour stepHue(bool up);
    // Return in the hex field: a text that reads as a colour moves everything to it and gives
    // it to store; any other text is replaced by `current`'s and nothing is stored.
    std::optional<HexColour> commitHex(const HexColour &current);

    HexColour colour() const { return HexColour::fromHSB(hue, saturation, brightness); }

    // What assistive technology reads: "100 percent saturation, 50 percent brightness",
    // "360 degrees"; whole numbers cut toward zero.
    QString squareValueText() const;
    QString hueValueText() const;

    friend bool operator==(const ColourPickerState &, const ColourPickerState &) = default;
};

} // namespace moravel
