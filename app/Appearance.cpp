/*
 * Resolves a saved choice of light, dark or system into the colour scheme in force and keeps it
 * current. The constructor reads the stored choice and the desktop's scheme without touching
 * Theme; apply() stores a new choice, recomputes the scheme and hands it to Theme, while follow()
 * recomputes it when the desktop reports a change. The free functions for applying and toggling go
 * through the one shared instance, but savedAppearance() reads the setting itself.
 */
#include "app/Appearance.h"

#include "app/AppearanceSetting.h"
#include "app/DesktopPreferences.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace moravel {

namespace AppearanceChoices {

QString rawValue(AppearanceChoice choice)
{
    switch (choice) {
    case AppearanceChoice::light: return QStringLiteral("light");
    case AppearanceChoice::system: return QStringLiteral("system");
    case AppearanceChoice::dark: break;
    }
    return QStringLiteral("dark");
}

// Absent or unknown text compares unequal to both literals and so means dark, the same fallback
// rawValue() ends on.
AppearanceChoice fromStored(std::optional<QStringView> text)
{
    if (text == u"light")
        return AppearanceChoice::light;
    if (text == u"system")
        return AppearanceChoice::system;
    return AppearanceChoice::dark;
}

} // namespace AppearanceChoices

Appearance::Appearance(DesktopPreferences &desktop, QObject *parent) : QObject(parent), m_desktop(desktop)
{
    m_choice = savedAppearance();
    m_scheme = schemeFor(m_choice, m_desktop.colourScheme());
    connect(&m_desktop, &DesktopPreferences::colourSchemeChanged, this, &Appearance::follow);
    connect(&m_desktop, &DesktopPreferences::reducesMotionChanged, this,
            [this] { emit reducesMotionChanged(m_desktop.reducesMotion()); });
}

Appearance &Appearance::shared()
{
    // Made once, with the application as parent of the desktop reader so that both go before
    // the bus connection does.
    static Appearance *appearance = [] {
        auto *desktop = new DesktopPreferences(QDBusConnection::sessionBus(), QCoreApplication::instance());
        return new Appearance(*desktop, desktop);
    }();
    return *appearance;
}

bool Appearance::reducesMotion() const
{
    return m_desktop.reducesMotion();
}

ColourScheme Appearance::schemeFor(AppearanceChoice choice, std::optional<ColourScheme> desktop)
{
    switch (choice) {
    case AppearanceChoice::dark: return ColourScheme::dark;
    case AppearanceChoice::light: return ColourScheme::light;
    case AppearanceChoice::system: break;
    }
    // Reached only for the system choice; a desktop that reports no scheme counts as light.
    return desktop.value_or(ColourScheme::light);
}

void Appearance::apply(AppearanceChoice choice)
{
    AppearanceSetting::store(AppearanceChoices::rawValue(choice));
    m_choice = choice;
    const ColourScheme before = m_scheme;
    m_scheme = schemeFor(m_choice, m_desktop.colourScheme());
    m_applied = true;
    // Runs even when the scheme stays the same, because the constructor computed m_scheme without
    // applying it. It comes before the signal so that receivers already find the new colours.
    Theme::applyScheme(m_scheme);
    if (m_scheme != before)
        emit schemeChanged(m_scheme);
}

void Appearance::toggle()
{
    // Flips the scheme on show, not the choice: system showing dark becomes a stored light, and
    // follow() then ignores the desktop.
    apply(m_scheme == ColourScheme::dark ? AppearanceChoice::light : AppearanceChoice::dark);
}

void Appearance::follow()
{
    if (m_choice != AppearanceChoice::system)
        return;
    const ColourScheme scheme = schemeFor(m_choice, m_desktop.colourScheme());
    if (scheme == m_scheme)
        return;
    m_scheme = scheme;
    if (m_applied)
        Theme::applyScheme(m_scheme);
    emit schemeChanged(m_scheme);
}

AppearanceChoice savedAppearance()
{
    const std::optional<QString> stored = AppearanceSetting::stored();
    return AppearanceChoices::fromStored(stored ? std::optional<QStringView>(*stored) : std::nullopt);
}

void applyAppearance(AppearanceChoice choice)
{
    Appearance::shared().apply(choice);
}

void toggleAppearance()
{
    Appearance::shared().toggle();
}

} // namespace moravel
