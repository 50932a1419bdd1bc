#include "core/base/ReadPool.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

using namespace moravel;
using namespace std::chrono_literals;

namespace {

// A gate work waits at until the test opens it.
class Gate {
public:
    void open()
    {
        {
            std::lock_guard guard(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace

TEST(ReadPool, runsWorkByPriorityThenInTheOrderStarted)
{
    ReadPool pool(1, "test reads");
    Gate gate;
    std::mutex lock;
    std::vector<int> order;
    pool.start([&](const ReadPool::Job &) { gate.pass(); });
    const int priorities[] = {0, 2, 1, 2, 0};
    for (int i = 0; i < 5; ++i)
        pool.start(
            [&, i](const ReadPool::Job &) {
                std::lock_guard guard(lock);
                order.push_back(i);
            },
            priorities[i]);
    gate.open();
    ASSERT_TRUE(pool.waitForIdle(60s));
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0, 4}));
}

// Named, so that a look at the process's threads (or a benchmark) tells readers apart.
TEST(ReadPool, itsThreadsCarryThePoolsName)
{
    ReadPool pool(1, "cover loader");
    std::mutex lock;
    std::string name;
    pool.start([&](const ReadPool::Job &) {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        std::lock_guard guard(lock);
        name = buffer;
    });
    ASSERT_TRUE(pool.waitForIdle(60s));
    std::lock_guard guard(lock);
    EXPECT_EQ(name, "cover loader");
}

TEST(ReadPool, deliversRepliesOnTheContextsThread)
{
    QObject context;
    ReadPool pool(2, "test reads");
    std::atomic<int> delivered{0};
    for (int i = 0; i < 10; ++i)
        pool.start([&](const ReadPool::Job &job) {
            job.deliver(&context, [&] {
                EXPECT_EQ(QThread::currentThread(), context.thread());
                ++delivered;
            });
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered == 10; }, 60'000));
}

// A read that does not end (a drive that stopped answering) does not hold up the pool's end;
// it is asked to stop, and what it hands back afterwards goes nowhere.
TEST(ReadPool, goingAwayWaitsForNoReadAndDeliversNothingAfter)
{
    QObject context;
    Gate gate;
    std::atomic<bool> started{false};
    std::atomic<bool> stopAsked{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> delivered{false};
    std::atomic<bool> poolGone{false};
    auto pool = std::make_unique<ReadPool>(1, "test reads");
    pool->start([&](const ReadPool::Job &job) {
        started = true;
        gate.pass();
        stopAsked = job.stop().stop_requested();
        job.deliver(&context, [&] { delivered = true; });
        ended = true;
    });
    std::atomic<bool> ranLater{false};
    pool->start([&](const ReadPool::Job &) { ranLater = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 60'000));

    // Were the end to wait for the read, the gate would open only after the safety net.
    std::thread safetyNet([&] {
        for (int i = 0; i < 600 && !poolGone; ++i)
            std::this_thread::sleep_for(100ms);
        gate.open();
    });
    pool.reset();
    poolGone = true;
    EXPECT_FALSE(ended);
    gate.open();
    safetyNet.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 60'000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(stopAsked);
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(ranLater);
}

// Work may start more work through the starter from its own thread; once the pool has gone,
// what the starter is given is dropped, and the starter is still safe to call.
TEST(ReadPool, theStarterStartsFromTheWorkItselfUntilThePoolHasGone)
{
    auto pool = std::make_unique<ReadPool>(2, "test reads");
    const std::function<void(ReadPool::Work)> start = pool->starter();
    std::atomic<int> ran{0};
    std::function<void(const ReadPool::Job &)> chain = [&](const ReadPool::Job &) {
        if (++ran < 5)
            start(chain);
    };
    start(chain);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load() == 5; }, 60'000));
    EXPECT_TRUE(pool->waitForIdle(60s));

    pool.reset();
    std::atomic<bool> ranAfter{false};
    start([&](const ReadPool::Job &) { ranAfter = true; });
    QTest::qWait(50);
    EXPECT_FALSE(ranAfter);
}
