#pragma once

#include <QString>

namespace moravel {

class UserDefaults;

// The theme the user chose, as kept under "appearance". Applying it to the windows is the
// interface's part; this is what is stored and read back.
enum class AppearanceChoice { dark, light, system };

namespace AppearanceChoices {

// "dark", "light" or "system".
QString rawValue(AppearanceChoice choice);

} // namespace AppearanceChoices

// Exactly "light" gives light and exactly "system" gives system; anything else (the default
// "dark", another text, another letter case, a value of another type) gives dark.
AppearanceChoice savedAppearance(const UserDefaults &defaults);
// Stores the choice; the interface applies it at the same moment.
void storeAppearance(UserDefaults &defaults, AppearanceChoice choice);

} // namespace moravel
