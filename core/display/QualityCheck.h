#pragma once

#include "core/tracks/Track.h"

#include <QString>

#include <array>
#include <optional>

namespace moravel {

// Whether a file's measured cutoff matches what its format and bitrate promise: a lossless
// or high-bitrate file whose highs stop early was most likely made from a lossy one.
namespace QualityCheck {

struct Verdict {
    enum class Kind { cutShort, fine };

    Kind kind = Kind::fine;
    // The MP3 bitrate whose highs stop like the track's; 0 for a fine verdict.
    int likeKbps = 0;

    static Verdict fine() { return {}; }
    static Verdict cutShort(int likeKbps) { return {Kind::cutShort, likeKbps}; }
    bool isFine() const { return kind == Kind::fine; }
    bool isCutShort() const { return kind == Kind::cutShort; }

    friend bool operator==(const Verdict &, const Verdict &) = default;
};

struct ExpectedCutoff {
    int minimumKbps;
    double cutoff; // Hz
};

// Highest bitrate first: the first row whose minimum a file reaches applies.
const std::array<ExpectedCutoff, 3> &expectedCutoffs();

// The MP3 bitrate (128, 160, 192, 256 or 320) whose highs stop at about `cutoff` Hz.
int likeKbps(double cutoff);

Verdict verdict(const Track &track);

// "Highs stop at 16.0 kHz, like a 128 kbps MP3. It may be the master." for a track that is
// cut short; none otherwise.
std::optional<QString> message(const Track &track);

} // namespace QualityCheck
} // namespace moravel
