/*
 * Measures and draws a key's text on a raised, outlined shape, either as a widget of its own or
 * inside another control's painting. The widget holds just the text and the size flag. Measuring
 * and drawing are static and take both as arguments, so a control without a Keycap child gets the
 * same look. Both use the same font choice, which keeps the measured width and the drawn text in
 * step.
 */
#include "app/look/Keycap.h"

#include "app/look/ControlAccessibility.h"
#include "app/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace moravel {

namespace {
constexpr qreal sidePadding = 4;
constexpr qreal cornerRadius = 4;
} // namespace

Keycap::Keycap(const QString &text, bool small, QWidget *parent) : QWidget(parent), m_small(small)
{
    ControlAccessibility::install();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void Keycap::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QFont Keycap::font(bool small)
{
    // Kept for the process, as the theme's fonts are.
    static const QFont *const full = new QFont(Theme::systemFont(11, QFont::DemiBold));
    static const QFont *const compact = new QFont(Theme::systemFont(10, QFont::DemiBold));
    return small ? *compact : *full;
}

QSize Keycap::sizeFor(const QString &text, bool small)
{
    const int side = small ? 16 : 18;
    const QFontMetricsF metrics(font(small));
    // Rounded up so that a fractional advance is not cut: 12.3 gives 20.3, so 21 points. An
    // advance of 6 gives 14, which the minimum side lifts to 18, or 16 when small.
    const int width = int(std::ceil(metrics.horizontalAdvance(text) + 2 * sidePadding));
    return {qMax(side, width), qMax(side, int(std::ceil(metrics.height())))};
}

void Keycap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_text, m_small);
}

void Keycap::paint(QPainter &painter, const QRectF &bounds, const QString &text, bool small)
{
    // The painter may belong to another control that goes on drawing, so its pen, brush, font and
    // hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline lies inside the edge: a half-point inset puts the whole line within.
    painter.setPen(QPen(Theme::controlBorder(), 1));
    painter.setBrush(Theme::surfaceRaised());
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    if (!small) // the base: the key looks thicker at its bottom
        painter.fillRect(QRectF(bounds.left() + 4, bounds.bottom() - 2, bounds.width() - 8, 1), Theme::controlBorder());

    painter.setFont(font(small));
    painter.setPen(small ? Theme::inkMuted() : Theme::ink());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

} // namespace moravel
