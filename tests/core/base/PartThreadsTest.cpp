/*
 * Runs numbered parts through PartThreads::run and counts them with atomics, since parts may run
 * at the same time. The callables capture locals by reference, which works because run comes back,
 * normally or by exception, only once the parts it started are done. The tests cover plain runs,
 * runs nested inside parts and a part that throws.
 */
#include "core/base/PartThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace moravel;

TEST(PartThreads, everyPartRunsOnce)
{
    for (const int parts : {0, 1, 2, 7, 64, 1000}) {
        // Holds at least one counter, so that with zero parts runs[0] can still show that nothing
        // ran.
        std::vector<std::atomic<int>> runs(size_t(std::max(parts, 1)));
        PartThreads::run(parts, [&runs](int part) { runs[size_t(part)].fetch_add(1); });
        for (int i = 0; i < parts; ++i)
            EXPECT_EQ(runs[size_t(i)].load(), 1) << parts << " parts, part " << i;
        if (parts == 0) {
            EXPECT_EQ(runs[0].load(), 0);
        }
    }
}

// Parts that run parts themselves, on every thread at once, all finish: no caller waits for a
// thread that is waiting in turn.
TEST(PartThreads, partsMayRunPartsFromSeveralThreadsAtOnce)
{
    std::atomic<long> sum{0};
    const auto nested = [&sum] {
        PartThreads::run(8, [&sum](int) {
            PartThreads::run(8, [&sum](int) { PartThreads::run(4, [&sum](int part) { sum.fetch_add(part + 1); }); });
        });
    };
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back(nested);
    nested();
    for (std::thread &t : callers)
        t.join();
    // Five callers, the four threads and this one, each make 8 * 8 innermost runs that add 1 + 2 +
    // 3 + 4 = 10, which makes 3200.
    EXPECT_EQ(sum.load(), 5 * 8 * 8 * 10);
}

TEST(PartThreads, aFailureComesBackOnceThePartsStartedAreDone)
{
    std::atomic<int> running{0};
    std::atomic<int> runningAtTheEnd{-1};
    try {
        PartThreads::run(10'000, [&running](int part) {
            running.fetch_add(1);
            // Its destructor lowers the count on a throw as well as on a normal return, so a count
            // above zero means a part is still inside.
            struct Leave {
                std::atomic<int> &running;
                ~Leave() { running.fetch_sub(1); }
            } leave{running};
            if (part == 3)
                throw std::runtime_error("part 3");
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        // Read first thing in the handler: a part still running here would be using locals of a
        // call that has already failed.
        runningAtTheEnd = running.load();
        EXPECT_STREQ(e.what(), "part 3");
    }
    EXPECT_EQ(runningAtTheEnd.load(), 0);
    // The threads are free again afterwards.
    std::atomic<int> runs{0};
    PartThreads::run(100, [&runs](int) { runs.fetch_add(1); });
    EXPECT_EQ(runs.load(), 100);
}
