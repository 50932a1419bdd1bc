#pragma once

#include <optional>

namespace moravel {

// The playback gain that levels loud tracks down to the target loudness; quieter tracks are
// never turned up.
namespace LoudnessMatch {

constexpr double target = -14.0; // LUFS

// min(0, target − loudness) in dB; 0 for a missing or non-finite loudness.
double decibels(std::optional<double> loudness);
// 10^(decibels / 20): 1 for a missing or non-finite loudness, never above 1.
float gain(std::optional<double> loudness);

} // namespace LoudnessMatch

} // namespace moravel
