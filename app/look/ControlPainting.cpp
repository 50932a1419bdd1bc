/*
 * Fills a control's rounded background. A fully transparent colour draws nothing, and save and
 * restore give the caller back its own pen, brush and hints.
 */
#include "app/look/ControlPainting.h"

#include <QPainter>

namespace moravel::ControlPainting {

void backdrop(QPainter &painter, const QRectF &rect, qreal cornerRadius, const QColor &colour)
{
    if (colour.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    painter.restore();
}

} // namespace moravel::ControlPainting
