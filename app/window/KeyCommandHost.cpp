/*
 * Offers key presses in the main window to the program's callbacks before the focused widget gets
 * them. An event filter on the application turns each key into a stroke or a function key number,
 * and KeyEvents picks a route from the context gathered here: which window the key is for, whether
 * something covers it and whether text is being edited. A stroke can go to m_handle and then, if
 * that declines, to m_menus; a function key goes to m_functionKeys alone. A key press that no
 * callback takes carries on to the widgets.
 */
#include "app/window/KeyCommandHost.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace moravel {

KeyCommandHost::KeyCommandHost(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_positions(KeyEvents::positionsFor(QGuiApplication::platformName()))
{
    qApp->installEventFilter(this);
}

KeyCommandHost::~KeyCommandHost()
{
    qApp->removeEventFilter(this);
}

// A read-only text field does not count as editing, nor does a combo box without a text field;
// spin boxes and key sequence editors count in any state. Combo and spin boxes hold the focus on
// behalf of the line edit inside them, so they need tests of their own.
bool KeyCommandHost::editsText(const QWidget *focus)
{
    if (!focus)
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(focus))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(focus))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(focus))
        return !plain->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(focus))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox *>(focus) || qobject_cast<const QKeySequenceEdit *>(focus);
}

bool KeyCommandHost::isCovered() const
{
    if (QApplication::activePopupWidget())
        return true;
    // A sheet is a window-modal dialog of the main window; an application-modal one covers it
    // as well.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == m_window || !top->isVisible() || top->windowModality() == Qt::NonModal)
            continue;
        if (top->windowModality() == Qt::ApplicationModal)
            return true;
        // A window-modal dialog blocks only the window it belongs to, so one over another window
        // does not count.
        if (const QWidget *parent = top->parentWidget(); parent && parent->window() == m_window)
            return true;
    }
    return false;
}

KeyEvents::Context KeyCommandHost::context(const QWindow *eventWindow) const
{
    KeyEvents::Context context;
    // Before the main window has a native window its handle is null, and so may eventWindow be;
    // without the null test the two would compare equal.
    context.isMainWindow = m_window && eventWindow && eventWindow == m_window->windowHandle();
    if (!context.isMainWindow)
        return context;
    context.isCovered = isCovered();
    context.isEditingText = editsText(QApplication::focusWidget());
    return context;
}

bool KeyCommandHost::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);

    // A key-down reaches the filter once for its window and again for each widget it is
    // offered to; it is acted on once, for the window. The shortcut check before it goes to
    // the focused widget.
    const QWindow *eventWindow = nullptr;
    if (type == QEvent::KeyPress) {
        if (!watched->isWindowType())
            return false;
        eventWindow = static_cast<const QWindow *>(watched);
    } else if (watched->isWindowType()) {
        eventWindow = static_cast<const QWindow *>(watched);
    } else if (const auto *widget = qobject_cast<const QWidget *>(watched)) {
        eventWindow = widget->window()->windowHandle();
    }

    const std::optional<KeyStroke> stroke =
        KeyEvents::stroke(key->key(), key->nativeScanCode(), key->modifiers(), m_positions);
    const std::optional<int> functionKey = KeyEvents::functionKey(key->key(), key->modifiers());
    // A function key takes precedence: when there is one, the stroke plays no part in the route.
    const KeyEvents::Route route = functionKey ? KeyEvents::routeFunctionKey(context(eventWindow))
                                               : KeyEvents::route(stroke, context(eventWindow));

    if (type == QEvent::ShortcutOverride) {
        // The keys offered here come as key presses, not as shortcuts, so that the session
        // sees them first.
        if (route.toHandler || route.toMenus) {
            event->accept();
            return true;
        }
        return false;
    }

    // With no callback set, or one that returns false, the key stays unhandled and goes on to the
    // widgets.
    if (functionKey)
        return route.toMenus && m_functionKeys && m_functionKeys(*functionKey);
    // The stroke is dereferenced without a test, which relies on route() naming no target for an
    // empty one.
    if (route.toHandler && m_handle && m_handle(*stroke))
        return true;
    if (route.toMenus && m_menus && m_menus(*stroke))
        return true;
    return false;
}

} // namespace moravel
