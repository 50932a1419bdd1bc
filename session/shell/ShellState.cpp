/*
 * Keeps the window's view state in memory and announces each change through a signal, so that a
 * view reacts to the signal instead of polling. Two values start from the stored settings, but the
 * setters here write only one of them back. Except for that one, every setter is generated from a
 * single macro that compares, assigns and then emits.
 */
#include "session/shell/ShellState.h"

#include "platform/UserDefaults.h"
#include "session/Property.h"
#include "session/SettingsDefaults.h"

namespace moravel {

namespace K = SettingKey;

ShellState::ShellState(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_showsDestinations(defaults.boolean(K::showsDestinations))
    , m_isKeyGuideShown(!defaults.boolean(K::hasSeenKeyGuide))
{
}

void ShellState::setShowsDestinations(bool shows)
{
    if (assignProperty(m_showsDestinations, shows))
        emit showsDestinationsChanged();
    // Outside the comparison, so an assignment of the value already held still writes the setting.
    m_defaults.set(K::showsDestinations, shows);
}

// The name is passed in both spellings because the preprocessor cannot change case: isCompact and
// IsCompact give setIsCompact, m_isCompact and isCompactChanged.
#define MORAVEL_SHELL_SETTER(Type, name, Name)                                                                         \
    void ShellState::set##Name(Type value)                                                                             \
    {                                                                                                                  \
        if (assignProperty(m_##name, std::move(value)))                                                                \
            emit name##Changed();                                                                                      \
    }

MORAVEL_SHELL_SETTER(bool, isKeyGuideShown, IsKeyGuideShown)
MORAVEL_SHELL_SETTER(bool, isCompact, IsCompact)
MORAVEL_SHELL_SETTER(bool, isLightboxShown, IsLightboxShown)
MORAVEL_SHELL_SETTER(std::optional<QString>, message, Message)
MORAVEL_SHELL_SETTER(int, filterFocusRequest, FilterFocusRequest)
MORAVEL_SHELL_SETTER(int, propertiesRequest, PropertiesRequest)
MORAVEL_SHELL_SETTER(int, renameRequest, RenameRequest)
MORAVEL_SHELL_SETTER(int, analyzeRequest, AnalyzeRequest)
MORAVEL_SHELL_SETTER(int, convertOptionsRequest, ConvertOptionsRequest)
MORAVEL_SHELL_SETTER(int, convertLastRequest, ConvertLastRequest)

#undef MORAVEL_SHELL_SETTER

} // namespace moravel
