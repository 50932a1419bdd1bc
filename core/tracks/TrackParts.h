#pragma once

#include "core/base/ParallelParts.h"

#include <algorithm>
#include <cstddef>
#include <stop_token>

namespace moravel::TrackParts {

// Lists shorter than this are worked through on the calling thread alone: starting threads
// would cost more than they save.
constexpr size_t tracksPerPart = 4096;

// How many parts work over `count` tracks is cut into: one per processor at most, and none
// smaller than `perPart` tracks (fewer for work that costs more a track).
inline size_t partsFor(size_t count, size_t perPart = tracksPerPart)
{
    return std::clamp<size_t>(count / std::max<size_t>(perPart, 1), 1, size_t(ParallelParts::processors()));
}

// Runs work(part, begin, end) for each of `parts` consecutive ranges of 0 ..< count, on
// several threads when there are several parts; returns when all are done. The ranges are
// fixed by `count` and `parts` alone, so results gathered part by part come out in the same
// order whatever the threads do. Work over tracks only reads them, which any number of
// threads may do at once.
template<class Work>
void run(size_t count, size_t parts, Work work)
{
    const auto range = [count, parts](size_t part) { return count * part / parts; };
    if (parts <= 1) {
        work(size_t(0), size_t(0), count);
        return;
    }
    ParallelParts::run(int(parts), std::stop_token(), [&](int part, const std::stop_token &) {
        work(size_t(part), range(size_t(part)), range(size_t(part) + 1));
    });
}

} // namespace moravel::TrackParts
