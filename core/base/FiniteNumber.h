#pragma once

#include <cmath>
#include <optional>

namespace moravel {

// Tags can hold "nan" or "1e400"; such a number means nothing and counts as no value, so
// that sorting keeps a strict order and no text shows "inf".
inline std::optional<double> finiteValue(const std::optional<double> &value)
{
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

// A finite number above 0: the test for rates, durations and tempos that can be divided by.
inline bool isPositiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

// The value when it is such a number; none otherwise.
inline std::optional<double> positiveFiniteValue(const std::optional<double> &value)
{
    if (value && isPositiveFinite(*value))
        return value;
    return std::nullopt;
}

} // namespace moravel
