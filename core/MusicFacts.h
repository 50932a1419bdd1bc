/*
 * A plain value with an optional tempo and key; equality compares every field, so qHash has to
 * give equal facts the same hash.
 */
#pragma once

#include "core/CamelotKey.h"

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

    friend bool operator==(const MusicFacts &, const MusicFacts &) = default;
};

size_t qHash(const MusicFacts &facts, size_t seed = 0);

} // namespace moravel
