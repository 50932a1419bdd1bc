#pragma once
// The application object of the benchmarks that measure the main thread: it times every event
// the main thread handles, so "longest stretch" is the longest event.
#include "bench/BenchSupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>

namespace moravel::Bench {

// Times every event the main thread handles (outermost only).
class TimedApplication final : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QCoreApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const auto start = Clock::now();
        const bool handled = QCoreApplication::notify(receiver, event);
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

} // namespace moravel::Bench
