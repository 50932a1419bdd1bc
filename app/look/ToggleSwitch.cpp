/*
 * Paints a labelled on/off switch, while QAbstractButton handles the clicks and holds the checked
 * and pressed states. sizeHint and paintEvent measure the label alike, so a change to one needs
 * the same change in the other, or the track no longer ends at the widget's right edge.
 */
#include "app/look/ToggleSwitch.h"

#include "app/look/Theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace moravel {

ToggleSwitch::ToggleSwitch(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setText(label);
    setAccessibleName(label);
    setFont(Theme::system13());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics metrics(Theme::system13());
    return {metrics.horizontalAdvance(text()) + labelSpacing + trackWidth, std::max(trackHeight, metrics.height())};
}

void ToggleSwitch::changeEvent(QEvent *event)
{
    // Half opacity marks the disabled state, so a change of it needs a repaint; the base class
    // still gets the event for its own handling.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);

    const QFontMetrics metrics(Theme::system13());
    const int titleWidth = metrics.horizontalAdvance(text());
    painter.setFont(Theme::system13());
    painter.setPen(Theme::ink());
    painter.drawText(QRectF(0, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());

    const QRectF track(titleWidth + labelSpacing, (height() - trackHeight) / 2.0, trackWidth, trackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Theme::accent() : Theme::controlBorder());
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    if (isDown()) {
        painter.setBrush(Theme::withOpacity(Theme::ink(), 0.1));
        painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    }

    const qreal knob = trackHeight - 3;
    // The knob is 12 across and stays 1.5 clear of the track: off, it starts 1.5 from the track's
    // left end; on, at 26 - 1.5 - 12 = 12.5.
    const qreal knobX = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    const QRectF knobRect(knobX, track.top() + 1.5, knob, knob);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 0.5));
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(knobRect);
}

} // namespace moravel
