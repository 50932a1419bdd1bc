#pragma once

#include "app/look/KeyEvents.h"
#include "core/commands/KeyStroke.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QWindow;

namespace moravel {

// Sees every key-down of the application before any widget, menu or shortcut does, and offers
// the strokes that belong to the main window to the session: one application event filter,
// whichever widget of the window has the focus. A stroke the handler takes is swallowed (no
// widget sees it, and it never also runs a menu item); one it refuses goes on to the menus'
// own keys, then to the focused widget as usual. Keys of other windows, of a sheet or popup
// over the main window, and keys typed into a text field (apart from the menus' keys) go on
// untouched. Auto-repeated key-downs count like any other.
//
// Main thread only; the handlers are called synchronously from the event filter.
class KeyCommandHost : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<bool(const KeyStroke &)>;

    // Watches the keys of `window` (a top-level widget); installs the filter at once.
    explicit KeyCommandHost(QWidget *window, QObject *parent = nullptr);
    ~KeyCommandHost() override;

    // The session's keys: true when a command took the stroke.
    void setHandler(Handler handler) { m_handle = std::move(handler); }
    // The menus' own keys: true when an item ran.
    void setMenuHandler(Handler handler) { m_menus = std::move(handler); }
    // The menus' function keys (11 for F11): true when an item ran.
    void setFunctionKeyHandler(std::function<bool(int)> handler) { m_functionKeys = std::move(handler); }

    // Whether the focused widget is one that edits text.
    static bool editsText(const QWidget *focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyEvents::Context context(const QWindow *eventWindow) const;
    bool isCovered() const;

    QPointer<QWidget> m_window;
    Handler m_handle;
    Handler m_menus;
    std::function<bool(int)> m_functionKeys;
    KeyEvents::Positions m_positions;
};

} // namespace moravel
