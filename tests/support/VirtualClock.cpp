/*
 * Runs scheduled calls in simulated time. Scheduling queues a call with its due time, and
 * advancing repeatedly takes out the earliest, sets the clock to its time and runs it, until none
 * is left in the stretch.
 */
#include "tests/support/VirtualClock.h"

#include <algorithm>
#include <cmath>

namespace moravel::test {

void VirtualClock::schedule(double seconds, QObject *context, std::function<void()> call)
{
    // Negative delays count as 0, so a call is never due in the past.
    const std::int64_t delay = std::max<std::int64_t>(0, std::llround(seconds * 1e6));
    m_pending.push_back({m_now + delay, m_sequence++, context, std::move(call)});
}

void VirtualClock::advance(double seconds)
{
    const std::int64_t target = m_now + std::max<std::int64_t>(0, std::llround(seconds * 1e6));
    // Searches anew each round, because a call may have scheduled others that fall due before the
    // target.
    for (;;) {
        const auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (next == m_pending.end() || next->due > target)
            break;
        // Taken out before it runs, since the call may add to m_pending and invalidate `next`.
        Pending due = std::move(*next);
        m_pending.erase(next);
        m_now = due.due;
        // A call whose context has been deleted is dropped, though the clock still stops at its
        // time.
        if (due.context)
            due.call();
    }
    m_now = target;
}

int VirtualClock::pendingCalls() const
{
    return int(std::count_if(m_pending.begin(), m_pending.end(), [](const Pending &p) { return !p.context.isNull(); }));
}

} // namespace moravel::test
