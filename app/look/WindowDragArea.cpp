/*
 * Lets a band of widgets stand in for a title bar by filtering the band's mouse events. A left
 * press is only remembered; the first motion after it starts the move, handed to the window system
 * if it accepts, else done here step by step. m_pressed says that a drag may start or is going on,
 * and m_grip is set only while the window is moved here.
 */
#include "app/look/WindowDragArea.h"

#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace moravel {

WindowDragArea::WindowDragArea(QWidget *band, bool zooms, const UserDefaults &defaults)
    : QObject(band)
    , m_band(band)
    , m_zooms(zooms)
    , m_defaults(defaults)
{
    band->installEventFilter(this);
}

WindowDragArea::DoubleClickAction WindowDragArea::doubleClickAction(const std::optional<QString> &stored)
{
    if (stored == QStringLiteral("Minimize"))
        return DoubleClickAction::minimize;
    if (stored == QStringLiteral("None"))
        return DoubleClickAction::none;
    return DoubleClickAction::zoom;
}

WindowDragArea::DoubleClickAction WindowDragArea::doubleClickAction() const
{
    // Read anew at each double-click, so a changed setting counts without a restart.
    return doubleClickAction(m_defaults.stringValue(SettingKey::actionOnDoubleClick));
}

void WindowDragArea::doubleClick()
{
    QWidget *window = m_band->window();
    switch (doubleClickAction()) {
    case DoubleClickAction::minimize:
        window->showMinimized();
        break;
    case DoubleClickAction::zoom:
        if (window->isMaximized())
            window->showNormal();
        else
            window->showMaximized();
        break;
    case DoubleClickAction::none:
        break;
    }
}

bool WindowDragArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_band)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        m_pressedAt = mouse->globalPosition().toPoint();
        m_grip.reset();
        // True keeps the event from the band itself; events that are not used return false and go
        // on to it.
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        QWidget *window = m_band->window();
        if (!m_grip) {
            // The window manager moves the window where there is one; it then has the pointer
            // until the button goes up.
            QWindow *handle = window->windowHandle();
            if (handle && handle->startSystemMove()) {
                // The release may not arrive here after the handover, so the press is ended now;
                // later motion would otherwise start another move.
                m_pressed = false;
                return true;
            }
            // Measured from the press, not from the present pointer, so the first motion is not
            // lost. Pressed at (500, 300) with the frame at (400, 280), the grip is (100, 20); a
            // pointer at (510, 305) then puts the window at (410, 285). Once set, the system move
            // is not tried again in this drag.
            m_grip = m_pressedAt - window->frameGeometry().topLeft();
        }
        window->move(mouse->globalPosition().toPoint() - *m_grip);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_pressed)
            return false;
        m_pressed = false;
        m_grip.reset();
        return true;
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = false;
        m_grip.reset();
        // The second click of a double-click never moves the window.
        if (m_zooms)
            doubleClick();
        return true;
    }
    default:
        return false;
    }
}

} // namespace moravel
