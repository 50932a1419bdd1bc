#pragma once

namespace moravel {

// Memory the program has freed stays with the process until the allocator hands it back: after
// a burst of work on many threads (the tags of a big folder read on eight), each thread's pool
// keeps pages it no longer uses, tens of megabytes at 50,000 tracks.
namespace FreedMemory {

// Hands the free pages of every allocator pool back to the system, on a thread of its own so
// that the caller never waits for the walk over the heap. A call while one runs does nothing.
void giveBack();

// The same, on the calling thread; returns once done (for tests).
void giveBackNow();

} // namespace FreedMemory

} // namespace moravel
