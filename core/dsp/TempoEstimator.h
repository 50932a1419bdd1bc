#pragma once

#include <optional>
#include <span>
#include <vector>

namespace moravel {

// The tempo of an onset-strength envelope: its autocorrelation, a harmonic score for every
// candidate tempo from 60 to 200 BPM in quarter steps, the peaks weighed by a log-normal
// prior centred at 122 BPM, a fine search around the winner and a snap to the whole BPM
// when that costs little. Pure functions, safe on any thread.
namespace TempoEstimator {

struct Tempo {
    double bpm = 0;
    double confidence = 0; // 0 … 1: how far the winner stands above the runner-up

    friend bool operator==(const Tempo &, const Tempo &) = default;
};

// `frameRate` is the envelope's values per second. None for fewer than 1024 values, a flat
// envelope or no usable peak.
std::optional<Tempo> estimate(std::span<const float> envelope, double frameRate);

// 2048 values indexed by lag in envelope frames, averaged over frames of up to 2048 values
// that start every 1024, each normalised to 1 at lag 0. None for fewer than 1024 values or
// when every frame is flat.
std::optional<std::vector<double>> autocorrelation(std::span<const float> envelope);

// The mean of the autocorrelation at up to 32 multiples of the beat's lag.
double score(std::span<const double> acf, double bpm, double frameRate);

} // namespace TempoEstimator

} // namespace moravel
