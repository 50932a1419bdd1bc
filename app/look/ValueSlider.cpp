/*
 * Turns pointer positions and accessibility steps into a value and paints it as a partly filled
 * track with a knob. The user's changes all pass through edit, which stores the value and then
 * emits valueEdited; the owner calls setValue, which stores and repaints without that signal.
 * Painting and dragging both take the track from trackRect, so the knob's centre follows the
 * pointer.
 */
#include "app/look/ValueSlider.h"

#include "app/look/ControlAccessibility.h"
#include "app/look/Theme.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace moravel {

ValueSlider::ValueSlider(const QString &label, QWidget *parent) : QWidget(parent)
{
    ControlAccessibility::install();
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(controlHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLabel(label);
}

void ValueSlider::setValue(double value)
{
    // An equal value causes neither a repaint nor an accessibility event. Others are stored as
    // given; the pinning is done by the callers within this class and, for display, in paintEvent.
    if (value == m_value)
        return;
    m_value = value;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void ValueSlider::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
}

std::optional<double> ValueSlider::valueAt(qreal x, qreal trackWidth)
{
    if (trackWidth <= 0)
        return std::nullopt;
    return qBound(0.0, double(x / trackWidth), 1.0);
}

QRectF ValueSlider::trackRect() const
{
    const qreal middle = controlHeight / 2.0;
    // In a widget 96 wide the track starts at x 6 and y 6 and is 84 wide. At 12 wide or less its
    // width is 0, and dragging then changes nothing.
    return {knobRoom, middle - trackHeight / 2, qMax(0.0, width() - 2 * knobRoom), trackHeight};
}

QString ValueSlider::accessibleValueText(double value)
{
    return QString::number(static_cast<long long>(value * 100)) + u'%';
}

double ValueSlider::incremented(double value)
{
    return qBound(0.0, value + accessibilityStep, 1.0);
}

double ValueSlider::decremented(double value)
{
    return qBound(0.0, value - accessibilityStep, 1.0);
}

void ValueSlider::stepUp()
{
    edit(incremented(m_value));
}

void ValueSlider::stepDown()
{
    edit(decremented(m_value));
}

void ValueSlider::editValue(double value)
{
    if (value == value) // not a number is refused
        edit(qBound(0.0, value, 1.0));
}

void ValueSlider::edit(double value)
{
    // Stored first, so that a listener reading value() gets the new one. The signal goes out even
    // when the value stays the same, as for a step up at 1.
    setValue(value);
    emit valueEdited(value);
}

void ValueSlider::dragTo(qreal x)
{
    const QRectF track = trackRect();
    // With the track starting at 6 and 84 wide, a press at x 48 gives (48 - 6) / 84 = 0.5.
    if (const std::optional<double> value = valueAt(x - track.left(), track.width()))
        edit(*value);
}

void ValueSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    dragTo(event->position().x());
}

void ValueSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        dragTo(event->position().x());
}

void ValueSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void ValueSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = trackRect();
    const qreal filled = qBound(0.0, m_value, 1.0) * track.width();
    const qreal radius = trackHeight / 2;

    painter.setBrush(Theme::line());
    painter.drawRoundedRect(track, radius, radius);
    if (filled > 0) {
        painter.setBrush(Theme::inkMuted());
        // The horizontal radius is held to half the filled width: 2 points filled get a radius of
        // 1, not 2.
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(filled, trackHeight)), qMin(radius, filled / 2), radius);
    }
    const QPointF centre(track.left() + filled, track.center().y());
    const QRectF knob(centre.x() - knobSide / 2, centre.y() - knobSide / 2, knobSide, knobSide);
    painter.setBrush(Theme::surfaceRaised());
    painter.drawEllipse(knob);
    painter.setBrush(Theme::ink());
    painter.drawEllipse(knob.adjusted(knobRing, knobRing, -knobRing, -knobRing));
}

} // namespace moravel
