/*
 * Keeps the appearance choice as plain text under one key of the standard user defaults, leaving
 * its interpretation to the caller.
 */
#include "app/AppearanceSetting.h"

#include "platform/UserDefaults.h"

namespace moravel::AppearanceSetting {

std::optional<QString> stored()
{
    return UserDefaults::standard().stringValue(key);
}

void store(const QString &text)
{
    UserDefaults::standard().set(key, text);
}

} // namespace moravel::AppearanceSetting
