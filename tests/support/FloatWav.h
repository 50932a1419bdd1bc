#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace moravel::test {

// Writes a 32-bit float WAV file whose sample at (frame, channel) is `value(frame, channel)`:
// exact sample values, for tests that compare what is played with what was written. Returns
// the path.
QString writeFloatWav(const QString &path, int sampleRate, int channels, std::int64_t frames,
                      const std::function<float(std::int64_t frame, int channel)> &value);

// The same with every sample equal to `level`.
QString writeLevelWav(const QString &path, int sampleRate, int channels, std::int64_t frames, float level);

} // namespace moravel::test
