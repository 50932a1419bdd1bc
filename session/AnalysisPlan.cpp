/*
 * Passes plans through a mutex-guarded queue to one worker thread, which turns positions into URLs
 * before delivering.
 */
#include "session/AnalysisPlan.h"

#include <utility>

namespace moravel {

PlanDelivery::PlanDelivery(Deliver deliver)
    : m_deliver(std::move(deliver))
    , m_thread([this] { run(); })
{
}

PlanDelivery::~PlanDelivery()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_plans.clear();
    }
    m_posted.notify_all();
    m_thread.join();
}

void PlanDelivery::post(AnalysisPlan plan)
{
    {
        std::lock_guard lock(m_mutex);
        m_plans.push_back(std::move(plan));
    }
    m_posted.notify_one();
}

void AnalysisPlan::resolve()
{
    if (playlistURLs) {
        background.reserve(background.size() + backgroundPositions.size());
        // Positions index the shared snapshot, unchecked, and are added after what `background`
        // already holds.
        for (const TrackIndex position : backgroundPositions)
            background.push_back((*playlistURLs)[position]);
    }
    // With the list released, a second call adds nothing.
    playlistURLs.reset();
    backgroundPositions = {};
}

void PlanDelivery::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_posted.wait(lock, [this] { return m_closing || !m_plans.empty(); });
        if (m_closing)
            return;
        AnalysisPlan plan = std::move(m_plans.front());
        m_plans.pop_front();
        // Unlocked during delivery so that post() need not wait; the plan has already left the
        // queue, so the destructor's clear() cannot touch it.
        lock.unlock();
        plan.resolve();
        m_deliver(plan);
        // Its lists go here, off the poster's thread.
        plan = {};
        lock.lock();
    }
}

} // namespace moravel
