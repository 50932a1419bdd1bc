#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace moravel::ParallelParts {

// The processors there are, counted once: asking the system each time reads a file.
inline int processors()
{
    static const int count = int(std::max(1u, std::thread::hardware_concurrency()));
    return count;
}

// Threads kept waiting for run(), one fewer than the processors, until a quarter of a second
// passes without a call: starting and joining threads for every call took more than half a
// millisecond, a good part of what a long list's filter or grouping takes (a grouping runs
// parts eight times over). Kept longer, through a load's merges, they held several megabytes
// more of the allocator's pools. One caller at a time has them.
namespace Kept {
// Has up to `helpers` kept threads call job(context) once each, as they wake, and returns
// true; false when they are another caller's or there are none, and nothing was asked of them.
bool lend(int helpers, void (*job)(void *), void *context);
// Returns once no kept thread is still in the job lent, which none takes up after this.
void takeBack();
// How long a kept thread waits for a call before it ends (a quarter of a second; for tests).
void setPause(std::chrono::milliseconds pause);
} // namespace Kept

// Runs work(part, stop) for every part in 0 ..< parts on at most one thread per processor, the
// calling thread among them: more threads than cores would only take turns. A thread that
// finishes a part takes the next one not yet started. The kept threads help when they are free;
// otherwise (another thread's parts, or parts within parts) threads are started for the call.
//
// The first exception a part throws is rethrown once every thread is done, and from then on the
// token each part is given asks it to stop; so does `stop`. A part should check its token before
// it starts, so that the parts after a failure give up at once.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized" // GCC 12 at -Og misreads std::stop_source
#endif
template <class Work>
void run(int parts, const std::stop_token &stop, Work work)
{
    std::stop_source halt;
    std::stop_callback relay(stop, [&halt] { halt.request_stop(); });
    std::mutex failureLock;
    std::exception_ptr failure;
    std::atomic<int> nextPart{0};

    const auto worker = [&] {
        for (;;) {
            const int part = nextPart.fetch_add(1);
            if (part >= parts)
                return;
            try {
                work(part, halt.get_token());
            } catch (...) {
                std::lock_guard guard(failureLock);
                if (!failure)
                    failure = std::current_exception();
                halt.request_stop();
            }
        }
    };
    const int threads = std::min(parts, processors());
    if (threads > 1 && Kept::lend(threads - 1, [](void *w) { (*static_cast<decltype(worker) *>(w))(); },
                                  const_cast<void *>(static_cast<const void *>(&worker)))) {
        worker();
        Kept::takeBack();
    } else {
        std::vector<std::jthread> helpers;
        for (int i = 1; i < threads; ++i) {
            try {
                helpers.emplace_back(worker);
            } catch (const std::system_error &) {
                break; // the threads there are take the remaining parts
            }
        }
        worker();
    }
    if (failure)
        std::rethrow_exception(failure);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace moravel::ParallelParts
