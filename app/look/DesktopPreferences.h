#pragma once

#include "app/look/Theme.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace moravel {

// What the desktop publishes through the freedesktop settings portal: the preferred colour
// scheme (org.freedesktop.appearance color-scheme) and whether motion should be kept to a
// minimum (org.freedesktop.appearance reduced-motion, or GNOME's enable-animations where the
// portal is older). Follows the portal's change signal.
//
// The first read waits for the portal at most `firstReadTimeoutMs`, once, so that the first
// window already opens in the right colours; without a portal the bus answers at once.
// Main thread.
class DesktopPreferences : public QObject {
    Q_OBJECT

public:
    static constexpr int firstReadTimeoutMs = 250;

    // Reads from the portal on `bus`; a bus that is not connected means no portal.
    explicit DesktopPreferences(const QDBusConnection &bus, QObject *parent = nullptr);

    // The scheme the desktop prefers; none without a portal or when it states no preference.
    std::optional<ColourScheme> colourScheme() const { return m_colourScheme; }
    // True only when the desktop asks for less motion; animations stay on when it is unknown.
    bool reducesMotion() const { return m_reducesMotion; }

    // The portal's values: color-scheme 1 is dark, 2 light, anything else no preference;
    // reduced-motion 1 is reduced; enable-animations false is reduced. Values may come wrapped
    // in D-Bus variants, as the portal's older Read method gives them.
    static std::optional<ColourScheme> colourSchemeFromPortal(const QVariant &value);
    static std::optional<bool> reducedMotionFromPortal(const QVariant &value);
    static std::optional<bool> reducedMotionFromAnimations(const QVariant &enableAnimations);

signals:
    void colourSchemeChanged();
    void reducesMotionChanged();

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void readAll(const QDBusConnection &bus);
    void setColourScheme(std::optional<ColourScheme> scheme);
    void updateReducesMotion();

    std::optional<ColourScheme> m_colourScheme;
    // The two sources of the motion preference; the portal's own key wins when it is there.
    std::optional<bool> m_reducedMotion;
    std::optional<bool> m_animationsOff;
    bool m_reducesMotion = false;
};

} // namespace moravel
