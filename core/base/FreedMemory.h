#pragma once

namespace moravel {

// Memory the program has freed stays with the process until the allocator hands it back: after
// a burst of work on many threads (the tags of a big folder read on eight), each thread's pool
// keeps pages it no longer uses, tens of megabytes at 50,000 tracks.
namespace FreedMemory {

// Hands the free pages of every allocator pool back to the system, on a thread of its own so
// that the caller never waits for the walk over the heap. A call while one runs has it walk
// once more when done, for what was freed since it began.
void giveBack();

// The same, on the calling thread; returns once done (for tests).
void giveBackNow();

// From now on, blocks of four megabytes and more (a save's text, a copy of a big playlist) are
// mapped apart and given back when freed. Left to itself, the allocator raises that bound to
// the size of each big block freed, and the next ones land in its pools, where a few small
// blocks kept beside them pin their pages: some twenty megabytes at 50,000 tracks. Called
// once, first thing.
void mapLargeBlocksApart();

} // namespace FreedMemory

} // namespace moravel
