#pragma once

#include <limits>

namespace moravel::test {

// The numbers that are no number, which every reader of stored or measured values must survive.
inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace moravel::test
