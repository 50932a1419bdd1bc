#pragma once

#include "app/look/Theme.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <span>

namespace moravel {

// The track list header's geometry and texts, as plain functions: where a column's edge is
// under the pointer, where a title sits, and what a sorted title shows.
namespace TrackHeaderLayout {

// How near a column's right edge the pointer must be to fit the column by a double click.
inline constexpr double edgeReach = 3;

struct Column {
    bool hidden = false;
    bool resizable = true;
    // In the header's coordinates.
    double rightEdge = 0;
};

// The first of `columns` (in the header's order) that shows, may be resized by the user, and
// whose right edge lies within `edgeReach` of `x`; none when no column does.
std::optional<size_t> edgeColumn(double x, std::span<const Column> columns);

// The title's box in a header section of `frame`, for text of `textSize`: 4 points in from each
// side; a right-aligned title ends at the right, any other starts at the left; never wider than
// the box (a long right-aligned title starts at the left), centred vertically.
QRectF titleRect(const QRectF &frame, QSizeF textSize, bool alignsRight);
// The short separator at a section's right edge: 1 point wide, 5 points short of top and bottom.
QRectF separatorRect(const QRectF &frame);
// The line along the header's bottom edge.
QRectF bottomLine(const QRectF &bounds);

// " ▲" ascending, " ▼" descending.
QString sortArrow(bool ascending);
// The title's colour: ink for the sorted column, muted for the others.
ThemeColour titleColour(bool sorted);

} // namespace TrackHeaderLayout

} // namespace moravel
