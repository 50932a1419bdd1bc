/*
 * Draws a capsule-shaped button whose text, tooltip and visibility are copied from the updater's
 * reminder. Each reminder change leads to follow(), which stores the strings in the button's own
 * properties; sizeHint() and paintEvent() both read the text back from there, so measuring and
 * drawing agree. Hovering changes colours only, so it needs a repaint but no new layout.
 */
#include "app/about/UpdateChip.h"

#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "session/Updater.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace moravel {

UpdateChip::UpdateChip(Updater &updater, QWidget *parent)
    : QAbstractButton(parent)
    , m_updater(updater)
{
    setFocusPolicy(Qt::NoFocus);
    setFont(Theme::system11());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, &updater, &Updater::checkForUpdates);
    connect(&updater, &Updater::reminderChanged, this, &UpdateChip::follow);
    // The signal tells only of later changes, so a reminder that is already pending is picked up
    // here.
    follow();
}

void UpdateChip::follow()
{
    const UpdateReminder &reminder = m_updater.reminder();
    const auto text = reminder.chipText();
    const auto help = reminder.chipHelp();
    setText(text.value_or(QString()));
    setToolTip(help.value_or(QString()));
    setAccessibleName(text.value_or(QString()));
    setAccessibleDescription(help.value_or(QString()));
    // The fixed size policy takes its size from sizeHint(), which depends on the text, so the
    // layout has to ask again.
    updateGeometry();
    // The optionals are tested, not the strings: either one missing hides the chip.
    setVisible(text && help);
}

QSize UpdateChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = qCeil(Symbols::extent(symbolSize));
    // With a symbol 15 wide and a text 100 wide this gives 6 + 15 + 4 + 100 + 6 = 131.
    const int width = horizontalPadding + symbol + spacing + metrics.horizontalAdvance(text()) + horizontalPadding;
    const int height = verticalPadding + std::max(symbol, metrics.height()) + verticalPadding;
    return {width, height};
}

void UpdateChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide outline inside the widget: at width 131 it runs from
    // 0.5 to 130.5 and covers 0 to 131.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::rowHover());
        painter.drawRoundedRect(capsule, radius, radius);
    }
    painter.setPen(QPen(Theme::controlBorder(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(capsule, radius, radius);

    const QColor ink = m_hovered ? Theme::ink() : Theme::inkMuted();
    const qreal symbol = Symbols::extent(symbolSize);
    const QRectF symbolRect(horizontalPadding, (height() - symbol) / 2, symbol, symbol);
    Symbols::paint(painter, symbolRect, QStringLiteral("arrow.down.circle"), symbolSize, ink);
    painter.setFont(font());
    painter.setPen(ink);
    // The same sum as in sizeHint(), backwards: at width 131 with a 15-wide symbol the text starts
    // at 25 and gets 131 - 21 - 4 - 6 = 100.
    const QRectF textRect(symbolRect.right() + spacing, 0, width() - symbolRect.right() - spacing - horizontalPadding,
                          height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void UpdateChip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void UpdateChip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace moravel
