/*
 * Mirrors the desktop's colour scheme and motion settings from the settings portal on D-Bus. The
 * constructor subscribes to changes, then readAll fetches the current values in one blocking call;
 * later changes arrive in settingChanged. Both paths decode with the same static functions, but
 * readAll fills the fields silently, while settingChanged goes through setters that signal only on
 * a difference. The two motion sources are kept apart so that the combined answer can be worked
 * out again when either changes.
 */
#include "app/look/DesktopPreferences.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMap>

namespace moravel {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString colourSchemeKey = QStringLiteral("color-scheme");
const QString reducedMotionKey = QStringLiteral("reduced-motion");
const QString animationsKey = QStringLiteral("enable-animations");

using SettingGroups = QMap<QString, QVariantMap>;

// Takes a value out of any D-Bus variants and arguments it is wrapped in.
QVariant unwrapped(QVariant value)
{
    // Each pass takes off one layer, and the limit of four bounds the work on deeply nested
    // values. An argument that does not hold a variant is returned as it stands.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument argument = value.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType)
                break;
            value = qdbus_cast<QDBusVariant>(argument).variant();
        } else
            break;
    }
    return value;
}

std::optional<uint> unsignedValue(const QVariant &value)
{
    const QVariant plain = unwrapped(value);
    // The type is checked before converting because toUInt would also accept booleans and numeric
    // text, which are not valid here.
    const int type = plain.metaType().id();
    if (type != QMetaType::UInt && type != QMetaType::Int && type != QMetaType::UChar && type != QMetaType::UShort
        && type != QMetaType::Short)
        return std::nullopt;
    bool ok = false;
    const uint number = plain.toUInt(&ok);
    return ok ? std::optional<uint>(number) : std::nullopt;
}

} // namespace

DesktopPreferences::DesktopPreferences(const QDBusConnection &bus, QObject *parent) : QObject(parent)
{
    // The fields keep their defaults then: no preferred scheme, and motion not reduced.
    if (!bus.isConnected())
        return;
    qDBusRegisterMetaType<SettingGroups>();
    // The slot below is found by its signature's type names, which must be known by then.
    qRegisterMetaType<QDBusVariant>();
    // The signal first, so that no change between the read and the subscription is lost.
    QDBusConnection(bus).connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                                 SLOT(settingChanged(QString, QString, QDBusVariant)));
    readAll(bus);
}

void DesktopPreferences::readAll(const QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("ReadAll"));
    call << QStringList{appearanceGroup, gnomeInterfaceGroup};
    const QDBusMessage reply = bus.call(call, QDBus::Block, firstReadTimeoutMs);
    // A timeout arrives as an error message and ends here too. The defaults stay, and a later
    // change signal can still fill them in.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    const SettingGroups groups = qdbus_cast<SettingGroups>(reply.arguments().constFirst());
    // A missing group gives an empty map and a missing key an invalid QVariant, which the decoders
    // below turn into none.
    const QVariantMap appearance = groups.value(appearanceGroup);
    m_colourScheme = colourSchemeFromPortal(appearance.value(colourSchemeKey));
    m_reducedMotion = reducedMotionFromPortal(appearance.value(reducedMotionKey));
    m_animationsOff = reducedMotionFromAnimations(groups.value(gnomeInterfaceGroup).value(animationsKey));
    // Assigned without a signal, since this runs inside the constructor, before anyone can have
    // connected.
    m_reducesMotion = m_reducedMotion.value_or(m_animationsOff.value_or(false));
}

void DesktopPreferences::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    if (group == appearanceGroup && key == colourSchemeKey)
        setColourScheme(colourSchemeFromPortal(value.variant()));
    else if (group == appearanceGroup && key == reducedMotionKey) {
        m_reducedMotion = reducedMotionFromPortal(value.variant());
        updateReducesMotion();
    } else if (group == gnomeInterfaceGroup && key == animationsKey) {
        m_animationsOff = reducedMotionFromAnimations(value.variant());
        updateReducesMotion();
    }
}

void DesktopPreferences::setColourScheme(std::optional<ColourScheme> scheme)
{
    // None and light count as different here, so a desktop that drops its preference is reported
    // as well.
    if (scheme == m_colourScheme)
        return;
    m_colourScheme = scheme;
    emit colourSchemeChanged();
}

void DesktopPreferences::updateReducesMotion()
{
    // The portal's key decides whenever it has a value: false there gives false even with
    // animations off. With no value there, animations off gives true, and with neither known the
    // result is false.
    const bool reduces = m_reducedMotion.value_or(m_animationsOff.value_or(false));
    if (reduces == m_reducesMotion)
        return;
    m_reducesMotion = reduces;
    emit reducesMotionChanged();
}

std::optional<ColourScheme> DesktopPreferences::colourSchemeFromPortal(const QVariant &value)
{
    // An unreadable value becomes 0 and so takes the default branch, the same as no preference.
    switch (unsignedValue(value).value_or(0)) {
    case 1: return ColourScheme::dark;
    case 2: return ColourScheme::light;
    default: return std::nullopt;
    }
}

std::optional<bool> DesktopPreferences::reducedMotionFromPortal(const QVariant &value)
{
    const std::optional<uint> number = unsignedValue(value);
    if (!number)
        return std::nullopt;
    // Any readable number other than 1 is a definite false, not none, so a 0 here overrides the
    // animations setting.
    return *number == 1;
}

std::optional<bool> DesktopPreferences::reducedMotionFromAnimations(const QVariant &enableAnimations)
{
    const QVariant plain = unwrapped(enableAnimations);
    // Only a real boolean counts; anything else is unknown, so that a missing key is not taken for
    // animations switched off.
    if (plain.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    // Inverted, because the setting says that animations are on while the result says that motion
    // is reduced.
    return !plain.toBool();
}

} // namespace moravel
