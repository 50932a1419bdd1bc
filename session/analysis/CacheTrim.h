#pragma once

#include <QtGlobal>

#include <cstdint>

namespace moravel {

// What the cache pruner trims to: "cacheLimitMB" in bytes and "cacheDays" in seconds.
struct CacheTrim {
    // "cacheLimitMB" counts megabytes of 1,000,000 bytes and "cacheDays" days of 86,400 s.
    static constexpr std::int64_t bytesPerCacheMB = 1'000'000;
    static constexpr double secondsPerCacheDay = 86'400;

    std::int64_t byteBudget = 0;
    double maximumAge = 0;

    // A negative limit or age is no setting the program offers: the defaults stand in.
    static CacheTrim of(qint64 cacheLimitMB, qint64 cacheDays);

    friend bool operator==(const CacheTrim &, const CacheTrim &) = default;
};

} // namespace moravel
