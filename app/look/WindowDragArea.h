#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace moravel {

class UserDefaults;

// Makes a band of a window act as its title bar: pressing on the band (on the band itself or on
// a part of it that takes no clicks) and dragging moves the window, from the first motion on; a double-click there does
// what the "actionOnDoubleClick" setting says when `zooms` is on, and nothing otherwise. A third
// click of a run starts a drag again. Buttons on the band keep their clicks.
//
// The window is moved by the window manager where there is one; without one the band moves it
// itself as the pointer goes.
//
// Main thread.
class WindowDragArea : public QObject {
    Q_OBJECT

public:
    enum class DoubleClickAction { zoom, minimize, none };

    // Watches `band` (and goes with it); `defaults` must outlive it.
    WindowDragArea(QWidget *band, bool zooms, const UserDefaults &defaults);

    bool zooms() const { return m_zooms; }
    void setZooms(bool zooms) { m_zooms = zooms; }

    // Exactly "Minimize" minimises and exactly "None" does nothing; any other text, and none,
    // zooms (maximises the window, or brings a maximised one back).
    static DoubleClickAction doubleClickAction(const std::optional<QString> &stored);
    // What a double-click does now.
    DoubleClickAction doubleClickAction() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void doubleClick();

    QWidget *m_band;
    bool m_zooms;
    const UserDefaults &m_defaults;
    // The button went down on the band; the window moves with the first motion after it.
    bool m_pressed = false;
    QPoint m_pressedAt;
    // Where the pointer held the window while the band moves it itself.
    std::optional<QPoint> m_grip;
};

} // namespace moravel
