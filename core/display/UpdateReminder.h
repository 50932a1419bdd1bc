#pragma once

#include <QString>

#include <optional>

namespace moravel {

// The version of an update that waits to be offered quietly (a chip in the status bar and the
// menu item) instead of in the update service's own alert, and the texts and decisions that
// follow from it. A plain value: the update wrapper holds one and replaces it as the service
// reports.
class UpdateReminder {
public:
    // Within this many seconds after start-up a scheduled update may still be shown in the
    // update service's own alert; from then on it is offered quietly.
    static constexpr double launchGrace = 60.0;

    UpdateReminder() = default;
    // A reminder for the version, trimmed of white space and line breaks; none stays none.
    explicit UpdateReminder(std::optional<QString> version);

    // The version waiting to be offered; none when no update waits. It may be empty.
    const std::optional<QString> &version() const { return m_version; }
    bool isPending() const { return m_version.has_value(); }

    // Whether the service shows a scheduled update in its own alert: only when it would come
    // to the front at once, nothing plays, and the program started less than `launchGrace`
    // seconds ago (measured on a monotonic clock).
    static bool shouldFrameworkShow(bool immediateFocus, bool isPlaying, double secondsSinceLaunch);

    // The service is about to show an update: when it shows it itself nothing changes,
    // otherwise the reminder takes the version (trimmed), replacing any earlier one.
    void noteShowing(const QString &version, bool frameworkShows);
    void clear() { m_version.reset(); }

    // "Version 2.1 is ready"; none when no update waits.
    std::optional<QString> chipText() const;
    // "See what’s new in 2.1 and install it"; none when no update waits.
    std::optional<QString> chipHelp() const;
    // "Check for Updates…", or "Install Version 2.1…" while an update waits.
    QString menuTitle() const;
    // The menu item works when the service can check now or an update waits.
    bool allowsCheck(bool canCheck) const { return canCheck || isPending(); }

    friend bool operator==(const UpdateReminder &, const UpdateReminder &) = default;

private:
    std::optional<QString> m_version;
};

} // namespace moravel
