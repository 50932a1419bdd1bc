#pragma once

#include "core/tracks/Track.h"

#include <QHashFunctions>
#include <QString>

namespace moravel {

// The short format label of a track ("FLAC 24/96", "MP3 V 245") and the tone it is shown in.
struct FormatBadge {
    enum class Tone {
        plain,    // an ordinary lossy file
        lossless, // a lossless file whose highs are intact
        low,      // a lossy file below the bitrate threshold
        cutShort, // the highs are cut, as in a transcode
    };

    // Constant bitrates below this are low (kbit/s).
    static constexpr int lowBitrate = 256;
    // Variable bitrates below this are low (kbit/s).
    static constexpr int lowVariableBitrate = 150;

    QString text;
    Tone tone = Tone::plain;

    FormatBadge() = default;
    FormatBadge(QString text, Tone tone) : text(std::move(text)), tone(tone) {}
    explicit FormatBadge(const Track &track);

    friend bool operator==(const FormatBadge &, const FormatBadge &) = default;
};

inline size_t qHash(FormatBadge::Tone tone, size_t seed = 0)
{
    return ::qHash(int(tone), seed);
}

} // namespace moravel
