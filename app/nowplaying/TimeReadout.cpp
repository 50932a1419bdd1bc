/*
 * Keeps a time as two pieces of text and paints them on one line, the second starting where the
 * first ends. setTime replaces the texts; sizeHint and paintEvent then read those texts with the
 * same font, so the natural width follows what is drawn.
 */
#include "app/nowplaying/TimeReadout.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace moravel {

TimeReadout::TimeReadout(const QFont &font, ThemeColour background, QWidget *parent)
    : QWidget(parent)
    , m_font(font)
    , m_background(background)
{
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_texts = NowPlayingRules::time(0, 0);
    setAccessibleName(m_texts.whole());
}

void TimeReadout::setTime(double currentTime, double duration)
{
    NowPlayingRules::TimeTexts texts = NowPlayingRules::time(currentTime, duration);
    if (texts == m_texts)
        return;
    const QFontMetricsF metrics(m_font);
    // Measured before m_texts is replaced. "1:05" to "1:06" in a font with equal digit widths
    // leaves the layout alone.
    const bool resized = metrics.horizontalAdvance(texts.whole()) != metrics.horizontalAdvance(m_texts.whole());
    m_texts = std::move(texts);
    setAccessibleName(m_texts.whole());
    if (resized)
        updateGeometry();
    update();
}

QSize TimeReadout::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return {int(std::ceil(metrics.horizontalAdvance(m_texts.whole()))), int(std::ceil(metrics.height()))};
}

void TimeReadout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::colour(m_background));
    const QFontMetricsF metrics(m_font);
    // Centres the line: height 20, font height 16 and ascent 12 give (20 - 16) / 2 + 12 = 14.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setFont(m_font);
    painter.setPen(Theme::ink());
    painter.drawText(QPointF(0, baseline), m_texts.position);
    painter.setPen(Theme::inkMuted());
    painter.drawText(QPointF(metrics.horizontalAdvance(m_texts.position), baseline), m_texts.rest);
}

} // namespace moravel
