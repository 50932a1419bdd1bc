/*
 * Switches one window between its full and compact geometry and remembers the full area in
 * between. A request made while the window is hidden is stored and replayed by the event filter
 * when the window shows. Entering saves the area before any limit changes, and leaving lifts the
 * limits before the area is restored. Both paths pass their target through onScreens.
 */
#include "app/compact/WindowModeHost.h"

#include "app/compact/WindowModeRules.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace moravel {

namespace WMR = WindowModeRules;

WindowModeHost::WindowModeHost(QWidget *window, QWidget *content)
    : QObject(window)
    , m_window(window)
    , m_content(content)
{
    window->installEventFilter(this);
}

void WindowModeHost::apply(bool compact)
{
    if (!m_window->isVisible()) {
        m_pending = compact;
        return;
    }
    m_pending.reset();
    // Asking for the current mode again must not overwrite the saved area with the compact one.
    if (compact == m_isCompact)
        return;
    m_isCompact = compact;
    if (compact)
        enterCompact();
    else
        leaveCompact();
}

bool WindowModeHost::eventFilter(QObject *watched, QEvent *event)
{
    // `apply` takes the mode by value, so it can reset m_pending while running. The event itself
    // is passed on.
    if (watched == m_window && event->type() == QEvent::Show && m_pending)
        apply(*m_pending);
    return false;
}

QRect WindowModeHost::onScreens(const QRect &geometry) const
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    // The frame is what must be on a screen; the area inside it follows.
    const QRect frame = m_window->frameGeometry();
    const QRect inside = m_window->geometry();
    // The widths of the window's borders and title bar. With the frame's top at 0 and the inside's
    // top at 30, the top margin is 30; it is added before clamping and taken off again after.
    const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                           frame.bottom() - inside.bottom());
    return WMR::clampToScreens(geometry + margins, screens) - margins;
}

void WindowModeHost::setStaysOnTop(bool onTop)
{
    // Told to the window system directly, so the window is not made again (and hidden) for it.
    const Qt::WindowFlags flags = m_window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    m_window->overrideWindowFlags(flags);
    if (QWindow *handle = m_window->windowHandle())
        handle->setFlags(flags);
}

void WindowModeHost::enterCompact()
{
    // A maximised or full-screen window goes back to normal first, so that the saved area is not
    // the screen-filling one.
    if (m_window->isMaximized() || m_window->isFullScreen())
        m_window->showNormal();
    m_saved = m_window->geometry();
    setStaysOnTop(true);
    fit();
}

void WindowModeHost::fit()
{
    // A window 640 high with content 560 high has 80 points above the content, so its compact
    // height is 80 + 64 + 48 = 192.
    const int chrome = m_window->height() - m_content->height();
    const int height = WMR::compactHeight(chrome);
    m_window->setMinimumSize(WMR::compactWidth, height);
    m_window->setMaximumSize(QWIDGETSIZE_MAX, height);
    const QRect target = onScreens(WMR::compactGeometry(m_window->geometry(), chrome));
    if (target != m_window->geometry())
        m_window->setGeometry(target);
}

void WindowModeHost::leaveCompact()
{
    setStaysOnTop(false);
    // The limits go first: with the compact maximum height still set, the saved height would be
    // cut down.
    m_window->setMinimumSize(WMR::fullMinimumSize);
    m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (m_saved)
        m_window->setGeometry(onScreens(*m_saved));
}

} // namespace moravel
