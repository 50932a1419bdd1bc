/*
 * Turns a measured loudness into a linear gain of at most 1; an absent or non-finite loudness
 * leaves the level unchanged.
 */
#include "core/LoudnessMatch.h"

#include <algorithm>
#include <cmath>

namespace moravel::LoudnessMatch {

double decibels(std::optional<double> loudness)
{
    if (!loudness || !std::isfinite(*loudness))
        return 0;
    return std::min(0.0, target - *loudness);
}

float gain(std::optional<double> loudness)
{
    return float(std::pow(10.0, decibels(loudness) / 20));
}

} // namespace moravel::LoudnessMatch
