#pragma once

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <optional>

namespace moravel {

// One MPEG audio Layer III frame header (MPEG-1, MPEG-2 and MPEG-2.5).
struct MP3Frame {
    bool isMPEG1 = false;
    std::uint8_t version = 0; // the raw version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int kbps = 0;
    int sampleRate = 0;
    bool isMono = false;
    bool hasChecksum = false; // a 16-bit CRC follows the header
    int length = 0;           // bytes, padding included

    // The frame whose header starts at `position`; none when there is no valid Layer III
    // header there (free-format and reserved values are rejected).
    static std::optional<MP3Frame> parse(QByteArrayView bytes, qsizetype position);

    // Hz by version bits and sample-rate index; the reserved version 1 has zeros.
    static const std::array<std::array<int, 3>, 4> &sampleRates();

    // Samples one frame of this version decodes to.
    int samplesPerFrame() const { return isMPEG1 ? 1152 : 576; }
    // Bytes of the side information that follows the header (and its checksum).
    int sideInfoBytes() const { return isMPEG1 ? (isMono ? 17 : 32) : (isMono ? 9 : 17); }
    // The shortest and the longest frame of this version and sample rate, at the lowest and
    // the highest bitrate.
    int shortestLength() const;
    int longestLength() const;

    friend bool operator==(const MP3Frame &, const MP3Frame &) = default;
};

// The encoder header that the first frame of an MP3 stream may hold in place of audio: a
// Xing or Info header (with the LAME extension of encoder delay and padding) or a VBRI
// header. Its counts are what the encoder wrote and are not checked against the file here.
struct MP3InfoFrame {
    enum class Kind { xing, info, vbri };

    MP3Frame frame;
    Kind kind = Kind::xing;
    std::optional<std::uint32_t> frames; // audio frames after this one
    std::optional<std::uint32_t> bytes;  // of the stream, this frame included
    // Samples the encoder put before the audio and after it (LAME and FFmpeg's encoders).
    std::optional<int> encoderDelay;
    std::optional<int> encoderPadding;

    // The header in the frame that starts at `position` of `bytes`, read the way the decoding
    // library reads it; none when that frame holds none.
    static std::optional<MP3InfoFrame> parse(QByteArrayView bytes, qsizetype position);

    friend bool operator==(const MP3InfoFrame &, const MP3InfoFrame &) = default;
};

} // namespace moravel
