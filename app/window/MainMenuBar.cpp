/*
 * Builds one action per menu entry that is not a separator and keeps it in a map by item, so
 * clicks and key strokes end in the same place, choose, which calls the run callback. The last
 * state given to refresh is stored and decides both how the actions look and whether a key may run
 * an item. A handed-over item drops out of all three paths: refresh, clicks and keys.
 */
#include "app/window/MainMenuBar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace moravel {

MainMenuBar::MainMenuBar(QMenuBar *bar, Run run, QObject *parent)
    : QObject(parent)
    , m_run(std::move(run))
{
    for (const MenuCommands::Menu &menu : MenuCommands::menus()) {
        QMenu *qmenu = bar->addMenu(menu.title);
        for (const MenuCommands::Entry &entry : menu.entries) {
            if (entry.isSeparator()) {
                qmenu->addSeparator();
                continue;
            }
            const MenuCommands::Item item = *entry.item;
            QAction *action = qmenu->addAction(MenuCommands::menuText(item));
            action->setCheckable(MenuCommands::isToggle(item));
            // Only the platform's standard roles would move items between menus; none here.
            action->setMenuRole(QAction::NoRole);
            connect(action, &QAction::triggered, this, [this, item] { choose(item); });
            m_actions.insert(item, action);
        }
    }
    refresh(m_state);
}

void MainMenuBar::refresh(const MenuCommands::State &state)
{
    m_state = state;
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (m_handedOver.contains(it.key()))
            continue;
        it.value()->setEnabled(MenuCommands::isEnabled(it.key(), state));
        if (it.value()->isCheckable())
            it.value()->setChecked(MenuCommands::isChecked(it.key(), state));
    }
}

QAction *MainMenuBar::handOver(MenuCommands::Item item)
{
    QAction *action = m_actions.value(item);
    // Only the connection to this object is cut, so what the new owner connects stays. An item
    // that is not in the menus gives null.
    if (action && !m_handedOver.contains(item)) {
        m_handedOver.insert(item);
        disconnect(action, &QAction::triggered, this, nullptr);
    }
    return action;
}

bool MainMenuBar::runKey(const KeyStroke &stroke, bool editsText)
{
    const std::optional<MenuCommands::Item> item = MenuCommands::itemForKey(stroke);
    if (item && editsText && MenuCommands::leavesKeyToTextField(*item))
        return false;
    return runEnabled(item);
}

bool MainMenuBar::runFunctionKey(int number)
{
    return runEnabled(MenuCommands::itemForFunctionKey(number));
}

bool MainMenuBar::runEnabled(std::optional<MenuCommands::Item> item)
{
    // Asks the stored state, not the action, and returns false for a handed-over item, so its key
    // goes on as if no item had it.
    if (!item || m_handedOver.contains(*item) || !MenuCommands::isEnabled(*item, m_state))
        return false;
    choose(*item);
    return true;
}

// Setting the check mark emits no triggered signal, so this does not call itself again.
void MainMenuBar::choose(MenuCommands::Item item)
{
    // A toggle's check mark shows the state it follows, not the click: put it back until the
    // state itself changes.
    if (QAction *action = m_actions.value(item); action && action->isCheckable())
        action->setChecked(MenuCommands::isChecked(item, m_state));
    if (m_run)
        m_run(item);
}

} // namespace moravel
