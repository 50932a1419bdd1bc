/*
 * Hands a hundred objects to LetGo::later and checks, from the notes their destructors leave, that
 * they end on another thread and in the order given.
 */
#include "core/base/LetGo.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace moravel;

namespace {

// Notes the thread it is destroyed on, and its place among the others.
struct Noted {
    int number = 0;
    std::mutex *lock = nullptr;
    std::vector<std::pair<int, std::thread::id>> *ends = nullptr;

    Noted(int n, std::mutex &l, std::vector<std::pair<int, std::thread::id>> &e) : number(n), lock(&l), ends(&e) {}
    // Taking the lock pointer from the source leaves one live owner for each number, so its end is
    // noted once however often the value is moved on its way.
    Noted(Noted &&other) noexcept : number(other.number), lock(std::exchange(other.lock, nullptr)), ends(other.ends) {}
    ~Noted()
    {
        if (!lock)
            return; // moved from
        std::lock_guard guard(*lock);
        ends->emplace_back(number, std::this_thread::get_id());
    }
};

} // namespace

TEST(LetGo, whatIsHandedOverEndsOnAnotherThreadInTheOrderGiven)
{
    std::mutex lock;
    std::vector<std::pair<int, std::thread::id>> ends;
    for (int i = 0; i < 100; ++i)
        LetGo::later(Noted(i, lock, ends));
    // Has to come before the mutex is taken below: the destructors need that mutex, and waiting
    // for them while holding it would never end.
    LetGo::waitUntilDone();
    std::lock_guard guard(lock);
    ASSERT_EQ(ends.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ends[size_t(i)].first, i);
        EXPECT_NE(ends[size_t(i)].second, std::this_thread::get_id());
    }
}
