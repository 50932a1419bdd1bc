#pragma once

#include "core/base/Clock.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

namespace moravel::test {

// A clock that moves only when a test says so. Time starts at 1 s and counts in whole
// microseconds, so that sums of steps are exact. Calls run on the test's thread, inside
// `advance`.
class VirtualClock final : public Clock {
public:
    double now() const override { return double(m_now) / 1e6; }

    // Moves time forward by `seconds`, running every call that falls due on the way in order
    // of its time (calls due at one time in the order they were scheduled), with `now` at that
    // time while it runs. Calls scheduled meanwhile run too when they fall due in the stretch.
    void advance(double seconds);

    // Calls waiting for their time whose context still exists; cancelled ones included, as
    // the clock cannot see cancellation.
    int pendingCalls() const;

protected:
    void schedule(double seconds, QObject *context, std::function<void()> call) override;

private:
    struct Pending {
        std::int64_t due;
        std::uint64_t sequence;
        QPointer<QObject> context;
        std::function<void()> call;
    };
    std::int64_t m_now = 1'000'000;
    std::uint64_t m_sequence = 0;
    std::vector<Pending> m_pending;
};

} // namespace moravel::test
