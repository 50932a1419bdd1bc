#pragma once

#include "app/look/Theme.h"
#include "core/display/FormatBadge.h"

#include <QRectF>

class QPainter;

namespace moravel {

// How a format badge looks wherever it shows (the track list's format column, the properties
// window's header): a chip with corner radius 2, outlined or filled by its tone. Plain is an
// outlined chip in `line` with `inkMuted` text; lossless and low are filled chips (`okSoft`
// with `ok`, `dangerSoft` with `danger`) without an outline; cut short is an outlined chip in
// `danger`.
namespace FormatBadgeLook {

inline constexpr double cornerRadius = 2;
inline constexpr double height = 16;
// Between the chip's edge and its text, on the left and the right.
inline constexpr double padding = 5;

struct Look {
    bool filled = false;
    // The fill when filled, else the outline.
    ThemeColour chip = ThemeColour::line;
    ThemeColour text = ThemeColour::inkMuted;
    friend bool operator==(const Look &, const Look &) = default;
};
Look look(FormatBadge::Tone tone);

// Draws the chip of that look: `chip` filled, or stroked 1 point wide along a rectangle that
// lies half a point inside its edge (pass the chip's own rectangle, not inset). Leaves the
// painter's pen and brush changed.
void paintChip(QPainter &painter, const QRectF &chip, const Look &look);

} // namespace FormatBadgeLook
} // namespace moravel
