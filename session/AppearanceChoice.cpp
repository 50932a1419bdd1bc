/*
 * Turns the theme choice into its stored text and back. The spellings here must match in both
 * directions, because a text the read does not know comes back as dark.
 */
#include "session/AppearanceChoice.h"

#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

namespace moravel {

QString AppearanceChoices::rawValue(AppearanceChoice choice)
{
    switch (choice) {
    case AppearanceChoice::dark:
        return QStringLiteral("dark");
    case AppearanceChoice::light:
        return QStringLiteral("light");
    case AppearanceChoice::system:
        return QStringLiteral("system");
    }
    // Reached only by a value outside the enumeration, such as a cast integer; dark is also what
    // the read falls back to.
    return QStringLiteral("dark");
}

AppearanceChoice savedAppearance(const UserDefaults &defaults)
{
    const QString stored = defaults.string(SettingKey::appearance);
    if (stored == u"light")
        return AppearanceChoice::light;
    if (stored == u"system")
        return AppearanceChoice::system;
    return AppearanceChoice::dark;
}

void storeAppearance(UserDefaults &defaults, AppearanceChoice choice)
{
    defaults.set(SettingKey::appearance, AppearanceChoices::rawValue(choice));
}

} // namespace moravel
