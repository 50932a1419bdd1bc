#pragma once

#include "core/commands/CommandMap.h"
#include "core/commands/KeyBindings.h"

#include <QObject>
#include <QString>

namespace moravel {

class UserDefaults;

// The user's key bindings and the key map made from them, which the commands look key presses
// up in and texts name keys by.
//
// Main thread only.
class SessionKeys : public QObject {
    Q_OBJECT

public:
    // The stored bindings, brought to the current layout and written back when the start-up
    // may write (see `startUpMayWrite`), else read as they are; the defaults when nothing
    // readable is stored.
    explicit SessionKeys(UserDefaults &defaults, QObject *parent = nullptr);

    // Assigning them rebuilds `commands` and stores them, then the layout version.
    const KeyBindings &keyBindings() const { return m_keyBindings; }
    void setKeyBindings(KeyBindings bindings);
    // The key map a key press is looked up in.
    const CommandMap &commands() const { return m_commands; }
    // The display text of the key bound to the action ("Ctrl+3"); none when it has no key.
    std::optional<QString> shortcutText(const QString &action) const { return m_keyBindings.shortcutText(action); }

signals:
    void keyBindingsChanged();

private:
    // The start-up writes nothing over a settings file it could not read, nor over a layout
    // version stored as something other than a number: both stay as they are until the user
    // changes a setting.
    bool startUpMayWrite() const;
    KeyBindings loadKeyBindings();

    UserDefaults &m_defaults;
    KeyBindings m_keyBindings;
    CommandMap m_commands;
};

} // namespace moravel
