#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace moravel {

// Drawing shared by the painted controls.
namespace ControlPainting {

// How much of a plain button's content shows while it is held down; the play button, whose
// disc is its content, dims less, so that held and disabled stay apart.
inline constexpr qreal pressedOpacity = 0.6;
inline constexpr qreal pressedDiscOpacity = 0.8;

// A rounded rectangle filled with `colour`, nothing else.
void backdrop(QPainter &painter, const QRectF &rect, qreal cornerRadius, const QColor &colour);

} // namespace ControlPainting

} // namespace moravel
