/*
 * Stateless arithmetic for the header: hit testing against column edges, boxes for title,
 * separator and bottom line, and the look of a sorted title. Each result depends on the arguments
 * alone.
 */
#include "app/tracklist/TrackHeaderLayout.h"

#include <algorithm>
#include <cmath>

namespace moravel::TrackHeaderLayout {

std::optional<size_t> edgeColumn(double x, std::span<const Column> columns)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column &c = columns[i];
        if (!c.hidden && c.resizable && std::abs(x - c.rightEdge) <= edgeReach)
            return i;
    }
    return std::nullopt;
}

QRectF titleRect(const QRectF &frame, QSizeF textSize, bool alignsRight)
{
    // In a frame from 0 to 100 the box runs from 4 to 96. A right-aligned text 30 wide starts at
    // 66; one 120 wide starts at 4 and is cut to 92.
    const QRectF box = frame.adjusted(4, 0, -4, 0);
    const double width = std::min(std::max(box.width(), 0.0), textSize.width());
    const double x = alignsRight ? std::max(box.right() - textSize.width(), box.left()) : box.left();
    return QRectF(x, frame.center().y() - textSize.height() / 2, width, textSize.height());
}

QRectF separatorRect(const QRectF &frame)
{
    return QRectF(frame.right() - 1, frame.top() + 5, 1, std::max(frame.height() - 10, 0.0));
}

QRectF bottomLine(const QRectF &bounds)
{
    return QRectF(0, bounds.bottom() - 1, bounds.width(), 1);
}

QString sortArrow(bool ascending)
{
    return ascending ? QStringLiteral(" \u25B2") : QStringLiteral(" \u25BC");
}

ThemeColour titleColour(bool sorted)
{
    return sorted ? ThemeColour::ink : ThemeColour::inkMuted;
}

} // namespace moravel::TrackHeaderLayout
