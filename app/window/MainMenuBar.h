#pragma once

#include "app/window/MenuCommands.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

class QAction;
class QMenuBar;

namespace moravel {

// The main window's menu bar, drawn from MenuCommands. Items show their keys as text only:
// the keyboard host runs them by key (after the session has had the stroke), so no Qt shortcut
// acts on a key. Enabled and checked states are set by `refresh`, which the window calls
// whenever what they follow changes. Main thread.
class MainMenuBar : public QObject {
    Q_OBJECT

public:
    using Run = std::function<void(MenuCommands::Item)>;

    // Fills `bar` with the menus; choosing an item calls `run` with it.
    MainMenuBar(QMenuBar *bar, Run run, QObject *parent = nullptr);

    void refresh(const MenuCommands::State &state);

    // Runs the enabled item whose key the stroke is; false when there is none, and for the keys
    // a focused text field handles itself while one has the focus (`editsText`).
    bool runKey(const KeyStroke &stroke, bool editsText = false);
    // Runs the enabled item of the function key (11 for F11); false when there is none.
    bool runFunctionKey(int number);

    QAction *action(MenuCommands::Item item) const { return m_actions.value(item); }

    // Leaves an item to another owner that sets its title and enabled state and runs it (the
    // update item follows the updater); `refresh` and `run` no longer touch it.
    QAction *handOver(MenuCommands::Item item);

private:
    bool runEnabled(std::optional<MenuCommands::Item> item);
    void choose(MenuCommands::Item item);

    Run m_run;
    QHash<MenuCommands::Item, QAction *> m_actions;
    MenuCommands::State m_state;
    QSet<MenuCommands::Item> m_handedOver;
};

} // namespace moravel
