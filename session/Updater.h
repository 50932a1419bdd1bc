#pragma once

#include "core/display/UpdateReminder.h"
#include "core/base/Clock.h"
#include "platform/SoftwareUpdater.h"
#include "session/GentleReminders.h"

#include <QObject>

#include <functional>
#include <memory>

namespace moravel {

// The one wrapper round the update service, built at start-up and kept for the whole run. It
// starts the service, mirrors whether checks are automatic and whether a check can start now,
// and holds the reminder of an update waiting to be offered quietly (the status bar's chip and
// the menu item read it). Nothing of it is stored by the program: the automatic-check setting
// is the service's, and the reminder ends with the run.
//
// Main thread only; the service's change reports arrive by queued calls.
class Updater : public QObject {
    Q_OBJECT

public:
    // Makes the service, started at once, with the given delegate.
    using MakeService = std::function<std::unique_ptr<SoftwareUpdater>(UpdateUserDriverDelegate &)>;

    // The program's own service (the stand-in with its settings file).
    static MakeService standardService();

    // Start-up is now on `clock`, a monotonic one, so that a clock set back changes nothing.
    Updater(MakeService makeService, Clock &clock, QObject *parent = nullptr);
    ~Updater() override;
    Updater(const Updater &) = delete;
    Updater &operator=(const Updater &) = delete;

    // Whether the service can start a check now; false until its first report arrives.
    bool canCheck() const { return m_canCheck; }
    // The update waiting to be offered quietly; none at start.
    const UpdateReminder &reminder() const { return m_reminder; }
    // Whether the service checks on its own schedule. Setting it always hands the value to
    // the service, also when it did not change; observers hear only of a change.
    bool checksAutomatically() const { return m_checksAutomatically; }
    void setChecksAutomatically(bool checks);

    // Asked when a scheduled update is found: whether a track plays. Answers false until the
    // program replaces it once the main window is shown.
    void setIsPlaying(std::function<bool()> isPlaying) { m_isPlaying = std::move(isPlaying); }
    bool isPlaying() const { return m_isPlaying && m_isPlaying(); }

    // The check the user asks for, from the menu item or the status bar's chip; with a
    // reminder pending the service shows what is new in the waiting update.
    void checkForUpdates();

signals:
    void canCheckChanged();
    void reminderChanged();
    void checksAutomaticallyChanged();

private:
    friend class GentleReminders;
    void setCanCheck(bool canCheck);
    void setReminder(const UpdateReminder &reminder);

    // The delegate outlives the service, which holds it.
    GentleReminders m_reminderDelegate;
    std::unique_ptr<SoftwareUpdater> m_controller;
    bool m_canCheck = false;
    UpdateReminder m_reminder;
    bool m_checksAutomatically = false;
    std::function<bool()> m_isPlaying = [] { return false; };
};

} // namespace moravel
