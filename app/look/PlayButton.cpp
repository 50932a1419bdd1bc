/*
 * Draws a round button for one of two states and derives its symbol, tooltip and accessible name
 * from a single flag. A click does not flip the flag here; the owner reacts to it and calls
 * setPlaying, which refreshes the button when the value differs.
 */
#include "app/look/PlayButton.h"

#include "app/look/ControlPainting.h"
#include "app/look/Symbols.h"
#include "app/look/Theme.h"

#include <QEvent>
#include <QPainter>

namespace moravel {

PlayButton::PlayButton(bool isPlaying, QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    m_playing = isPlaying;
    // Called directly, because setPlaying(false) would return early against the flag's default and
    // leave the tooltip and the accessible name unset.
    showState();
}

void PlayButton::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    showState();
}

void PlayButton::showState()
{
    setToolTip(toolTipFor(m_playing));
    setAccessibleName(accessibleNameFor(m_playing));
    update();
}

QString PlayButton::symbolFor(bool isPlaying)
{
    return isPlaying ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString PlayButton::toolTipFor(bool isPlaying)
{
    return isPlaying ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)");
}

QString PlayButton::accessibleNameFor(bool isPlaying)
{
    return isPlaying ? QStringLiteral("Pause") : QStringLiteral("Play");
}

void PlayButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void PlayButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled wins over held. The opacity is set before anything is drawn, so the disc and its
    // symbol fade together.
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    else if (isDown())
        painter.setOpacity(ControlPainting::pressedDiscOpacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent());
    painter.drawEllipse(QRectF(rect()));
    Symbols::paint(painter, rect(), symbolFor(m_playing), symbolSize, Theme::onAccent());
}

} // namespace moravel
