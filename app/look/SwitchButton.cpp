/*
 * Shows a checkable button whose checked state changes through `setOn` and not through clicks,
 * because `nextCheckState` does nothing. The checked and hovered flags pick the symbol's colour at
 * each paint.
 */
#include "app/look/SwitchButton.h"

#include "app/look/ControlPainting.h"
#include "app/look/PlainToolTip.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"

#include <QPainter>

namespace moravel {

SwitchButton::SwitchButton(const QString &symbol, const QString &label, bool isOn, QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    // Must come before `setChecked`, which is ignored on a button that isn't checkable.
    setCheckable(true);
    setChecked(isOn);
    setSymbol(symbol);
    setLabel(label);
}

void SwitchButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SwitchButton::setLabel(const QString &label)
{
    m_label = label;
    PlainToolTip::set(*this, label);
    setAccessibleName(label);
}

QColor SwitchButton::contentColour(bool isOn, bool isHovered)
{
    // On wins over hover, so an on symbol keeps its colour under the pointer.
    if (isOn)
        return Theme::accentInk();
    return isHovered ? Theme::ink() : Theme::inkMuted();
}

void SwitchButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SwitchButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (showsBackdrop(m_hovered))
        ControlPainting::backdrop(painter, rect(), cornerRadius, Theme::rowHover());
    // Set after the backdrop is drawn, so the pressed opacity applies to the symbol and not to the
    // backdrop.
    if (isDown())
        painter.setOpacity(ControlPainting::pressedOpacity);
    Symbols::paint(painter, rect(), m_symbol, symbolSize, contentColour(isOn(), m_hovered));
}

} // namespace moravel
