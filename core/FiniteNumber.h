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

} // namespace moravel
