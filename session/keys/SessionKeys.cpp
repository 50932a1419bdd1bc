#include "session/keys/SessionKeys.h"

#include "platform/UserDefaults.h"
#include "session/Property.h"

namespace moravel {

SessionKeys::SessionKeys(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_keyBindings(loadKeyBindings())
    , m_commands(m_keyBindings.commandMap())
{
}

bool SessionKeys::startUpMayWrite() const
{
    if (m_defaults.startedFromUnreadableFile())
        return false;
    return !m_defaults.hasStoredValue(KeyBindings::versionKey) || m_defaults.integerValue(KeyBindings::versionKey).has_value();
}

// Stored bindings are brought to the current layout and written back before the layout
// version is marked current, so a start interrupted between the two upgrades again.
KeyBindings SessionKeys::loadKeyBindings()
{
    if (startUpMayWrite())
        return KeyBindings::load(m_defaults);
    return KeyBindings::readStored(m_defaults).value_or(KeyBindings::defaults());
}

void SessionKeys::setKeyBindings(KeyBindings bindings)
{
    if (assignProperty(m_keyBindings, std::move(bindings)))
        emit keyBindingsChanged();
    m_commands = m_keyBindings.commandMap();
    // The bindings go first: a layout version never stands for bindings not yet written.
    if (m_keyBindings.store(m_defaults) && m_defaults.integerValue(KeyBindings::versionKey) != KeyBindings::currentVersion)
        m_defaults.set(KeyBindings::versionKey, KeyBindings::currentVersion);
}

} // namespace moravel
