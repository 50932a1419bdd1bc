#include "core/base/FreedMemory.h"

#include <atomic>
#include <thread>

#include <malloc.h>

namespace moravel::FreedMemory {

namespace {

std::atomic<bool> running{false};

} // namespace

void giveBackNow()
{
    malloc_trim(0);
}

void giveBack()
{
    if (running.exchange(true))
        return;
    // Detached: the walk takes milliseconds, and a program ending meanwhile needn't wait.
    std::thread([] {
        giveBackNow();
        running = false;
    }).detach();
}

} // namespace moravel::FreedMemory
