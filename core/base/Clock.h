#pragma once

#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace moravel {

// One timer a clock started. Cancelling it keeps its call from running (again); a call that is
// already running ends normally. May be cancelled from any thread.
class Timer {
public:
    void cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled {false};
};
using TimerHandle = std::shared_ptr<Timer>;

// The time and the timers of everything timed on an event loop: fades and ramps, debounces, the
// ticker, toast timers. Production uses the steady clock and precise Qt timers (`steady`);
// tests put tests/support/VirtualClock in its place and move time by hand.
//
// Calls run on the thread of their context object, never once it is gone, and never after
// their timer was cancelled.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds on a monotonic clock.
    virtual double now() const = 0;

    // Calls `call` once, `seconds` from now; 0 means the next turn of the context's event loop.
    TimerHandle singleShot(double seconds, QObject *context, std::function<void()> call);

    // Calls `call` every `interval` seconds, the first time `interval` from now. It keeps to
    // its beat: a late call does not push the later ones back, and beats missed while the
    // thread was busy are skipped rather than made up in a burst.
    TimerHandle repeating(double interval, QObject *context, std::function<void()> call);

    // The steady clock with Qt::PreciseTimer single shots.
    static Clock &steady();

protected:
    // Runs `call` once, `seconds` from now, on the context's thread; never once the context is
    // gone. The public calls add cancellation and repetition on top.
    virtual void schedule(double seconds, QObject *context, std::function<void()> call) = 0;
};

} // namespace moravel
