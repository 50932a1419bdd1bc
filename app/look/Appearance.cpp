/*
 * Holds the chosen appearance and the scheme it resolves to, and hands that scheme to Theme.
 * Construction only reads the store and the desktop; apply stores a choice, resolves it and draws
 * it, while follow answers desktop changes and acts only on a system choice. Until the first
 * apply, m_applied keeps desktop changes away from Theme, though m_scheme already tracks them.
 */
#include "app/look/Appearance.h"

#include "app/look/AppearanceSetting.h"
#include "app/look/DesktopPreferences.h"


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

AppearanceChoice fromStored(std::optional<QStringView> text)
{
    // An empty optional compares unequal to any literal, so a missing setting passes both tests
    // and ends as dark.
    if (text == u"light")
        return AppearanceChoice::light;
    if (text == u"system")
        return AppearanceChoice::system;
    return AppearanceChoice::dark;
}

} // namespace AppearanceChoices

Appearance::Appearance(UserDefaults &defaults, DesktopPreferences &desktop, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_desktop(desktop)
{
    m_choice = savedAppearance(m_defaults);
    m_scheme = schemeFor(m_choice, m_desktop.colourScheme());
    connect(&m_desktop, &DesktopPreferences::colourSchemeChanged, this, &Appearance::follow);
    // The desktop's signal carries no value, so the current one is read and passed on.
    connect(&m_desktop, &DesktopPreferences::reducesMotionChanged, this,
            [this] { emit reducesMotionChanged(m_desktop.reducesMotion()); });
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
    return desktop.value_or(ColourScheme::light);
}

void Appearance::apply(AppearanceChoice choice)
{
    AppearanceSetting::store(m_defaults, AppearanceChoices::rawValue(choice));
    m_choice = choice;
    // The old scheme is kept for the comparison below. Theme is set even when nothing changed,
    // because the first apply has to draw; the signal goes out only on a real change, and after
    // Theme has switched.
    const ColourScheme before = m_scheme;
    m_scheme = schemeFor(m_choice, m_desktop.colourScheme());
    m_applied = true;
    Theme::applyScheme(m_scheme);
    if (m_scheme != before)
        emit schemeChanged(m_scheme);
}

void Appearance::toggle()
{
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

AppearanceChoice savedAppearance(const UserDefaults &defaults)
{
    const std::optional<QString> stored = AppearanceSetting::stored(defaults);
    // The view points into the local string, which outlives the call.
    return AppearanceChoices::fromStored(stored ? std::optional<QStringView>(*stored) : std::nullopt);
}

} // namespace moravel
