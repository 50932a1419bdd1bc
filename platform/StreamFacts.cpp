#include "platform/StreamFacts.h"

#include "platform/FileBlocks.h"
#include "platform/MP3Frame.h"
#include "platform/ReadAt.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

namespace moravel::StreamFacts {

namespace {

// Up to `count` bytes from `offset`; fewer at the end of the file, none on a read error.
std::optional<QByteArray> readAt(int fd, std::int64_t offset, qsizetype count)
{
    return readBytesAt(fd, offset, count);
}

std::uint32_t bigEndian(const QByteArray &bytes, qsizetype at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

std::uint32_t littleEndian(const QByteArray &bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

// Where the audio of a file ends: before a trailing ID3v1 tag and an APEv2 tag before it.
std::int64_t audioEnd(int fd, std::int64_t start, std::int64_t fileSize)
{
    std::int64_t end = fileSize;
    if (end - start >= 128) {
        if (const auto tag = readAt(fd, end - 128, 3); tag && *tag == "TAG")
            end -= 128;
    }
    if (end - start >= 32) {
        if (const auto footer = readAt(fd, end - 32, 32); footer && footer->size() == 32 && footer->startsWith("APETAGEX")) {
            // The size counts the items and the footer; a header before them is flagged.
            const std::int64_t size = littleEndian(*footer, 12) + ((littleEndian(*footer, 20) & 0x80000000u) ? 32 : 0);
            if (size <= end - start)
                end -= size;
        }
    }
    return end;
}

// Whether the bytes from `at` on are padding: zeros as far as they are looked at (a window of
// them, the whole rest of a short file).
bool paddingFollows(int fd, std::int64_t at, std::int64_t fileSize)
{
    constexpr qsizetype window = 64 * 1024;
    const qsizetype count = qsizetype(std::min<std::int64_t>(window, fileSize - at));
    if (count <= 0)
        return false;
    const auto bytes = readAt(fd, at, count);
    return bytes && bytes->size() == count && std::all_of(bytes->begin(), bytes->end(), [](char b) { return b == 0; });
}

// The samples a stated MP3 header lets the decoding library deliver: it skips the encoder
// delay plus its own 529 samples at the start, and drops what lies after the audio's end
// (padding less those 529) at the end, never beyond the frames it decodes.
std::int64_t mp3Delivered(const MP3InfoFrame &info)
{
    const std::int64_t total = std::int64_t(*info.frames) * info.frame.samplesPerFrame();
    if (!info.encoderDelay)
        return total;
    constexpr int decoderDelay = 528 + 1;
    const std::int64_t skipped = *info.encoderDelay + decoderDelay;
    const std::int64_t firstDropped = total - *info.encoderPadding + decoderDelay;
    return std::max<std::int64_t>(0, std::min(total, firstDropped) - skipped);
}

std::optional<MP3InfoFrame> mp3InfoFrame(int fd, std::int64_t start)
{
    // The encoder header lies within the first frame's first few hundred bytes.
    const auto head = readAt(fd, start, 512);
    if (!head)
        return std::nullopt;
    return MP3InfoFrame::parse(*head, 0);
}

// FLAC frame headers.

std::uint8_t crc8(const std::uint8_t *data, qsizetype size)
{
    std::uint8_t crc = 0;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = std::uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

std::uint16_t crc16(const std::uint8_t *data, qsizetype size)
{
    static const auto table = [] {
        std::array<std::uint16_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            std::uint16_t c = std::uint16_t(i << 8);
            for (int bit = 0; bit < 8; ++bit)
                c = std::uint16_t((c & 0x8000) ? (c << 1) ^ 0x8005 : c << 1);
            t[size_t(i)] = c;
        }
        return t;
    }();
    std::uint16_t crc = 0;
    for (qsizetype i = 0; i < size; ++i)
        crc = std::uint16_t((crc << 8) ^ table[size_t((crc >> 8) ^ data[i])]);
    return crc;
}

struct FlacFrame {
    bool variable = false;   // numbered by sample rather than by frame
    std::uint64_t number = 0; // the frame's number, or its first sample's
    int blockSize = 0;
};

// The frame header at `at`; none unless every field is valid and its checksum matches.
std::optional<FlacFrame> flacFrame(const std::uint8_t *b, qsizetype at, qsizetype size)
{
    if (size - at < 6 || b[at] != 0xFF || (b[at + 1] & 0xFE) != 0xF8)
        return std::nullopt;
    FlacFrame frame;
    frame.variable = b[at + 1] & 1;
    const int sizeCode = b[at + 2] >> 4;
    const int rateCode = b[at + 2] & 15;
    const int channelCode = b[at + 3] >> 4;
    const int depthCode = (b[at + 3] >> 1) & 7;
    if (sizeCode == 0 || rateCode == 15 || channelCode > 10 || depthCode == 3 || (b[at + 3] & 1))
        return std::nullopt;
    qsizetype p = at + 4;
    // The number, in UTF-8's way of writing up to 36 bits.
    const std::uint8_t lead = b[p++];
    int more = 0;
    std::uint64_t value = 0;
    if (lead < 0x80) {
        value = lead;
    } else if (lead == 0xFE) {
        more = 6;
    } else {
        int ones = 0;
        while (ones < 8 && (lead & (0x80 >> ones)))
            ++ones;
        if (ones < 2 || ones > 6)
            return std::nullopt;
        more = ones - 1;
        value = lead & (0xFF >> (ones + 1));
    }
    if (more > (frame.variable ? 6 : 5) || size - p < more + 5)
        return std::nullopt;
    for (int i = 0; i < more; ++i) {
        if ((b[p] & 0xC0) != 0x80)
            return std::nullopt;
        value = value << 6 | (b[p++] & 0x3F);
    }
    frame.number = value;
    if (sizeCode == 1)
        frame.blockSize = 192;
    else if (sizeCode <= 5)
        frame.blockSize = 576 << (sizeCode - 2);
    else if (sizeCode == 6)
        frame.blockSize = b[p++] + 1;
    else if (sizeCode == 7) {
        frame.blockSize = (b[p] << 8 | b[p + 1]) + 1;
        p += 2;
    } else
        frame.blockSize = 256 << (sizeCode - 8);
    if (rateCode == 12)
        p += 1;
    else if (rateCode == 13 || rateCode == 14)
        p += 2;
    if (size - p < 1 || crc8(b + at, p - at) != b[p])
        return std::nullopt;
    return frame;
}

} // namespace

namespace {

template<typename Read>
std::int64_t leadingTagBytesOf(const Read &readAt)
{
    std::int64_t offset = 0;
    for (;;) {
        const auto header = readAt(offset, 10);
        if (!header || header->size() < 10 || !header->startsWith("ID3"))
            return offset;
        const auto b = [&](int i) { return std::int64_t(std::uint8_t(header->at(i))); };
        if ((b(6) | b(7) | b(8) | b(9)) & 0x80)
            return offset; // not a tag size: no tag
        const std::int64_t size = b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9);
        offset += 10 + size + ((b(5) & 0x10) ? 10 : 0);
    }
}

} // namespace

std::int64_t leadingTagBytes(int fd)
{
    return leadingTagBytesOf([fd](std::int64_t offset, qsizetype count) { return readAt(fd, offset, count); });
}

std::int64_t leadingTagBytes(const FileBlocks &file)
{
    return leadingTagBytesOf([&file](std::int64_t offset, qsizetype count) { return file.bytes(offset, count); });
}

std::optional<std::int64_t> mp3Length(int fd, std::int64_t start, std::int64_t fileSize)
{
    const std::optional<MP3InfoFrame> info = mp3InfoFrame(fd, start);
    if (!info || !info->frames || !info->bytes || *info->frames == 0 || *info->bytes == 0)
        return std::nullopt;
    const std::int64_t frames = *info->frames;
    const std::int64_t bytes = *info->bytes;
    // The stated bytes must end where the audio ends: not before more audio (a joined file),
    // not beyond the file (a cut one). Zeros after them (a file padded to a size given in
    // advance) are no audio; the decoding library trims the end of such a file no more, but
    // the stated length still ends it where the audio ends.
    const std::int64_t end = start + bytes;
    if (end != audioEnd(fd, start, fileSize)) {
        if (end > fileSize || !paddingFollows(fd, end, fileSize))
            return std::nullopt;
    } else {
        // The decoding library forgets the count of a file much longer than stated (one
        // file joined to another); then it trims no padding either.
        const std::int64_t rest = fileSize - start - 4;
        if (rest > bytes && rest - bytes > std::min(rest, bytes) / 16)
            return std::nullopt;
    }
    const std::int64_t audio = bytes - info->frame.length;
    if (frames * info->frame.shortestLength() > audio || frames * info->frame.longestLength() < audio)
        return std::nullopt;
    return mp3Delivered(*info);
}

std::optional<double> mp3SecondsForImpossibleCount(int fd, std::int64_t start, std::int64_t fileSize)
{
    const std::optional<MP3InfoFrame> info = mp3InfoFrame(fd, start);
    if (!info || !info->frames || std::int64_t(*info->frames) * info->frame.shortestLength() <= fileSize - start)
        return std::nullopt;
    const std::int64_t audio = start + info->frame.length;
    const auto next = readAt(fd, audio, 4);
    const std::optional<MP3Frame> frame = next ? MP3Frame::parse(*next, 0) : std::nullopt;
    const int kbps = frame ? frame->kbps : info->frame.kbps;
    return double(audioEnd(fd, start, fileSize) - audio) * 8.0 / (kbps * 1000.0);
}

std::optional<std::int64_t> flacLength(int fd, std::int64_t start, std::int64_t fileSize)
{
    const auto magic = readAt(fd, start, 4);
    if (!magic || *magic != "fLaC")
        return std::nullopt;
    // The metadata blocks, to the first frame; the stream information names the largest
    // frame, which bounds how far back from the end the last one starts.
    std::int64_t at = start + 4;
    std::int64_t largestFrame = 0;
    for (bool last = false; !last;) {
        const auto header = readAt(fd, at, 4);
        if (!header || header->size() < 4)
            return std::nullopt;
        last = std::uint8_t(header->at(0)) & 0x80;
        const int type = std::uint8_t(header->at(0)) & 0x7F;
        const std::int64_t length = bigEndian(*header, 1, 3);
        if (type == 0 && length >= 34) {
            if (const auto info = readAt(fd, at + 4, 34); info && info->size() == 34)
                largestFrame = bigEndian(*info, 7, 3);
        }
        at += 4 + length;
        if (at > fileSize)
            return std::nullopt;
    }
    const auto firstBytes = readAt(fd, at, 16);
    if (!firstBytes)
        return std::nullopt;
    const auto first = flacFrame(reinterpret_cast<const std::uint8_t *>(firstBytes->constData()), 0, firstBytes->size());
    if (!first)
        return std::nullopt;

    const std::int64_t end = audioEnd(fd, at, fileSize);
    constexpr std::int64_t unknownFrameWindow = 1 << 20;
    const std::int64_t window = std::min(end - at, largestFrame > 0 ? largestFrame + 64 : unknownFrameWindow);
    const auto tail = readAt(fd, end - window, window);
    if (!tail || tail->size() != window || window < 8)
        return std::nullopt;
    const auto *b = reinterpret_cast<const std::uint8_t *>(tail->constData());
    const std::uint16_t stored = std::uint16_t(b[window - 2] << 8 | b[window - 1]);
    // The last frame is the one whose header is valid and whose checksum, taken from it to
    // the end, matches the checksum that ends the file.
    for (qsizetype p = window - 8; p >= 0; --p) {
        if (b[p] != 0xFF)
            continue;
        const auto frame = flacFrame(b, p, window);
        if (!frame || frame->variable != first->variable || crc16(b + p, window - 2 - p) != stored)
            continue;
        const auto firstSample = [&](const FlacFrame &f) {
            return std::int64_t(f.variable ? f.number : f.number * std::uint64_t(first->blockSize));
        };
        const std::int64_t length = firstSample(*frame) + frame->blockSize - firstSample(*first);
        return length > 0 ? std::optional<std::int64_t>(length) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace moravel::StreamFacts
