/*
 * Builds cancellable single shots and steady repetition on one primitive, schedule. Cancelling
 * unschedules nothing: the shot still fires, finds its Timer flag set and does nothing. A
 * repeating timer is a chain of single shots sharing one Beat, each planning the next after its
 * call has returned.
 */
#include "core/base/Clock.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace moravel {

namespace {

class SteadyClock final : public Clock {
public:
    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

protected:
    void schedule(double seconds, QObject *context, std::function<void()> call) override
    {
        // A negative delay becomes 0 ms, which still goes through the event loop.
        const long ms = std::clamp(std::lround(seconds * 1000), 0L, long(INT_MAX));
        QTimer::singleShot(int(ms), Qt::PreciseTimer, context, std::move(call));
    }
};

// A repeating timer between its calls.
struct Beat {
    // Held by reference, so the clock must outlive its repeating timers.
    Clock &clock;
    QObject *context;
    double interval;
    std::function<void()> call;
    TimerHandle timer;
    double due;
};

void take(const std::shared_ptr<Beat> &beat);

void scheduleNext(const std::shared_ptr<Beat> &beat)
{
    const double now = beat->clock.now();
    // Counted from the planned time, not from now, so lateness never adds up. With interval 1, due
    // 5 and now 7.3, due becomes 6, then 6 + (floor(1.3) + 1) = 8, a wait of 0.7.
    beat->due += beat->interval;
    // Beats missed while the thread was busy are skipped, not made up.
    if (beat->due <= now)
        beat->due += (std::floor((now - beat->due) / beat->interval) + 1) * beat->interval;
    beat->clock.singleShot(beat->due - now, beat->context, [beat] { take(beat); });
}

void take(const std::shared_ptr<Beat> &beat)
{
    if (beat->timer->isCancelled())
        return;
    beat->call();
    // The call may have cancelled its own timer.
    if (!beat->timer->isCancelled())
        scheduleNext(beat);
}

} // namespace

TimerHandle Clock::singleShot(double seconds, QObject *context, std::function<void()> call)
{
    auto timer = std::make_shared<Timer>();
    schedule(seconds, context, [timer, call = std::move(call)] {
        if (!timer->isCancelled())
            call();
    });
    return timer;
}

TimerHandle Clock::repeating(double interval, QObject *context, std::function<void()> call)
{
    // At least a millisecond, since scheduleNext divides by it.
    const double beatLength = std::max(interval, 1e-3);
    auto beat = std::make_shared<Beat>(Beat{*this, context, beatLength, std::move(call), std::make_shared<Timer>(),
                                            now() + beatLength});
    singleShot(beatLength, context, [beat] { take(beat); });
    return beat->timer;
}

Clock &Clock::steady()
{
    static SteadyClock clock;
    return clock;
}

} // namespace moravel
