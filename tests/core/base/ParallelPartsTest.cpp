#include "core/base/ParallelParts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace moravel;

namespace {

// Runs `parts` parts that each count themselves, and checks each ran once.
void expectEachPartOnce(int parts)
{
    std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
    ParallelParts::run(parts, std::stop_token(), [&](int part, const std::stop_token &) { ++runs[size_t(part)]; });
    for (int part = 0; part < parts; ++part)
        ASSERT_EQ(runs[size_t(part)].load(), 1) << part << " of " << parts;
}

} // namespace

// The threads kept for parts serve one call after another, a call from several threads at once
// and a call from within a part; whoever does not get them starts threads of its own.
TEST(ParallelParts, everyPartRunsOnceHoweverTheCallsMeet)
{
    for (int parts : {1, 2, 7, 64, 1000})
        expectEachPartOnce(parts);

    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([] {
            for (int i = 0; i < 50; ++i)
                expectEachPartOnce(40);
        });
    for (std::thread &caller : callers)
        caller.join();

    std::atomic<int> inner{0};
    ParallelParts::run(8, std::stop_token(), [&](int, const std::stop_token &) {
        ParallelParts::run(8, std::stop_token(), [&](int, const std::stop_token &) { ++inner; });
    });
    EXPECT_EQ(inner.load(), 64);
}

// Kept threads end after a pause without calls and are started again by the next: calls made
// while they end still run every part once.
TEST(ParallelParts, threadsThatEndAfterAPauseAreStartedAgain)
{
    ParallelParts::Kept::setPause(std::chrono::milliseconds(1));
    for (int i = 0; i < 200; ++i) {
        expectEachPartOnce(16);
        if (i % 3 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 4));
    }
    ParallelParts::Kept::setPause(std::chrono::milliseconds(250));
}

// Part 0 is always the first taken, so the others can wait for its failure to reach them.
TEST(ParallelParts, theFirstFailureIsRethrownAndTheRestAreAskedToStop)
{
    std::atomic<int> stopped{0};
    EXPECT_THROW(ParallelParts::run(50, std::stop_token(),
                                    [&](int part, const std::stop_token &stop) {
                                        if (part == 0)
                                            throw std::runtime_error("part 0");
                                        while (!stop.stop_requested())
                                            std::this_thread::yield();
                                        ++stopped;
                                    }),
                 std::runtime_error);
    EXPECT_EQ(stopped.load(), 49);
    // The kept threads are free again.
    expectEachPartOnce(16);
}

// A forked child has none of its parent's threads; parts still run there.
TEST(ParallelParts, aForkedChildRunsParts)
{
    expectEachPartOnce(16); // the parent's threads are started
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<int> runs{0};
        ParallelParts::run(16, std::stop_token(), [&](int, const std::stop_token &) { ++runs; });
        ::_exit(runs.load() == 16 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
