/*
 * Passes the appearance text to and from UserDefaults under one shared key, without checking the
 * text.
 */
#include "app/look/AppearanceSetting.h"

#include "platform/UserDefaults.h"

namespace moravel::AppearanceSetting {

std::optional<QString> stored(const UserDefaults &defaults)
{
    return defaults.stringValue(key);
}

void store(UserDefaults &defaults, const QString &text)
{
    defaults.set(key, text);
}

} // namespace moravel::AppearanceSetting
