/*
 * Builds a complete WAV file in memory, a 44-byte header followed by interleaved samples, and
 * writes it in one go. The sizes in the header are computed from the frame count before any sample
 * is asked for.
 */
#include "tests/support/FloatWav.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cstring>

namespace moravel::test {

namespace {
template<typename T>
void put(QByteArray &bytes, T value)
{
    // WAV fields are little-endian whatever the machine's own order.
    value = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
}
} // namespace

QString writeFloatWav(const QString &path, int sampleRate, int channels, std::int64_t frames,
                      const std::function<float(std::int64_t, int)> &value)
{
    // Four bytes a sample: 100 stereo frames give 800. The total must fit the header's 32-bit size
    // fields.
    const auto dataBytes = std::uint32_t(frames * channels * 4);
    QByteArray bytes;
    bytes.append("RIFF");
    // Counts what follows this field: "WAVE", the fmt header and body, the data header and the
    // samples, so 836 for 800 bytes of data.
    put<std::uint32_t>(bytes, 4 + 8 + 16 + 8 + dataBytes);
    bytes.append("WAVEfmt ");
    put<std::uint32_t>(bytes, 16);
    put<std::uint16_t>(bytes, 3); // IEEE float
    put<std::uint16_t>(bytes, std::uint16_t(channels));
    put<std::uint32_t>(bytes, std::uint32_t(sampleRate));
    put<std::uint32_t>(bytes, std::uint32_t(sampleRate * channels * 4));
    put<std::uint16_t>(bytes, std::uint16_t(channels * 4));
    put<std::uint16_t>(bytes, 32);
    bytes.append("data");
    put<std::uint32_t>(bytes, dataBytes);
    bytes.reserve(bytes.size() + qsizetype(dataBytes));
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const float v = value(f, c);
            // The float's bits travel as an integer, so the byte-order step cannot alter the
            // value.
            std::uint32_t raw = 0;
            std::memcpy(&raw, &v, 4);
            put<std::uint32_t>(bytes, raw);
        }
    }
    QFile file(path);
    // A failed open or a short write returns an empty string instead of throwing.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QString writeLevelWav(const QString &path, int sampleRate, int channels, std::int64_t frames, float level)
{
    return writeFloatWav(path, sampleRate, channels, frames, [level](std::int64_t, int) { return level; });
}

} // namespace moravel::test
