#pragma once

// A clock that moves only when told to, firing the timers that fall due on the way, in order.
// (The session's tests keep their own until the shared test double of the clock is in place.)

#include "core/playback/Fade.h"

#include <QPointer>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace moravel::test {

class SessionClock final : public Fade::Clock {
public:
    double now() const override { return double(m_now) / 1e6; }

    void callAfter(double seconds, QObject *context, std::function<void()> call) override
    {
        m_timers.push_back({m_now + std::llround(seconds * 1e6), m_sequence++, context, std::move(call)});
    }

    void advance(double seconds)
    {
        const std::int64_t target = m_now + std::llround(seconds * 1e6);
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->due <= target
                    && (next == m_timers.end() || it->due < next->due || (it->due == next->due && it->sequence < next->sequence)))
                    next = it;
            if (next == m_timers.end())
                break;
            Timer timer = std::move(*next);
            m_timers.erase(next);
            m_now = timer.due;
            if (timer.context)
                timer.call();
        }
        m_now = target;
    }

private:
    struct Timer {
        std::int64_t due;
        std::uint64_t sequence;
        QPointer<QObject> context;
        std::function<void()> call;
    };
    std::int64_t m_now = 1'000'000;
    std::uint64_t m_sequence = 0;
    std::vector<Timer> m_timers;
};

} // namespace moravel::test
