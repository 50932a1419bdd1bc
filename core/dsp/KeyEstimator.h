#pragma once

#include "core/music/CamelotKey.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace moravel {

// The musical key of a chroma profile: the 180 chroma bins (five octave bands of 36 bins,
// a third of a semitone each, step 0 on A = 440 Hz) fold into 60 pitch-class values with the
// tuning offset the energy favours, and a linear model of the 24 keys classifies them; the
// confidence is the winner's softmax probability. Pure functions, safe on any thread.
namespace KeyEstimator {

struct Key {
    CamelotKey key;
    double confidence = 0;

    friend bool operator==(const Key &, const Key &) = default;
};

constexpr int octaveBands = 5;
constexpr int chromaCount = 180;     // 36 steps per octave band
constexpr int pitchClassCount = 60;  // 12 per octave band, C first

// Weights by octave band and by the interval in semitones above the tonic.
using Weights = std::array<std::array<double, 12>, octaveBands>;
extern const Weights majorWeights;
extern const Weights minorWeights;
constexpr double majorBias = 0;
constexpr double minorBias = 0.036;

// 60 values (12 × octave band + pitch class, 0 = C), or empty unless the chroma holds
// exactly 180 values.
std::vector<double> pitchClasses(std::span<const double> chroma);

// None unless there are exactly 60 values and one of them is above 0. Values that are not
// finite and positive count as 0.
std::optional<Key> estimate(std::span<const double> pitchClasses);

} // namespace KeyEstimator

} // namespace moravel
