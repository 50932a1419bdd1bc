/*
 * Measures and paints a badge's text on its chip; sizeHint() and paintEvent() use the same font
 * and padding, so the text fits the width that is asked for.
 */
#include "app/properties/FormatBadgeLabel.h"

#include "app/look/FormatBadgeLook.h"
#include "app/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace moravel {

FormatBadgeLabel::FormatBadgeLabel(FormatBadge badge, QWidget *parent) : QWidget(parent), m_badge(std::move(badge))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Read from the member, as the parameter has been moved from.
    setAccessibleName(m_badge.text);
}

void FormatBadgeLabel::setBadge(const FormatBadge &badge)
{
    if (badge == m_badge)
        return;
    m_badge = badge;
    setAccessibleName(m_badge.text);
    // A new text can change the width, while a new tone alone changes just the colours, so both a
    // layout and a repaint are asked for.
    updateGeometry();
    update();
}

QSize FormatBadgeLabel::sizeHint() const
{
    const double text = QFontMetricsF(Theme::mono10Semibold()).horizontalAdvance(m_badge.text);
    // Rounded up so that the text is not cut: 52.3 + 2 × 5 = 62.3 gives 63.
    return {int(std::ceil(text + 2 * FormatBadgeLook::padding)), int(FormatBadgeLook::height)};
}

void FormatBadgeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF chip(0, (height() - FormatBadgeLook::height) / 2, width(), FormatBadgeLook::height);
    const FormatBadgeLook::Look look = FormatBadgeLook::look(m_badge.tone);
    FormatBadgeLook::paintChip(painter, chip, look);
    const QFont &font = Theme::mono10Semibold();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Theme::colour(look.text));
    const double baseline = chip.center().y() - metrics.height() / 2 + metrics.ascent();
    painter.drawText(QPointF(FormatBadgeLook::padding, baseline), m_badge.text);
}

} // namespace moravel
