/*
 * Schedules calls on a clock and checks which of them run, at what time and in what order. The
 * virtual clock is moved by advance(), which runs the due calls before it returns, so its tests
 * compare times without waiting. The steady clock needs the Qt event loop to turn, so its test
 * waits on flags that the calls set. In both, a call is tied to a context object and is dropped
 * when that object is destroyed or its handle is cancelled.
 */
#include "core/base/Clock.h"
#include "tests/support/VirtualClock.h"

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace moravel;
using moravel::test::VirtualClock;

namespace {

// What ran, and when on the clock.
struct Log {
    // Held by reference so that each call is stamped with the clock's time at the moment it runs;
    // the clock has to outlive the log.
    Clock &clock;
    std::vector<std::pair<QString, double>> calls;

    std::function<void()> note(const QString &name)
    {
        // The callable keeps a pointer to this log, so the log must stay in place until the last
        // noted call has run.
        return [this, name] { calls.emplace_back(name, clock.now()); };
    }
};

} // namespace

TEST(VirtualClock, runsDueCallsInTimeOrderThenInTheOrderTheyWereMade)
{
    VirtualClock clock;
    QObject context;
    Log log{clock, {}};
    const double start = clock.now();
    clock.singleShot(0.3, &context, log.note("c"));
    clock.singleShot(0.1, &context, log.note("a"));
    clock.singleShot(0.1, &context, log.note("b"));
    // A call made by a call runs in the same stretch when it falls due there.
    clock.singleShot(0.2, &context, [&] { clock.singleShot(0.05, &context, log.note("d")); });
    clock.singleShot(0.5, &context, log.note("late"));

    // Within this stretch a and b run at 0.1, the unnamed call at 0.2 makes d for 0.2 + 0.05 =
    // 0.25, and c runs at 0.3. That gives four notes, and the call at 0.5 is the one still
    // pending.
    clock.advance(0.4);
    ASSERT_EQ(log.calls.size(), 4u);
    const std::vector<std::pair<QString, double>> expected{
        {"a", start + 0.1}, {"b", start + 0.1}, {"d", start + 0.25}, {"c", start + 0.3}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log.calls[i].first, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(log.calls[i].second, expected[i].second) << i;
    }
    EXPECT_DOUBLE_EQ(clock.now(), start + 0.4);
    EXPECT_EQ(clock.pendingCalls(), 1);
}

TEST(VirtualClock, nothingRunsAfterCancellingOrOnceTheContextIsGone)
{
    VirtualClock clock;
    auto context = std::make_unique<QObject>();
    QObject other;
    int ran = 0;
    const TimerHandle cancelled = clock.singleShot(0.1, &other, [&] { ++ran; });
    clock.singleShot(0.1, context.get(), [&] { ++ran; });
    const TimerHandle beat = clock.repeating(0.1, &other, [&] { ++ran; });
    cancelled->cancel();
    beat->cancel();
    // The second call has no handle kept for it, so the end of its context is the one thing that
    // can stop it.
    context.reset();
    clock.advance(1);
    EXPECT_EQ(ran, 0);
}

TEST(VirtualClock, aRepeatingTimerKeepsItsBeatUntilCancelledFromWithin)
{
    VirtualClock clock;
    QObject context;
    const double start = clock.now();
    std::vector<double> times;
    // Declared ahead of the assignment because the callback cancels through it; it is set before
    // the first advance, so it is not null when a beat runs.
    TimerHandle beat;
    beat = clock.repeating(0.1, &context, [&] {
        times.push_back(clock.now() - start);
        if (times.size() == 4)
            beat->cancel();
    });
    // Covers the beats at 0.1 and 0.2 and stops between two beats; the third must still come at
    // 0.3, not 0.1 after this stop.
    clock.advance(0.25);
    EXPECT_EQ(times.size(), 2u);
    clock.advance(10);
    ASSERT_EQ(times.size(), 4u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 0.1 * double(i + 1), 1e-6) << i;
    EXPECT_EQ(clock.pendingCalls(), 0);
}

// The production clock on a real event loop: only what happens, never how soon (the waits
// are safety nets for a busy machine).
TEST(SteadyClock, firesOnTheEventLoopAndStopsWhenCancelled)
{
    Clock &clock = Clock::steady();
    QObject context;
    const double before = clock.now();
    bool once = false;
    clock.singleShot(0.01, &context, [&] { once = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return once; }, 30000));
    EXPECT_GT(clock.now(), before);

    int beats = 0;
    const TimerHandle beat = clock.repeating(0.005, &context, [&] { ++beats; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return beats >= 3; }, 30000));
    beat->cancel();
    const int counted = beats;
    bool later = false;
    // Waits ten times the beat's interval, enough for a beat that survived the cancel to show.
    clock.singleShot(0.05, &context, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 30000));
    EXPECT_EQ(beats, counted) << "no beat after the cancel";

    auto gone = std::make_unique<QObject>();
    bool ranWithoutContext = false;
    // Even with no delay the call must wait for the event loop, and the context is gone before the
    // loop gets its turn.
    clock.singleShot(0, gone.get(), [&] { ranWithoutContext = true; });
    gone.reset();
    bool after = false;
    clock.singleShot(0.02, &context, [&] { after = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return after; }, 30000));
    EXPECT_FALSE(ranWithoutContext);
}
