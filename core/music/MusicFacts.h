#pragma once

#include "core/music/CamelotKey.h"

#include <QHashFunctions>

#include <optional>
#include <vector>

namespace moravel {

// Measured tempo and key with their confidences.
struct MusicFacts {
    std::optional<double> bpm;
    double bpmConfidence = 0;
    std::optional<CamelotKey> key;
    double keyConfidence = 0;
    std::vector<double> pitchClasses;

    // The version of the measuring method; stored results of another version are stale.
    // 3: music tuned flat keeps its key, and the tempo no longer depends on the lane count.
    static constexpr int version = 3;

    bool hasReliableBPM() const { return bpmConfidence >= 0.25; }
    bool hasReliableKey() const { return keyConfidence >= 0.6; }

    friend bool operator==(const MusicFacts &, const MusicFacts &) = default;
};

size_t qHash(const MusicFacts &facts, size_t seed = 0);

} // namespace moravel
