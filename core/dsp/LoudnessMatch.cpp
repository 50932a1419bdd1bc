/*
 * Turns a measured loudness into a cut in decibels and that into a linear factor: −8 gives −6 dB,
 * about 0.501.
 */
#include "core/dsp/LoudnessMatch.h"

#include "core/base/FiniteNumber.h"

#include <algorithm>
#include <cmath>

namespace moravel::LoudnessMatch {

double decibels(std::optional<double> loudness)
{
    const auto measured = finiteValue(loudness);
    if (!measured)
        return 0;
    return std::min(0.0, target - *measured);
}

float gain(std::optional<double> loudness)
{
    return float(std::pow(10.0, decibels(loudness) / 20));
}

} // namespace moravel::LoudnessMatch
