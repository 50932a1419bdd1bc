/*
 * Keeps the version of a waiting update and words the chip, its help and the menu item from it.
 * The texts share one optional string with three states: none means no update waits, empty means
 * one waits without a version to name, and anything else goes into the text.
 */
#include "core/display/UpdateReminder.h"

#include <utility>

namespace moravel {

UpdateReminder::UpdateReminder(std::optional<QString> version)
{
    if (version)
        m_version = version->trimmed();
}

bool UpdateReminder::shouldFrameworkShow(bool immediateFocus, bool isPlaying, double secondsSinceLaunch)
{
    // The bound is exclusive: at exactly 60 seconds the answer is already no.
    return immediateFocus && !isPlaying && secondsSinceLaunch < launchGrace;
}

void UpdateReminder::noteShowing(const QString &version, bool frameworkShows)
{
    // A version of nothing but white space trims to empty, which still counts as pending.
    if (!frameworkShows)
        m_version = version.trimmed();
}

std::optional<QString> UpdateReminder::chipText() const
{
    if (!m_version)
        return std::nullopt;
    if (m_version->isEmpty())
        return QStringLiteral("A new version is ready");
    return QStringLiteral("Version ") + *m_version + QStringLiteral(" is ready");
}

std::optional<QString> UpdateReminder::chipHelp() const
{
    if (!m_version)
        return std::nullopt;
    if (m_version->isEmpty())
        return QStringLiteral("See what\u2019s new and install it");
    return QStringLiteral("See what\u2019s new in ") + *m_version + QStringLiteral(" and install it");
}

QString UpdateReminder::menuTitle() const
{
    if (!m_version)
        return QStringLiteral("Check for Updates\u2026");
    if (m_version->isEmpty())
        return QStringLiteral("Install Update\u2026");
    return QStringLiteral("Install Version ") + *m_version + QStringLiteral("\u2026");
}

} // namespace moravel
