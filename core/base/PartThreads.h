#pragma once

#include <memory>
#include <type_traits>

namespace moravel::PartThreads {

// Runs work(part) for every part in 0 ..< parts, on the calling thread and on threads kept for
// such work (one fewer than there are processors), and returns when every part is done. Work
// over a list while the user types must not pay for starting and ending threads each time:
// that costs more than the work itself takes on a list of tens of thousands.
//
// The calling thread takes parts too, and waits only for the parts other threads have already
// started: while every kept thread is busy (with another caller's parts, say) it does all the
// parts itself. So a part may itself call run, from any thread, and any number of threads may
// call it at once. Work that runs for long belongs on threads of its own, not here.
//
// The first exception a part throws is rethrown once every part started is done; the parts not
// started by then are left undone.
template <class Work>
void run(int parts, Work &&work);

// How many threads take parts at most: the caller and the kept ones (the processors there are,
// counted once: asking the system each time reads a file).
int threads();

// The work of `run` without the template.
void runParts(int parts, void (*call)(void *context, int part), void *context);

template <class Work>
void run(int parts, Work &&work)
{
    using Callable = std::remove_reference_t<Work>;
    runParts(parts, [](void *context, int part) { (*static_cast<Callable *>(context))(part); },
             const_cast<void *>(static_cast<const void *>(std::addressof(work))));
}

} // namespace moravel::PartThreads
