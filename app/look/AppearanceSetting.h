#pragma once

#include <QString>

#include <optional>

namespace moravel {

class UserDefaults;

// The stored "appearance" setting ("dark", "light" or "system"), read and written as text.
// The appearance keeps no copy of its own: it reads the store when asked.
namespace AppearanceSetting {

inline const QString key = QStringLiteral("appearance");

// The text stored under "appearance", or the registered default; none when neither is there.
std::optional<QString> stored(const UserDefaults &defaults);
void store(UserDefaults &defaults, const QString &text);

} // namespace AppearanceSetting

} // namespace moravel
