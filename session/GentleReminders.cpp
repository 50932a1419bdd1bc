/*
 * Decides who shows a scheduled update and keeps the updater's reminder in step: showing updates
 * it, while user attention or the session's end replaces it with a blank one.
 */
#include "session/GentleReminders.h"

#include "session/Updater.h"

namespace moravel {

GentleReminders::GentleReminders(Clock &clock)
    : m_clock(clock)
    , m_launched(clock.now())
{
}

bool GentleReminders::shouldHandleShowingScheduledUpdate(bool immediateFocus)
{
    // With no updater set, or one already destroyed, this counts as not playing.
    const bool playing = m_updater && m_updater->isPlaying();
    return UpdateReminder::shouldFrameworkShow(immediateFocus, playing, m_clock.now() - m_launched);
}

void GentleReminders::willHandleShowingUpdate(bool handleShowing, const FoundUpdate &update)
{
    if (!m_updater)
        return;
    // Changed on a copy and handed back, so the change goes through the updater's setter.
    UpdateReminder reminder = m_updater->reminder();
    reminder.noteShowing(update.displayVersion, handleShowing);
    m_updater->setReminder(reminder);
}

void GentleReminders::didReceiveUserAttention()
{
    if (m_updater)
        m_updater->setReminder(UpdateReminder());
}

void GentleReminders::willFinishUpdateSession()
{
    if (m_updater)
        m_updater->setReminder(UpdateReminder());
}

} // namespace moravel
