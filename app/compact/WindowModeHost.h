#pragma once

#include <QObject>
#include <QRect>

#include <optional>

class QWidget;

namespace moravel {

// Adapts the main window to its mode. Entering compact mode it keeps the window's area, keeps
// the window above other windows and makes it 560 points wide and as high as the compact player
// with what lies above it (menu bar, toolbar), its top right corner where it was; the window can
// then be widened but not made taller or shorter. Leaving compact mode it lets the window go
// back under others, gives it its full-window minimum of 900 × 560 and puts it back exactly
// where it was. Either area is first brought onto the screens there are now.
//
// A mode asked for before the window is shown waits (the latest one wins) and is applied when it
// shows; the first mode is full, so a first "full" changes nothing.
//
// Main thread.
class WindowModeHost : public QObject {
    Q_OBJECT

public:
    // `window` is the main window, `content` the part of it below the toolbar that shows the
    // compact player; both outlive the host.
    WindowModeHost(QWidget *window, QWidget *content);

    void apply(bool compact);

    bool isCompact() const { return m_isCompact; }
    const std::optional<bool> &pending() const { return m_pending; }
    const std::optional<QRect> &savedGeometry() const { return m_saved; }
    // The window's area brought onto the screens there are now (its frame in them).
    QRect onScreens(const QRect &geometry) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enterCompact();
    void leaveCompact();
    void fit();
    void setStaysOnTop(bool onTop);

    QWidget *m_window;
    QWidget *m_content;
    std::optional<QRect> m_saved;
    bool m_isCompact = false;
    std::optional<bool> m_pending;
};

} // namespace moravel
