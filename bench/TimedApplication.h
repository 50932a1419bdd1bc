#pragma once
// The application object of the benchmarks that measure the main thread: it times every event
// the main thread handles, so "longest stretch" is the longest event.
#include "bench/BenchSupport.h"

#include <QCoreApplication>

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
        const auto start = Clock::now();
        const bool handled = Base::notify(receiver, event);
        const double ms = 1000 * secondsSince(start);
        --m_depth;
        longest = std::max(longest, ms);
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
