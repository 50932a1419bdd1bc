/*
 * Keeps one boolean, the automatic-check choice, in m_settings, and reads or writes it there on
 * each call without a copy of its own. Turning it on starts nothing in this class, since checking
 * is fixed as unavailable.
 */
#include "platform/SoftwareUpdater.h"

#include <QStandardPaths>

#include <utility>

namespace moravel {

namespace {
const QString automaticChecksKey = QStringLiteral("automaticallyChecksForUpdates");
} // namespace

QString SoftwareUpdater::standardSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Moravel/updates.json");
}

// The delegate is only bound as a reference here; construction calls none of its methods.
SoftwareUpdater::SoftwareUpdater(UpdateUserDriverDelegate &delegate, QString settingsPath, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_settings(std::move(settingsPath))
{
}

bool SoftwareUpdater::automaticallyChecksForUpdates() const
{
    return m_settings.boolean(automaticChecksKey);
}

void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool checks)
{
    m_settings.set(automaticChecksKey, checks);
}

bool SoftwareUpdater::canCheckForUpdates() const
{
    return false;
}

void SoftwareUpdater::checkForUpdates()
{
}

} // namespace moravel
