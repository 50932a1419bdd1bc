/*
 * Runs timed volume changes as a chain of single-shot timers. run() wraps the fade curve in a step
 * function and passes it to repeat(), which schedules the first step; each step then either ends
 * the chain or schedules the next. The state between steps lives in one Stepper that the timer
 * callbacks share.
 */
#include "core/playback/Fade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace moravel::Fade {

float gain(double t, float from, float to)
{
    if (t >= 1)
        return to; // exactly, where the curve would miss it by a rounding error
    const double x = std::max(t, 0.0) * std::numbers::pi / 2;
    // Halfway from 0 to 1, sin(π/4) gives 0.707. Halfway from 1 to 0, 1 − cos(π/4) is 0.293, and 1
    // − 0.293 is 0.707 again.
    const double curve = from <= to ? std::sin(x) : 1 - std::cos(x);
    return float(curve * (double(to) - double(from)) + double(from));
}

namespace {

// The state of one repeating task between its steps.
struct Stepper {
    Clock &clock;
    QObject *context;
    double interval;
    std::function<bool(double)> step;
    std::function<void()> done;
    TaskHandle task;
    // Negative until the first step runs, which sets the zero point of the elapsed time.
    double start = -1;
};

void takeStep(const std::shared_ptr<Stepper> &s);

void scheduleStep(const std::shared_ptr<Stepper> &s, double delay)
{
    // The captured pointer keeps the Stepper alive between steps; once no further step is
    // scheduled, it is freed.
    s->clock.singleShot(delay, s->context, [s] { takeStep(s); });
}

void takeStep(const std::shared_ptr<Stepper> &s)
{
    if (s->task->isCancelled())
        return;
    const double now = s->clock.now();
    if (s->start < 0)
        s->start = now;
    if (s->step(now - s->start)) {
        if (s->done)
            s->done();
        return;
    }
    scheduleStep(s, s->interval);
}

} // namespace

TaskHandle repeat(Clock &clock, QObject *context, double interval, std::function<bool(double)> step,
                  std::function<void()> done)
{
    auto task = std::make_shared<Timer>();
    // The Stepper and the caller share the same task object, which is how takeStep() sees a
    // cancellation.
    scheduleStep(std::make_shared<Stepper>(Stepper{clock, context, interval, std::move(step), std::move(done), task}), 0);
    return task;
}

TaskHandle run(Clock &clock, QObject *context, std::function<void(float)> setVolume, float from, float to,
               double duration, std::function<void()> done)
{
    return repeat(
        clock, context, fadeStep,
        [setVolume = std::move(setVolume), from, to, duration](double elapsed) {
            // A duration of 0 finishes in the first step without a division. A late step at 0.05 s
            // of a 0.04 s fade is capped, so t is exactly 1 and the fade ends on `to`.
            const double t = duration > 0 ? std::min(duration, elapsed) / duration : 1.0;
            setVolume(gain(t, from, to));
            return t >= 1;
        },
        std::move(done));
}

} // namespace moravel::Fade
