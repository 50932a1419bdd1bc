#pragma once

#include "app/look/Theme.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace moravel {

class DesktopPreferences;
class UserDefaults;

// The theme the user chose, stored as its case name under "appearance"; 0, 1, 2 in this order.
enum class AppearanceChoice { dark, light, system };

namespace AppearanceChoices {
QString rawValue(AppearanceChoice choice);
// Exactly "light" or "system" give those; anything else (none, "dark", "Light", "auto") dark.
AppearanceChoice fromStored(std::optional<QStringView> text);
} // namespace AppearanceChoices

// The program's appearance: the chosen theme, the colour scheme it draws in (for "system" the
// desktop's preference, light where the desktop states none), and whether motion should be
// kept to a minimum. Applying sets the design tokens' scheme and the application's palette.
// Main thread.
class Appearance : public QObject {
    Q_OBJECT

public:
    // Keeps the choice in `defaults` and follows `desktop` (neither owned; both must outlive
    // this object); starts from the stored choice without storing anything and without touching
    // the palette until `apply` is called. The program makes one, in main().
    Appearance(UserDefaults &defaults, DesktopPreferences &desktop, QObject *parent = nullptr);

    AppearanceChoice choice() const { return m_choice; }
    ColourScheme scheme() const { return m_scheme; }
    bool reducesMotion() const;

    // Stores the choice and draws in it from now on.
    void apply(AppearanceChoice choice);
    // Applies light while dark is shown and dark otherwise, so a "system" choice becomes a
    // fixed one.
    void toggle();

    // The scheme a choice draws in, given what the desktop prefers.
    static ColourScheme schemeFor(AppearanceChoice choice, std::optional<ColourScheme> desktop);

signals:
    void schemeChanged(ColourScheme scheme);
    void reducesMotionChanged(bool reducesMotion);

private:
    void follow();

    UserDefaults &m_defaults;
    DesktopPreferences &m_desktop;
    AppearanceChoice m_choice = AppearanceChoice::dark;
    ColourScheme m_scheme = ColourScheme::dark;
    bool m_applied = false;
};

// The stored choice (see `AppearanceChoices::fromStored`).
AppearanceChoice savedAppearance(const UserDefaults &defaults);

} // namespace moravel
