#pragma once
// Four floats handled as one value, for the sample loops of the meters and the waveform
// analysis; the compiler maps it onto whatever vector unit it has.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace moravel::FloatLanes {

constexpr int width = 4;
using V4f = float __attribute__((vector_size(16)));
using V4i = std::int32_t __attribute__((vector_size(16)));

inline V4f load(const float *p)
{
    V4f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Non-finite samples count as silence, as everywhere samples are read: lanes whose exponent is
// all ones become 0.
inline V4f finite(V4f v)
{
    V4i bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= (bits & 0x7f800000) != 0x7f800000;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Bit i set where lane i of a comparison's result is true.
inline unsigned laneBits(V4i v)
{
    return unsigned(v[0] & 1) | unsigned(v[1] & 2) | unsigned(v[2] & 4) | unsigned(v[3] & 8);
}

inline float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

} // namespace moravel::FloatLanes
