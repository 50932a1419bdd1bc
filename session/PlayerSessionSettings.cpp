// The stored values the start-up turns back into the session's state. Stored JSON that does
// not decode never stops the start: the defaults stand in and the stored data stays until
// the next change of that value replaces it.
#include "session/PlayerSession.h"

#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

namespace moravel {

// The start-up writes only what it must ("keyBindingsVersion" and migrated bindings). It
// writes nothing over a settings file it could not read, nor over a version stored as
// something other than a number: both stay as they are until the user changes a setting.
bool PlayerSession::startUpMayWrite() const
{
    if (m_defaults.startedFromUnreadableFile())
        return false;
    return !m_defaults.hasStoredValue(KeyBindings::versionKey) || m_defaults.integerValue(KeyBindings::versionKey).has_value();
}

// Stored bindings are brought to the current layout and written back before the layout
// version is marked current, so a start interrupted between the two upgrades again.
KeyBindings PlayerSession::loadKeyBindings()
{
    if (startUpMayWrite())
        return KeyBindings::load(m_defaults);
    return KeyBindings::readStored(m_defaults).value_or(KeyBindings::defaults());
}

Destinations PlayerSession::loadDestinations() const
{
    return Destinations::read(m_defaults);
}

std::vector<RecentFolder> PlayerSession::loadRecentFolders() const
{
    if (const std::optional<QByteArray> data = m_defaults.dataValue(SettingKey::recentOpened))
        return RecentFolder::decodedList(*data).value_or(std::vector<RecentFolder>{});
    return {};
}

} // namespace moravel
