/*
 * Draws a flat symbol-and-word button by hand. Entering and leaving flip one hover flag and ask
 * for a repaint; painting takes the backdrop and the ink from that flag, and the dimming from the
 * base class's down state. The size hint and the painting add up the same paddings, symbol extent
 * and font, so a change to one has to be made in the other.
 */
#include "app/statusbar/ClearPlaylistButton.h"

#include "app/look/ControlPainting.h"
#include "app/look/FixedKeys.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace moravel {

ClearPlaylistButton::ClearPlaylistButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(QStringLiteral("Clear"));
    setToolTip(QStringLiteral("Clear the playlist. The files stay where they are, and ") + FixedKeys::undo()
               + QStringLiteral(" brings it back"));
    setAccessibleName(QStringLiteral("Clear the playlist"));
}

QSize ClearPlaylistButton::sizeHint() const
{
    const QFontMetricsF metrics(Theme::system11());
    const qreal symbol = Symbols::extent(symbolSize);
    // Rounded up, since both the text width and the symbol can be fractional and a smaller whole
    // number would cut the last letter.
    return {int(std::ceil(horizontalPadding + symbol + spacing + metrics.horizontalAdvance(text()) + horizontalPadding)),
            int(std::ceil(verticalPadding + std::max(symbol, metrics.height()) + verticalPadding))};
}

void ClearPlaylistButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered)
        ControlPainting::backdrop(painter, rect(), cornerRadius, Theme::rowHover());
    // Set after the backdrop is painted, so a press dims the symbol and the word only.
    if (isDown())
        painter.setOpacity(ControlPainting::pressedOpacity);
    const QColor ink = m_hovered ? Theme::ink() : Theme::inkMuted();
    const qreal symbol = Symbols::extent(symbolSize);
    Symbols::paint(painter, QRectF(horizontalPadding, (height() - symbol) / 2, symbol, symbol),
                   QStringLiteral("text.badge.xmark"), symbolSize, ink);
    const QFontMetricsF metrics(Theme::system11());
    painter.setFont(Theme::system11());
    painter.setPen(ink);
    // The point given to drawText is the baseline, hence the ascent added to the top of the
    // centred line.
    painter.drawText(QPointF(horizontalPadding + symbol + spacing, (height() - metrics.height()) / 2 + metrics.ascent()), text());
}

void ClearPlaylistButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ClearPlaylistButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ClearPlaylistButton::showEvent(QShowEvent *event)
{
    // A button that comes back with the tracks starts afresh.
    m_hovered = false;
    // No update() is needed for the cleared flag, because showing the widget paints it anyway.
    QAbstractButton::showEvent(event);
}

} // namespace moravel
