/*
 * Turns vertical mouse drags on a thin strip into a new waveform height, written through the
 * binding. A press only records the pointer; the first move of at least one point fixes the
 * starting height, and later moves are measured from those two values until the release clears
 * both.
 */
#include "app/waveform/WaveformResizeBar.h"

#include "app/look/ControlPainting.h"
#include "app/look/Theme.h"
#include "platform/UserDefaults.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

const QString heightKey = QStringLiteral("waveformHeight");
// A press becomes a drag once the pointer has moved this far.
constexpr double dragThreshold = 1;

} // namespace

// Both functions hold `defaults` by reference, so it has to outlive the binding. Reading rejects
// values that are not finite but does not clamp to the drag limits.
WaveformResizeBar::Binding WaveformResizeBar::settingBinding(UserDefaults &defaults)
{
    return {[&defaults] {
                const double stored = defaults.doubleValue(heightKey).value_or(defaultHeight);
                return std::isfinite(stored) ? stored : defaultHeight;
            },
            [&defaults](double height) { defaults.set(heightKey, height); }};
}

WaveformResizeBar::WaveformResizeBar(Binding height, QWidget *parent) : QWidget(parent), m_height(std::move(height))
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::SizeVerCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Drag to resize the waveform. Double-click to reset"));
    setAccessibleName(QStringLiteral("Resize the waveform"));
}

double WaveformResizeBar::draggedHeight(double start, double translation)
{
    return std::min(maximumHeight, std::max(minimumHeight, start + translation));
}

void WaveformResizeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::surfaceRaised());
    painter.setRenderHint(QPainter::Antialiasing);
    // The capsule's top lies at (8 - 3) / 2 = 2.5, between pixel rows, hence the antialiasing; the
    // hairline below is drawn without it to stay sharp.
    const QRectF capsule((width() - capsuleWidth) / 2, (barHeight - capsuleHeight) / 2, capsuleWidth, capsuleHeight);
    ControlPainting::backdrop(painter, capsule, capsuleHeight / 2, Theme::controlBorder());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, height() - 1, width(), 1), Theme::line());
}

void WaveformResizeBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressAt = event->globalPosition();
}

void WaveformResizeBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF moved = event->globalPosition() - *m_pressAt;
    if (!m_dragStartHeight) {
        if (QLineF(QPointF(), moved).length() < dragThreshold)
            return;
        m_dragStartHeight = m_height.get();
    }
    // Measured from the press rather than the last move, so overshoot is not lost: from 200,
    // moving 100 down gives 240, and coming back to 30 down gives 230.
    const double height = draggedHeight(*m_dragStartHeight, moved.y());
    if (height != m_height.get())
        m_height.set(height);
}

void WaveformResizeBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressAt.reset();
    m_dragStartHeight.reset();
}

// The base class would treat this as another press. Without that call m_pressAt stays empty, so
// moving during the second click does not start a drag.
void WaveformResizeBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_height.set(defaultHeight);
}

} // namespace moravel
