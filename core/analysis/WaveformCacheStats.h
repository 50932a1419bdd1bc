#pragma once

#include <cstdint>

namespace moravel {

// How much the waveform cache holds (`WaveformCache::Stats`): the waveforms and the bytes they
// take. A header of its own, so that what only hands the figures on does not take in the cache.
struct WaveformCacheStats {
    int count = 0;
    std::int64_t bytes = 0;

    friend bool operator==(const WaveformCacheStats &, const WaveformCacheStats &) = default;
};

} // namespace moravel
