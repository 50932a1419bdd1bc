#pragma once

#include "platform/UserDefaults.h"

#include <QObject>
#include <QString>

namespace moravel {

// An update the update service found.
struct FoundUpdate {
    // The version as the service shows it to people ("2.1"); may be blank.
    QString displayVersion;
};

// What the update service asks the program about an update it found on its own schedule, and
// what it tells it while it handles one. The service calls these on the main thread.
class UpdateUserDriverDelegate {
public:
    virtual ~UpdateUserDriverDelegate() = default;

    // The program can remind the user of a scheduled update quietly.
    virtual bool supportsGentleScheduledUpdateReminders() const = 0;
    // True: the service shows the scheduled update in its own alert; false: the program takes
    // the showing over. `immediateFocus`: the service would bring its alert to the front at
    // once.
    virtual bool shouldHandleShowingScheduledUpdate(bool immediateFocus) = 0;
    // The update is about to be shown, by the service itself (`handleShowing`) or not.
    virtual void willHandleShowingUpdate(bool handleShowing, const FoundUpdate &update) = 0;
    // The user attended to the update the service shows.
    virtual void didReceiveUserAttention() = 0;
    // The service is about to finish handling the update.
    virtual void willFinishUpdateSession() = 0;
};

// The software-update service, which would look for new versions of the program on its own
// schedule or when asked, and install them. Linux has no such service for a program outside
// the distribution's packages, so this stand-in never finds an update and a check can never
// start; the program's reminder logic around it works all the same.
//
// Like the service it stands for, it keeps its automatic-check setting itself, in a file of
// its own, not among the program's settings. Main thread only.
class SoftwareUpdater : public QObject {
    Q_OBJECT

public:
    // "Moravel/updates.json" in the user's config folder.
    static QString standardSettingsPath();

    // Starts at once. The delegate (not owned) must outlive the service.
    explicit SoftwareUpdater(UpdateUserDriverDelegate &delegate, QString settingsPath = standardSettingsPath(),
                             QObject *parent = nullptr);

    // Whether the service looks for updates on its own schedule; off until turned on.
    virtual bool automaticallyChecksForUpdates() const;
    virtual void setAutomaticallyChecksForUpdates(bool checks);

    // Whether a check can start now: never, here.
    virtual bool canCheckForUpdates() const;
    // A check the user asked for: here there is nothing to ask, so it does nothing.
    virtual void checkForUpdates();

signals:
    // Every change of `canCheckForUpdates`.
    void canCheckForUpdatesChanged(bool canCheck);

protected:
    UpdateUserDriverDelegate &delegate() const { return m_delegate; }

private:
    UpdateUserDriverDelegate &m_delegate;
    UserDefaults m_settings;
};

} // namespace moravel
