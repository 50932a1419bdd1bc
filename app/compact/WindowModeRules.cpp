/*
 * Computes window rectangles without touching a window. The compact frame is derived from the old
 * window's right edge, and clampToScreens fits a frame to the available screens by picking one and
 * then limiting size and position to it.
 */
#include "app/compact/WindowModeRules.h"

#include <QRegion>

#include <algorithm>
#include <limits>

namespace moravel::WindowModeRules {

int compactHeight(int chrome)
{
    return chrome + compactRowHeight + compactWaveformHeight;
}

QRect compactGeometry(const QRect &window, int chrome)
{
    // Not QRect::right(), which is one less. A window at x 100, 1200 wide, ends at 1300, so the
    // compact one starts at 740.
    const int right = window.x() + window.width();
    return {right - compactWidth, window.y(), compactWidth, compactHeight(chrome)};
}

namespace {

qint64 area(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// How far apart two rectangles lie (0 when they touch or overlap), squared.
qint64 gap(const QRect &a, const QRect &b)
{
    const qint64 dx = std::max({0, b.left() - (a.x() + a.width()), a.left() - (b.x() + b.width())});
    const qint64 dy = std::max({0, b.top() - (a.y() + a.height()), a.top() - (b.y() + b.height())});
    return dx * dx + dy * dy;
}

} // namespace

QRect clampToScreens(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return frame;
    QRegion all;
    for (const QRect &screen : screens)
        all += screen;
    // Testing against the union keeps a frame that spans two adjoining screens where it is.
    if (QRegion(frame).subtracted(all).isEmpty())
        return frame;

    // The screen it overlaps most, else the nearest.
    const QRect *best = nullptr;
    qint64 bestOverlap = 0;
    qint64 bestGap = std::numeric_limits<qint64>::max();
    for (const QRect &screen : screens) {
        const qint64 overlap = area(frame.intersected(screen));
        const qint64 distance = gap(frame, screen);
        // The first screen is always taken as a start. Distance decides only while nothing
        // overlaps, and equal overlaps keep the earlier screen.
        if (!best || overlap > bestOverlap || (overlap == bestOverlap && overlap == 0 && distance < bestGap)) {
            best = &screen;
            bestOverlap = overlap;
            bestGap = distance;
        }
    }
    const QRect &screen = *best;
    // The size is limited before the position, so the clamp's upper bound is never below its lower
    // one. A frame 560 wide at x 1800 on a screen from 0 to 1920 moves to 1360.
    const int width = std::min(frame.width(), screen.width());
    const int height = std::min(frame.height(), screen.height());
    const int x = std::clamp(frame.x(), screen.x(), screen.x() + screen.width() - width);
    const int y = std::clamp(frame.y(), screen.y(), screen.y() + screen.height() - height);
    return {x, y, width, height};
}

} // namespace moravel::WindowModeRules
