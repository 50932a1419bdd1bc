#pragma once
// The application object of the benchmarks that measure the main thread: it times every event
// the main thread handles, so "longest stretch" is the longest event.
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <time.h>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <functional>

namespace moravel::Bench {

// Times every event the main thread handles (outermost only). `Base` is QCoreApplication, or
// QApplication where the benchmark shows widgets.
template <class Base> class TimedApplicationOf final : public Base {
public:
    using Base::Base;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = Base::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const char *cls = receiver->metaObject()->className();
        const int type = int(event->type());
        timespec t0; clock_gettime(CLOCK_MONOTONIC, &t0);
        const auto start = Clock::now();
        const bool handled = Base::notify(receiver, event);
        const double ms = 1000 * secondsSince(start);
        --m_depth;
        longest = std::max(longest, ms);
        if (ms > 12 && getenv("BENCH_SLOW"))
            fprintf(stderr, "slow %.1f ms: %s type %d at %ld.%09ld\n", ms, cls, type, long(t0.tv_sec), long(t0.tv_nsec));
        if (onEvent)
            onEvent(ms);
        return handled;
    }

    // The longest event since it was last set to 0, in ms.
    double longest = 0;
    // Told of each event's time in ms, when set.
    std::function<void(double)> onEvent;

private:
    int m_depth = 0;
};

using TimedApplication = TimedApplicationOf<QCoreApplication>;

} // namespace moravel::Bench
