#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace moravel {

// The geometry of the track list's cells and rows: plain arithmetic on a cell's size, in the
// cell's own coordinates (origin at its top left corner, y growing downwards). The views feed
// it sizes and positions; nothing here draws.
namespace TrackCellLayout {

// Columns are this far apart: each cell is its column's rectangle less half of it per side.
inline constexpr double intercellSpacing = 8;

// The cell's box inside its column's rectangle.
QRectF cellRect(const QRectF &columnRect);

// Where the text of one line of height `lineHeight` is drawn in a cell of `size`: 2 points in
// from each side, centred vertically; never of negative width.
QRectF textRect(QSizeF size, double lineHeight);

// The key chip: `chipWidth` wide at most (less in a cell too narrow for it, when its left part
// is cut off), its right edge 2 points inside the cell's, one line and 2 points high but at
// least 16, centred vertically.
QRectF chipRect(QSizeF size, double lineHeight, double chipWidth);
// Where a click opens the key's wheel: the chip grown by 2 points on every side.
QRectF chipHitRect(QSizeF size, double lineHeight, double chipWidth);

// Where the key's wheel is anchored: as wide as the chip shows, its right edge 2 points inside
// the cell's, as high as the chip, centred vertically.
QRectF keyAnchorRect(QSizeF size, double lineHeight, double chipWidth);

// The status symbol of the "#" column: its own size, at the right edge, centred vertically.
QRectF iconRect(QSizeF size, QSizeF iconSize);
// The analysis spinner: 10 × 10 at the right edge, centred vertically.
QRectF spinnerRect(QSizeF size);

// The stars: a strip 10 points high, 2 points in from the left.
QRectF starsRect(QSizeF size);
// Star i (0 to 4) of an image of `imageSize` in the strip: centred in a 10 × 10 box whose left
// edge lies at 12 × i.
QRectF starRect(int i, QSizeF imageSize);
// The star count a click at `x` in the strip's coordinates gives: 1 to 5 for 0 ≤ x < 58,
// none elsewhere.
std::optional<int> starAt(double x);
// The same for a click at `x` in a rating column's own coordinates (0 at its left edge): the
// stars begin 2 points inside the cell's box.
std::optional<int> starAtColumnX(double x);
// The width of all five stars, for fitting the rating column.
inline constexpr double starsWidth = 62;

// The format badge in its cell: as wide as its text and 10 points (the cell at most), 16
// points high, centred vertically.
QRectF badgeFrame(QSizeF size, double textWidth);
// The badge's rounded rectangle inside a badge view of `height`: 16 high, centred, inset 0.5.
QRectF badgeChip(double height, double textWidth);

// How wide the album header's label may run: from its cell's left edge across the row to 8
// points before the row's right edge.
double albumHeaderWidth(double rowWidth, double cellX);

// The row highlight: the row less 4 points at each side; in a grouped list it begins at the
// right edge of the cover column instead (`coverRight`, in the row's coordinates).
QRectF rowShape(const QRectF &rowRect, std::optional<double> coverRight);
inline constexpr double rowShapeRadius = 4;

// The part of an album's cover square that a cover cell shows: the square of side `width`
// less twice the inset (2 for the small per-row cover, 4 for the album cover), shifted up
// by `slice` rows. Empty when the side is not above 0.
QRectF coverSquare(double cellWidth, int slice, double rowHeight, bool small);
// The row of an album block that carries the placeholder note while there is no cover.
int placeholderSlice(double cellWidth, double rowHeight);

} // namespace TrackCellLayout

} // namespace moravel
