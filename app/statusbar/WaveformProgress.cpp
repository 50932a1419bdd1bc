/*
 * Shows two counts as a bar or a checkmark, followed by a line of text. The text, the size and the
 * painting are all worked out afresh from the counts, and the switch between bar and mark uses the
 * same test in each, so they cannot disagree. New counts enter through one setter, which tells the
 * accessible name, the layout and the screen.
 */
#include "app/statusbar/WaveformProgress.h"

#include "app/look/Symbols.h"
#include "app/look/Theme.h"
#include "app/statusbar/StatusBarRules.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace moravel {

namespace SBR = StatusBarRules;

WaveformProgress::WaveformProgress(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events go through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Both counts are still 0 here, so the first name is the finished text.
    setAccessibleName(text());
}

QString WaveformProgress::text() const
{
    return SBR::progressText(m_ready, m_total);
}

void WaveformProgress::setCounts(int ready, int total)
{
    if (ready == m_ready && total == m_total)
        return;
    m_ready = ready;
    m_total = total;
    setAccessibleName(text());
    // The text changes width with its digits and when it finishes. This makes the parent lay out
    // again, and the status bar refits its hints on that request.
    updateGeometry();
    update();
}

QSize WaveformProgress::sizeHint() const
{
    const QFontMetricsF metrics(Theme::system11());
    // Has to match the x that paintEvent starts the text from, or the text would be cut or leave a
    // gap.
    const qreal lead = SBR::analysisComplete(m_ready, m_total) ? Symbols::extent(markSize) : SBR::progressWidth;
    return {int(std::ceil(lead + spacing + metrics.horizontalAdvance(text()))),
            int(std::ceil(std::max(metrics.height(), Symbols::extent(markSize))))};
}

void WaveformProgress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    qreal x = 0;
    if (SBR::analysisComplete(m_ready, m_total)) {
        const qreal side = Symbols::extent(markSize);
        Symbols::paint(painter, QRectF(0, middle - side / 2, side, side), QStringLiteral("checkmark"), markSize, Theme::ok());
        x = side;
    } else {
        const qreal h = SBR::progressHeight;
        const QRectF track(0, middle - h / 2, SBR::progressWidth, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::line());
        painter.drawRoundedRect(track, h / 2, h / 2);
        const qreal fill = SBR::progressFill(m_ready, m_total);
        // With nothing ready only the empty track shows.
        if (fill > 0) {
            painter.setBrush(Theme::accent());
            // The horizontal radius shrinks with a very short fill: 1 of 40 is 1.2 points wide and
            // gets 0.6, while any fill of 3 or more gets the full 1.5.
            painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(fill, h)), std::min(h, fill) / 2, h / 2);
        }
        x = SBR::progressWidth;
    }
    const QFontMetricsF metrics(Theme::system11());
    painter.setFont(Theme::system11());
    // Sets a pen again, since the bar branch turned it off and the text would not be drawn without
    // one.
    painter.setPen(Theme::inkMuted());
    painter.drawText(QPointF(x + spacing, (height() - metrics.height()) / 2 + metrics.ascent()), text());
}

} // namespace moravel
