/*
 * Fades a symbol button between its idle and its hovered look. Pointer events set the hovered
 * flag, which starts the animation; each value of the animation is stored as the hover level and
 * asks for a repaint, and painting works from that level. The flag says where the fade is heading,
 * the level how far it has got.
 */
#include "app/look/QuietButton.h"

#include "app/look/ControlPainting.h"
#include "app/look/PlainToolTip.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"

#include <QEnterEvent>
#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace moravel {

QuietButton::QuietButton(const QString &symbol, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_fade(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    m_fade->setDuration(hoverFadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &level) {
        m_hoverLevel = level.toReal();
        update();
    });
    setSymbol(symbol);
    setLabel(label);
}

void QuietButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void QuietButton::setLabel(const QString &label)
{
    m_label = label;
    PlainToolTip::set(*this, label);
    setAccessibleName(label);
}

QColor QuietButton::contentColour(bool isEnabled, bool isHovered)
{
    if (!isEnabled)
        return Theme::inkFaint();
    return isHovered ? Theme::ink() : Theme::inkMuted();
}

void QuietButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_fade->stop();
    // Starting from the level reached avoids a jump: when the pointer leaves at 0.4, the fade runs
    // from 0.4 to 0, over the full duration.
    m_fade->setStartValue(m_hoverLevel);
    m_fade->setEndValue(hovered ? 1.0 : 0.0);
    m_fade->start();
}

void QuietButton::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void QuietButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void QuietButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void QuietButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // A disabled button shows no backdrop even under the pointer. The stored level is left alone,
    // so a button enabled again under the pointer looks hovered at once.
    const qreal level = enabled ? m_hoverLevel : 0.0;
    if (level > 0)
        ControlPainting::backdrop(painter, rect(), cornerRadius, Theme::withOpacity(Theme::rowHover(), level));
    const QColor content = enabled ? Theme::mix(contentColour(true, false), contentColour(true, true), level)
                                   : contentColour(false, m_hovered);
    // Set after the backdrop is drawn, so that holding the button dims the symbol alone.
    if (isDown())
        painter.setOpacity(ControlPainting::pressedOpacity);
    Symbols::paint(painter, rect(), m_symbol, symbolSize, content);
}

} // namespace moravel
