#pragma once

#include <chrono>
#include <ctime>

namespace moravel {

// A monotonic clock that keeps counting while the computer is suspended (CLOCK_BOOTTIME), so
// that "0.1 s from now" still means 0.1 s of real time after a sleep. It never goes back.
struct ContinuousClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ContinuousClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec ts {};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }
};

} // namespace moravel
