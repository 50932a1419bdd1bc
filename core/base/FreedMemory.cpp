#include "core/base/FreedMemory.h"

#include <atomic>
#include <thread>

#include <malloc.h>

namespace moravel::FreedMemory {

namespace {

// Calls not yet answered by a whole walk; nonzero while one runs.
std::atomic<int> asked{0};

} // namespace

void giveBackNow()
{
    malloc_trim(0);
}

void mapLargeBlocksApart()
{
    // Fixing the bound also keeps the pools' free ends at the standard 128 kilobytes.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

void giveBack()
{
    if (asked.fetch_add(1) != 0)
        return;
    // Detached: the walk takes milliseconds, and a program ending meanwhile needn't wait.
    std::thread([] {
        int answered = asked.load();
        for (;;) {
            giveBackNow();
            if (asked.compare_exchange_strong(answered, 0))
                return;
        }
    }).detach();
}

} // namespace moravel::FreedMemory
