/*
 * Reads an MP3 frame header from four bytes and, building on that, the encoder's header that may
 * sit inside the first frame. MP3Frame::parse rejects what the tables have no value for, then
 * derives the frame's length from bitrate and sample rate. MP3InfoFrame::parse uses the frame's
 * side information size to find its first candidate and a fixed offset for the other. Lengths are
 * checked before bytes are read, so a position outside the data gives none.
 */
#include "platform/MP3Frame.h"

namespace moravel {

namespace {

// Indexed by the header's four-bit bitrate index. Entry 0 stands for free format, which parse
// rejects, and index 15 has no entry.
constexpr std::array<int, 15> mpeg1Kbps{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 15> mpeg2Kbps{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

std::uint8_t byteAt(QByteArrayView bytes, qsizetype i)
{
    return std::uint8_t(bytes[i]);
}

bool hasBytes(QByteArrayView bytes, qsizetype position, qsizetype count)
{
    // Subtracts instead of adding position and count, so a huge value cannot overflow.
    return position >= 0 && count >= 0 && position <= bytes.size() && bytes.size() - position >= count;
}

std::uint32_t bigEndian(QByteArrayView bytes, qsizetype position, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | byteAt(bytes, position + i);
    return value;
}

bool wordAt(QByteArrayView bytes, qsizetype position, const char (&word)[5])
{
    return hasBytes(bytes, position, 4) && bytes.sliced(position, 4) == QByteArrayView(word, 4);
}

int frameLength(bool isMPEG1, int kbps, int sampleRate, bool padded)
{
    // A frame's samples divided by 8: 1152 / 8 = 144 and 576 / 8 = 72. At 128 kbps and 44100 Hz
    // this is 18432000 / 44100 = 417, or 418 padded. The sample rate must not be 0.
    return (isMPEG1 ? 144 : 72) * kbps * 1000 / sampleRate + (padded ? 1 : 0);
}

} // namespace

std::optional<MP3Frame> MP3Frame::parse(QByteArrayView bytes, qsizetype position)
{
    if (!hasBytes(bytes, position, 4))
        return std::nullopt;
    const std::uint8_t b0 = byteAt(bytes, position);
    const std::uint8_t b1 = byteAt(bytes, position + 1);
    const std::uint8_t b2 = byteAt(bytes, position + 2);
    const std::uint8_t b3 = byteAt(bytes, position + 3);
    // The sync mark is eleven set bits: all of the first byte and the top three of the second.
    if (b0 != 0xFF || b1 < 0xE0)
        return std::nullopt;
    const int layer = (b1 >> 1) & 3;
    const int version = (b1 >> 3) & 3;
    // Layer bits of 1 mean Layer III. The reserved version has zero rates in the table, so letting
    // it through would divide by zero below.
    if (layer != 1 || version == 1)
        return std::nullopt;
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    if (bitrateIndex < 1 || bitrateIndex > 14 || rateIndex == 3)
        return std::nullopt;

    // For FF FB 90 00 the version bits are 3 (MPEG-1), the bitrate index 9 (128 kbps) and the rate
    // index 0 (44100 Hz): 417 bytes, stereo, no checksum.
    MP3Frame frame;
    frame.isMPEG1 = version == 3;
    frame.version = std::uint8_t(version);
    frame.kbps = frame.isMPEG1 ? mpeg1Kbps[size_t(bitrateIndex)] : mpeg2Kbps[size_t(bitrateIndex)];
    frame.sampleRate = sampleRates()[size_t(version)][size_t(rateIndex)];
    frame.length = frameLength(frame.isMPEG1, frame.kbps, frame.sampleRate, (b2 >> 1) & 1);
    frame.isMono = b3 >= 0xC0;
    frame.hasChecksum = (b1 & 1) == 0;
    return frame;
}

const std::array<std::array<int, 3>, 4> &MP3Frame::sampleRates()
{
    static const std::array<std::array<int, 3>, 4> rates{{
        {11025, 12000, 8000},  // MPEG-2.5
        {0, 0, 0},             // reserved
        {22050, 24000, 16000}, // MPEG-2
        {44100, 48000, 32000}, // MPEG-1
    }};
    return rates;
}

int MP3Frame::shortestLength() const
{
    // Index 1, since 0 is free format. For MPEG-1 at 44100 Hz the range is 104 bytes here to 1045
    // in longestLength, which counts the padding byte.
    return frameLength(isMPEG1, isMPEG1 ? mpeg1Kbps[1] : mpeg2Kbps[1], sampleRate, false);
}

int MP3Frame::longestLength() const
{
    return frameLength(isMPEG1, isMPEG1 ? mpeg1Kbps[14] : mpeg2Kbps[14], sampleRate, true);
}

std::optional<MP3InfoFrame> MP3InfoFrame::parse(QByteArrayView bytes, qsizetype position)
{
    const std::optional<MP3Frame> frame = MP3Frame::parse(bytes, position);
    if (!frame)
        return std::nullopt;
    MP3InfoFrame info;
    info.frame = *frame;

    // Xing or Info right after the side information (the decoding library does not step
    // over a checksum here, and neither does this).
    qsizetype at = position + 4 + frame->sideInfoBytes();
    // In MPEG-1 the word lies 4 + 32 = 36 bytes into a stereo frame and 4 + 17 = 21 into a mono
    // one.
    const bool xing = wordAt(bytes, at, "Xing");
    if ((xing || wordAt(bytes, at, "Info")) && hasBytes(bytes, at, 8)) {
        info.kind = xing ? Kind::xing : Kind::info;
        const std::uint32_t flags = bigEndian(bytes, at + 4, 4);
        at += 8;
        // The flags tell which fields follow, in this fixed order, and an absent field takes no
        // room, so each later offset depends on the earlier flags. A promised count that is cut
        // off makes the whole header count as none.
        if (flags & 1) {
            if (!hasBytes(bytes, at, 4))
                return std::nullopt;
            info.frames = bigEndian(bytes, at, 4);
            at += 4;
        }
        if (flags & 2) {
            if (!hasBytes(bytes, at, 4))
                return std::nullopt;
            info.bytes = bigEndian(bytes, at, 4);
            at += 4;
        }
        at += (flags & 4) ? 100 : 0; // the seek table
        at += (flags & 8) ? 4 : 0;   // the quality
        // The encoder's name, then 12 bytes of its settings, then delay and padding in 12 bits
        // each.
        if (hasBytes(bytes, at, 24)) {
            const QByteArrayView encoder = bytes.sliced(at, 4);
            if (encoder == "LAME" || encoder == "Lavf" || encoder == "Lavc") {
                // The three bytes 24 05 2C split into 0x240 = 576 samples of delay and 0x52C =
                // 1324 of padding.
                const std::uint32_t v = bigEndian(bytes, at + 21, 3);
                info.encoderDelay = int(v >> 12);
                info.encoderPadding = int(v & 0xFFF);
            }
        }
    }
    // A VBRI header, always 32 bytes after the frame header; version 1 only. Where both are
    // present the decoding library takes the VBRI counts.
    if (wordAt(bytes, position + 36, "VBRI") && hasBytes(bytes, position + 36, 18)
        && bigEndian(bytes, position + 40, 2) == 1) {
        // Replaces the kind and counts of a Xing or Info header found above, but keeps the delay
        // and padding read from it.
        info.kind = Kind::vbri;
        info.bytes = bigEndian(bytes, position + 46, 4);
        info.frames = bigEndian(bytes, position + 50, 4);
    }
    // Tests presence, not value: a stored count of 0 still passes, while a header without either
    // count is dropped even if it gave a delay.
    if (!info.frames && !info.bytes)
        return std::nullopt;
    return info;
}

} // namespace moravel
