#include "core/base/FreedMemory.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace moravel;

namespace {

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace

// As after a big folder's tags: a worker's small allocations freed but for one in 256 (one in
// every eighth page), which pins the pages of its pool until they are handed back.
TEST(FreedMemory, givesBackThePagesAWorkersPoolFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps pages of its own";
#endif
    constexpr long megabytes = 64;
    std::vector<void *> kept;
    std::thread([&] {
        std::vector<void *> all;
        for (long i = 0; i < megabytes * 1024 * 1024 / 128; ++i) {
            void *p = std::malloc(120);
            std::memset(p, 1, 120);
            all.push_back(p);
        }
        for (size_t i = 0; i < all.size(); ++i) {
            if (i % 256 == 0)
                kept.push_back(all[i]);
            else
                std::free(all[i]);
        }
    }).join();
    const long before = residentBytes();

    FreedMemory::giveBack();
    FreedMemory::giveBack(); // while the first runs: it walks once more
    EXPECT_TRUE(QTest::qWaitFor([&] { return before - residentBytes() > megabytes / 2 * 1024 * 1024; }, 60'000))
        << (before - residentBytes()) / 1024 << " KB given back";
    for (void *p : kept)
        std::free(p);
}

// A save's text or a copy of a big playlist goes back to the system when freed, even after a
// bigger block came and went: left to itself the allocator would keep the next big blocks in
// its pool, where a small block beside one pins its pages.
TEST(FreedMemory, aBigBlockGoesBackWhenFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps pages of its own";
#endif
    FreedMemory::mapLargeBlocksApart();
    constexpr size_t megabyte = 1024 * 1024;
    const auto touched = [](size_t bytes) {
        void *p = std::malloc(bytes);
        std::memset(p, 1, bytes);
        return p;
    };
    std::free(touched(24 * megabyte));
    void *big = touched(16 * megabyte);
    void *beside = touched(64);
    const long before = residentBytes();
    std::free(big);
    EXPECT_GT(before - residentBytes(), long(12 * megabyte)) << (before - residentBytes()) / 1024 << " KB given back";
    std::free(beside);
}
