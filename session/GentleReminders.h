#pragma once

#include "core/base/Clock.h"
#include "platform/SoftwareUpdater.h"

#include <QPointer>

namespace moravel {

class Updater;

// The program's answers to the update service: an update that the service finds on its
// schedule is shown in the service's own alert only right after start-up, when it would come
// to the front and nothing plays; otherwise the program takes the showing over and reminds the
// user quietly through the updater's reminder. Main thread only, like the service's calls.
class GentleReminders final : public UpdateUserDriverDelegate {
public:
    // Start-up is now, on `clock` (a monotonic one, so a clock set back changes nothing).
    explicit GentleReminders(Clock &clock);

    // The wrapper whose reminder the answers change; held weakly.
    void setUpdater(Updater *updater) { m_updater = updater; }

    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    bool shouldHandleShowingScheduledUpdate(bool immediateFocus) override;
    void willHandleShowingUpdate(bool handleShowing, const FoundUpdate &update) override;
    void didReceiveUserAttention() override;
    void willFinishUpdateSession() override;

private:
    Clock &m_clock;
    QPointer<Updater> m_updater;
    double m_launched;
};

} // namespace moravel
