#include "platform/ContainerFacts.h"

#include "platform/AudioCodecs.h"
#include "platform/FileBlocks.h"
#include "platform/MP3Frame.h"
#include "platform/StreamFacts.h"

extern "C" {
#include <libavcodec/vorbis_parser.h>
}

#include <taglib/oggfile.h>
#include <taglib/oggpageheader.h>

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace moravel::ContainerFacts {

namespace {

using AudioCodecs::fourCC;
using Facts = AssetMetadata::Facts;
using Description = AssetMetadata::StreamDescription;

// The time base of FFmpeg's MP3 streams: a multiple of every MPEG audio sample rate.
constexpr std::int64_t mp3TimeBase = 14'112'000;
constexpr std::int64_t microseconds = 1'000'000;

// Up to `count` bytes from `offset`; fewer at the end of the file, none on a read error.
std::optional<QByteArray> readAt(const FileBlocks &file, std::int64_t offset, qsizetype count)
{
    return file.bytes(offset, count);
}

// Bytes at `offset` of the file, from `head` (the file's bytes from `headStart`) when it holds
// them all, else read.
std::optional<QByteArray> bytesAt(const FileBlocks &file, const QByteArray &head, std::int64_t headStart, std::int64_t offset, qsizetype count)
{
    if (offset >= headStart && offset + count <= headStart + head.size())
        return head.mid(qsizetype(offset - headStart), count);
    auto read = readAt(file, offset, count);
    if (!read || read->size() < count)
        return std::nullopt;
    return read;
}

std::uint32_t bigEndian(const char *b, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | std::uint8_t(b[i]);
    return value;
}

std::uint64_t bigEndian64(const char *b)
{
    return std::uint64_t(bigEndian(b, 4)) << 32 | bigEndian(b + 4, 4);
}

std::uint32_t littleEndian(const char *b, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(b[i]);
    return value;
}

// a × b ÷ c rounded to the nearest, halves away from zero (FFmpeg's av_rescale), for
// non-negative a and positive b and c.
std::int64_t rescale(std::int64_t a, std::int64_t b, std::int64_t c)
{
    const __int128 product = __int128(a) * b;
    return std::int64_t((product + c / 2) / c);
}

// A stream's duration in its time base of 1/`den`, in seconds, computed as FFmpeg's facts
// are: the ticks times the time base as a double.
double seconds(std::int64_t ticks, std::int64_t den)
{
    return double(ticks) * (1 / double(den));
}

// What lies from the first audio packet to the end of the file, less a trailing ID3v1 tag.
std::optional<std::int64_t> bytesToEnd(const FileBlocks &file, std::int64_t firstPacket, std::int64_t fileSize)
{
    if (firstPacket < 0 || fileSize <= firstPacket)
        return std::nullopt;
    std::int64_t end = fileSize;
    if (fileSize - firstPacket >= 128) {
        const auto tag = readAt(file, fileSize - 128, 3);
        if (!tag)
            return std::nullopt;
        if (*tag == "TAG")
            end -= 128;
    }
    if (end <= firstPacket)
        return std::nullopt;
    return end - firstPacket;
}

// Whether the bytes from `at` on are zeros, as far as a window of them is looked at.
bool zerosFrom(const FileBlocks &file, std::int64_t at, std::int64_t fileSize)
{
    const qsizetype count = qsizetype(std::min<std::int64_t>(64 * 1024, fileSize - at));
    if (count <= 0)
        return false;
    const auto bytes = readAt(file, at, count);
    return bytes && bytes->size() == count && std::all_of(bytes->begin(), bytes->end(), [](char b) { return b == 0; });
}

// The facts of a compressed stream whose duration (in 1/`timeBase`) and bytes are known.
Facts compressed(const Description &description, std::optional<double> duration, double streamSeconds,
                 std::optional<std::int64_t> audioBytes, bool isBareMP3)
{
    Facts facts;
    facts.duration = duration;
    AssetMetadata::AudioTrack track;
    track.description = description;
    if (audioBytes && *audioBytes > 0)
        facts.audioBytes = audioBytes;
    if (!isBareMP3 && facts.audioBytes && streamSeconds > 0)
        track.estimatedDataRate = float(double(*facts.audioBytes) * 8.0 / streamSeconds);
    facts.track = track;
    return facts;
}

// The facts of linear PCM (or A-law, µ-law) whose container states its bitrate.
Facts pcm(const Description &description, std::int64_t frames, std::int64_t rate, std::int64_t bitRate)
{
    Facts facts;
    const double length = seconds(frames, rate);
    facts.duration = length;
    AssetMetadata::AudioTrack track;
    track.description = description;
    if (bitRate > 0) {
        track.estimatedDataRate = float(bitRate);
        if (length > 0) {
            const std::int64_t bytes = std::llround(double(bitRate) * length / 8);
            if (bytes > 0)
                facts.audioBytes = bytes;
        }
    }
    facts.track = track;
    return facts;
}

// 'lpcm' flags: float (1), big-endian (2), signed integer (4), packed (8).
Description linearPCM(std::int64_t rate, bool isFloat, bool isBigEndian, bool isSigned, int bits)
{
    Description d;
    d.sampleRate = double(rate);
    d.formatID = fourCC("lpcm");
    d.formatFlags = (isFloat ? 1u : 0u) | (isBigEndian ? 2u : 0u) | (isSigned ? 4u : 0u) | 8u;
    d.bitsPerChannel = std::uint32_t(bits);
    return d;
}

// MP3 -----------------------------------------------------------------------------------------

// Whether two frame headers agree in what the demuxer compares when it looks for the first
// frame: version, layer, sample rate, channel mode and emphasis.
bool sameStream(const char *a, const char *b)
{
    constexpr std::uint32_t mask = 0xFFFE0CCF;
    return (bigEndian(a, 4) & mask) == (bigEndian(b, 4) & mask);
}

std::optional<Facts> mp3(const FileBlocks &file, std::int64_t start, std::int64_t fileSize, const QByteArray &fileHead)
{
    // The encoder header's frame and the header of the two frames after it, each frame at most
    // 1441 bytes.
    constexpr qsizetype needed = 2 * 1441 + 8;
    const auto head = start == 0 && fileHead.size() >= std::min<std::int64_t>(needed, fileSize) ? std::optional(fileHead)
                                                                                                 : readAt(file, start, needed);
    if (!head)
        return std::nullopt;
    const std::optional<MP3InfoFrame> info = MP3InfoFrame::parse(*head, 0);
    if (!info || !info->frames || *info->frames == 0)
        return std::nullopt;
    const std::int64_t frames = *info->frames;
    // The demuxer forgets the count of a file much longer than its header says (files joined
    // end to end), and the length reader replaces a count the file cannot hold. Zeros after
    // the stated bytes pad the file to a size given in advance: the audio ends before them.
    const std::int64_t rest = fileSize - start - 4;
    const bool padded = info->bytes && *info->bytes > 0 && start + *info->bytes < fileSize
        && zerosFrom(file, start + *info->bytes, fileSize);
    if (!padded && info->bytes && *info->bytes > 0 && rest > *info->bytes
        && rest - *info->bytes > std::min<std::int64_t>(rest, *info->bytes) / 16)
        return std::nullopt;
    if (frames * info->frame.shortestLength() > fileSize - start)
        return std::nullopt;
    // The demuxer's first packet is the first frame after the header that a like frame
    // follows; only where that is the very next frame is its place known without a search.
    const qsizetype second = info->frame.length;
    const std::optional<MP3Frame> next = MP3Frame::parse(*head, second);
    if (!next || head->size() < second + next->length + 4 || next->sampleRate != info->frame.sampleRate
        || next->version != info->frame.version || !sameStream(head->constData() + second, head->constData() + second + next->length))
        return std::nullopt;
    const int rate = info->frame.sampleRate;
    if (rate <= 0 || mp3TimeBase % rate != 0)
        return std::nullopt;
    const std::int64_t ticks = frames * info->frame.samplesPerFrame() * (mp3TimeBase / rate);
    const double length = seconds(ticks, mp3TimeBase);
    Description d;
    d.sampleRate = rate;
    d.formatID = fourCC(".mp3");
    const std::optional<std::int64_t> audioBytes = padded ? std::optional<std::int64_t>(*info->bytes - second)
                                                          : bytesToEnd(file, start + second, fileSize);
    return compressed(d, length, length, audioBytes, true);
}

// FLAC ----------------------------------------------------------------------------------------

std::optional<Facts> flac(const FileBlocks &file, std::int64_t start, std::int64_t fileSize, const QByteArray &fileHead)
{
    const std::int64_t headStart = start;
    const auto head = start == 0 ? std::optional(fileHead) : readAt(file, start, 2048);
    if (!head || head->size() < 42 || !head->startsWith("fLaC"))
        return std::nullopt;
    const char *b = head->constData();
    // The stream information comes first: rate (20 bits), channels − 1 (3), bits − 1 (5),
    // samples (36).
    if ((std::uint8_t(b[4]) & 0x7F) != 0 || bigEndian(b + 5, 3) < 34)
        return std::nullopt;
    const char *info = b + 8;
    const std::int64_t rate = std::int64_t(bigEndian(info + 10, 3) >> 4);
    const int bits = int(((std::uint8_t(info[12]) & 1) << 4 | std::uint8_t(info[13]) >> 4) + 1);
    const std::int64_t samples = std::int64_t(std::uint8_t(info[13]) & 0x0F) << 32 | bigEndian(info + 14, 4);
    if (rate <= 0 || samples <= 0)
        return std::nullopt;
    // The first frame follows the last metadata block.
    std::int64_t at = start + 4;
    for (int blocks = 0;; ++blocks) {
        const auto header = bytesAt(file, *head, headStart, at, 4);
        if (!header || blocks > 1000)
            return std::nullopt;
        const bool last = std::uint8_t(header->at(0)) & 0x80;
        at += 4 + bigEndian(header->constData() + 1, 3);
        if (at > fileSize)
            return std::nullopt;
        if (last)
            break;
    }
    Description d;
    d.sampleRate = double(rate);
    d.formatID = fourCC("flac");
    d.setLosslessDepth(bits);
    const std::optional<std::int64_t> audioBytes = bytesToEnd(file, at, fileSize);
    // A total the file cannot hold (2^36 samples in a few hundred kilobytes): every frame
    // holds at most the largest block and takes at least the smallest frame's bytes (and a
    // frame is never shorter than ten). The frames tell the length then, or nothing does.
    const std::int64_t largestBlock = bigEndian(info + 2, 2) >= 16 ? bigEndian(info + 2, 2) : 65535;
    const std::int64_t smallestFrame = std::max<std::int64_t>(bigEndian(info + 4, 3), 10);
    if (audioBytes && (samples + largestBlock - 1) / largestBlock * smallestFrame > *audioBytes) {
        const std::optional<std::int64_t> frames = StreamFacts::flacLength(file.descriptor(), start, fileSize);
        const std::optional<double> length = frames ? std::optional(seconds(*frames, rate)) : std::nullopt;
        return compressed(d, length, length.value_or(0), audioBytes, false);
    }
    const double length = seconds(samples, rate);
    return compressed(d, length, length, audioBytes, false);
}

// WAV -----------------------------------------------------------------------------------------

// The tail of the GUID of every format tag written as a WAVE_FORMAT_EXTENSIBLE sub-format.
const char extensibleGuidTail[12] = {0x00, 0x00, 0x10, 0x00, char(0x80), 0x00, 0x00, char(0xAA), 0x00, 0x38, char(0x9B), 0x71};

std::optional<Facts> wav(const FileBlocks &file, std::int64_t fileSize, const QByteArray &start)
{
    const std::optional<QByteArray> head = start;
    if (!head || head->size() < 12 || !head->startsWith("RIFF") || head->mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<QByteArray> format;
    std::int64_t dataSize = -1;
    std::int64_t at = 12;
    for (int chunks = 0; chunks < 64 && at + 8 <= fileSize; ++chunks) {
        const auto header = bytesAt(file, *head, 0, at, 8);
        if (!header)
            return std::nullopt;
        const QByteArray id = header->left(4);
        const std::int64_t size = littleEndian(header->constData() + 4, 4);
        if (id == "fmt " && !format) {
            if (size < 16)
                return std::nullopt;
            format = bytesAt(file, *head, 0, at + 8, qsizetype(std::min<std::int64_t>(size, 40)));
            if (!format)
                return std::nullopt;
        } else if (id == "data") {
            if (!format || size == 0 || size == 0xFFFFFFFF || at + 8 + size > fileSize)
                return std::nullopt;
            dataSize = size;
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (dataSize < 0)
        return std::nullopt;

    const char *f = format->constData();
    unsigned tag = littleEndian(f, 2);
    const std::int64_t channels = littleEndian(f + 2, 2);
    const std::int64_t rate = littleEndian(f + 4, 4);
    const std::int64_t byteRate = littleEndian(f + 8, 4);
    const std::int64_t blockAlign = littleEndian(f + 12, 2);
    const int bits = int(littleEndian(f + 14, 2));
    if (tag == 0xFFFE) {
        if (format->size() < 40 || littleEndian(f + 16, 2) < 22 || std::memcmp(f + 28, extensibleGuidTail, 12) != 0)
            return std::nullopt;
        const int valid = int(littleEndian(f + 18, 2));
        if (valid != 0 && valid != bits)
            return std::nullopt;
        tag = littleEndian(f + 24, 4);
    }
    if (channels <= 0 || rate <= 0 || rate > INT32_MAX)
        return std::nullopt;
    Description d;
    int codecBits = 0;
    if (tag == 1 && bits > 0 && bits <= 64) {
        const int bytes = (bits + 7) / 8;
        if (bytes != 1 && bytes != 2 && bytes != 3 && bytes != 4 && bytes != 8)
            return std::nullopt;
        codecBits = bytes * 8;
        d = linearPCM(rate, false, false, bytes != 1, bits);
    } else if (tag == 3 && (bits == 32 || bits == 64)) {
        codecBits = bits;
        d = linearPCM(rate, true, false, false, bits);
    } else if (tag == 6 || tag == 7) {
        codecBits = 8;
        d.sampleRate = double(rate);
        d.formatID = fourCC(tag == 6 ? "alaw" : "ulaw");
    } else {
        return std::nullopt;
    }
    // The demuxer takes the stated byte rate for the bitrate; only a consistent header makes
    // it what the samples take.
    if (blockAlign != channels * codecBits / 8 || byteRate != rate * blockAlign)
        return std::nullopt;
    const std::int64_t frames = dataSize * 8 / (channels * codecBits);
    if (frames <= 0)
        return std::nullopt;
    return pcm(d, frames, rate, byteRate * 8);
}

// AIFF ----------------------------------------------------------------------------------------

// The 80-bit extended sample rate, rounded as the demuxer rounds it; none when out of range.
std::optional<std::int64_t> extendedRate(const char *b)
{
    const int exponent = int(bigEndian(b, 2)) - 16383 - 63;
    const std::uint64_t mantissa = bigEndian64(b + 2);
    if (exponent < -63 || exponent > 63)
        return std::nullopt;
    const std::uint64_t value = exponent >= 0 ? mantissa << exponent : (mantissa + (1ULL << (-exponent - 1))) >> -exponent;
    if (value == 0 || value > INT32_MAX)
        return std::nullopt;
    return std::int64_t(value);
}

std::optional<Facts> aiff(const FileBlocks &file, std::int64_t fileSize, const QByteArray &start)
{
    const std::optional<QByteArray> head = start;
    if (!head || head->size() < 12 || !head->startsWith("FORM"))
        return std::nullopt;
    const bool isCompressed = head->mid(8, 4) == "AIFC";
    if (!isCompressed && head->mid(8, 4) != "AIFF")
        return std::nullopt;
    std::optional<QByteArray> common;
    bool hasSound = false;
    std::int64_t at = 12;
    for (int chunks = 0; chunks < 64 && at + 8 <= fileSize && !(common && hasSound); ++chunks) {
        const auto header = bytesAt(file, *head, 0, at, 8);
        if (!header)
            return std::nullopt;
        const QByteArray id = header->left(4);
        const std::int64_t size = bigEndian(header->constData() + 4, 4);
        if (id == "COMM") {
            if (common || size < (isCompressed ? 22 : 18))
                return std::nullopt;
            common = bytesAt(file, *head, 0, at + 8, isCompressed ? 22 : 18);
            if (!common)
                return std::nullopt;
        } else if (id == "SSND") {
            hasSound = size >= 8;
        }
        at += 8 + size + (size & 1);
    }
    if (!common || !hasSound)
        return std::nullopt;
    const char *c = common->constData();
    const std::int64_t channels = bigEndian(c, 2);
    const std::int64_t frames = bigEndian(c + 2, 4);
    const int storedBits = int(bigEndian(c + 6, 2));
    const std::optional<std::int64_t> rate = extendedRate(c + 8);
    if (channels <= 0 || !rate)
        return std::nullopt;
    const QByteArray compression = isCompressed ? common->mid(18, 4) : QByteArray("NONE");
    Description d;
    int codecBits = 0;
    if (compression == "NONE" || compression == "twos") {
        if (storedBits <= 0 || storedBits > 32)
            return std::nullopt;
        codecBits = storedBits <= 8 ? 8 : storedBits <= 16 ? 16 : storedBits <= 24 ? 24 : 32;
        d = linearPCM(*rate, false, codecBits != 8, true, codecBits);
    } else if ((compression == "fl32" && storedBits == 32) || (compression == "fl64" && storedBits == 64)) {
        codecBits = storedBits;
        d = linearPCM(*rate, true, true, false, storedBits);
    } else {
        return std::nullopt;
    }
    const std::int64_t blockAlign = codecBits * channels / 8;
    return pcm(d, frames, *rate, *rate * blockAlign * 8);
}

// MP4 -----------------------------------------------------------------------------------------

struct Box {
    QByteArray type;
    std::int64_t start = 0;   // of its header
    std::int64_t content = 0; // of what follows the header
    std::int64_t end = 0;
};

// The boxes one after another from `at` to `end`, in bytes `data` that begin at `base`.
std::vector<Box> boxes(const QByteArray &data, std::int64_t base, std::int64_t at, std::int64_t end)
{
    std::vector<Box> found;
    while (at + 8 <= end && at + 8 - base <= data.size()) {
        const char *b = data.constData() + (at - base);
        std::int64_t size = bigEndian(b, 4);
        std::int64_t header = 8;
        if (size == 1) {
            if (at + 16 - base > data.size())
                break;
            size = std::int64_t(bigEndian64(b + 8));
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        if (size < header || at + size > end)
            break;
        found.push_back({QByteArray(b + 4, 4), at, at + header, at + size});
        at += size;
    }
    return found;
}

const Box *child(const std::vector<Box> &list, const char *type)
{
    for (const Box &box : list)
        if (box.type == type)
            return &box;
    return nullptr;
}

// An MPEG-4 descriptor's length, 7 bits a byte; none past `end`.
std::optional<std::int64_t> descriptorLength(const char *&p, const char *end)
{
    std::int64_t length = 0;
    for (int i = 0; i < 4; ++i) {
        if (p >= end)
            return std::nullopt;
        const std::uint8_t byte = std::uint8_t(*p++);
        length = length << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            return length;
    }
    return length;
}

// The AAC-LC AudioSpecificConfig of an 'esds' box: its sample rate; none for any other
// stream or a config with more to it than the object type, rate and channels.
std::optional<std::int64_t> aacLowComplexityRate(const char *p, const char *end)
{
    p += 4; // version and flags
    if (p >= end || std::uint8_t(*p++) != 0x03)
        return std::nullopt;
    if (!descriptorLength(p, end) || end - p < 3)
        return std::nullopt;
    const std::uint8_t flags = std::uint8_t(p[2]);
    p += 3;
    if (flags & 0x80)
        p += 2;
    if (flags & 0x40) {
        if (p >= end)
            return std::nullopt;
        p += 1 + std::uint8_t(*p);
    }
    if (flags & 0x20)
        p += 2;
    if (p >= end || std::uint8_t(*p++) != 0x04)
        return std::nullopt;
    if (!descriptorLength(p, end) || end - p < 13 || std::uint8_t(p[0]) != 0x40)
        return std::nullopt;
    p += 13;
    if (p >= end || std::uint8_t(*p++) != 0x05)
        return std::nullopt;
    // The object type, rate and channels, and nothing more than the extension FFmpeg's own
    // encoder adds to say that there is no spectral band replication.
    const auto length = descriptorLength(p, end);
    static const char noReplication[] = {0x56, char(0xE5), 0x00};
    if (!length || (*length != 2 && !(*length == 5 && end - p >= 5 && std::memcmp(p + 2, noReplication, 3) == 0)) || end - p < 2)
        return std::nullopt;
    const int objectType = std::uint8_t(p[0]) >> 3;
    const int rateIndex = (std::uint8_t(p[0]) & 7) << 1 | std::uint8_t(p[1]) >> 7;
    static constexpr int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
    if (objectType != 2 || rateIndex >= 13)
        return std::nullopt;
    return rates[rateIndex];
}

std::optional<Facts> mp4(const FileBlocks &file, std::int64_t fileSize, const QByteArray &start)
{
    // The top-level boxes, to the movie box.
    std::optional<Box> movie;
    for (std::int64_t at = 0; at + 8 <= fileSize;) {
        const auto header = bytesAt(file, start, 0, at, qsizetype(std::min<std::int64_t>(16, fileSize - at)));
        if (!header || header->size() < 8)
            return std::nullopt;
        const std::vector<Box> one = boxes(*header, at, at, fileSize);
        if (one.empty())
            return std::nullopt;
        if (one.front().type == "moov") {
            movie = one.front();
            break;
        }
        if (one.front().type == "moof")
            return std::nullopt;
        at = one.front().end;
    }
    if (!movie)
        return std::nullopt;
    // The movie's boxes, read one level at a time, so that a large cover in its user data
    // is never read.
    std::vector<Box> movieBoxes;
    {
        std::int64_t at = movie->content;
        while (at + 8 <= movie->end) {
            const auto header = readAt(file, at, 16);
            if (!header)
                return std::nullopt;
            const std::vector<Box> one = boxes(*header, at, at, movie->end);
            if (one.empty())
                return std::nullopt;
            movieBoxes.push_back(one.front());
            at = one.front().end;
        }
    }
    if (child(movieBoxes, "mvex"))
        return std::nullopt; // fragments
    const Box *header = child(movieBoxes, "mvhd");
    if (!header)
        return std::nullopt;
    const auto mvhd = readAt(file, header->content, 32);
    if (!mvhd || mvhd->size() < 32)
        return std::nullopt;
    const bool longHeader = mvhd->at(0) == 1;
    const std::int64_t movieScale = bigEndian(mvhd->constData() + (longHeader ? 20 : 12), 4);
    const std::int64_t movieDuration = longHeader ? std::int64_t(bigEndian64(mvhd->constData() + 24))
                                                  : std::int64_t(bigEndian(mvhd->constData() + 16, 4));
    if (movieScale <= 0 || movieDuration < 0)
        return std::nullopt;

    for (const Box &track : movieBoxes) {
        if (track.type != "trak")
            continue;
        if (track.end - track.start > (std::int64_t(16) << 20))
            return std::nullopt;
        const auto bytes = readAt(file, track.start, qsizetype(track.end - track.start));
        if (!bytes || bytes->size() != track.end - track.start)
            return std::nullopt;
        const std::int64_t base = track.start;
        const auto contentOf = [&](const Box &box) { return bytes->constData() + (box.content - base); };
        const std::vector<Box> trackBoxes = boxes(*bytes, base, track.content, track.end);
        const Box *media = child(trackBoxes, "mdia");
        if (!media)
            return std::nullopt;
        const std::vector<Box> mediaBoxes = boxes(*bytes, base, media->content, media->end);
        const Box *handler = child(mediaBoxes, "hdlr");
        if (!handler || handler->end - handler->content < 12)
            return std::nullopt;
        if (QByteArray(contentOf(*handler) + 8, 4) != "soun")
            continue;

        // The first sound track is the demuxer's first audio stream.
        const Box *mediaHeader = child(mediaBoxes, "mdhd");
        const Box *info = child(mediaBoxes, "minf");
        if (!mediaHeader || !info || mediaHeader->end - mediaHeader->content < 24)
            return std::nullopt;
        const char *mdhd = contentOf(*mediaHeader);
        const bool longMedia = mdhd[0] == 1;
        if (longMedia && mediaHeader->end - mediaHeader->content < 32)
            return std::nullopt;
        const std::int64_t mediaScale = bigEndian(mdhd + (longMedia ? 20 : 12), 4);
        const std::int64_t mediaDuration = longMedia ? std::int64_t(bigEndian64(mdhd + 24)) : std::int64_t(bigEndian(mdhd + 16, 4));
        if (mediaScale <= 0 || mediaDuration < 0)
            return std::nullopt;
        const std::vector<Box> infoBoxes = boxes(*bytes, base, info->content, info->end);
        const Box *table = child(infoBoxes, "stbl");
        if (!table)
            return std::nullopt;
        const std::vector<Box> tableBoxes = boxes(*bytes, base, table->content, table->end);
        const Box *descriptions = child(tableBoxes, "stsd");
        const Box *times = child(tableBoxes, "stts");
        const Box *sizes = child(tableBoxes, "stsz");
        if (!descriptions || !times || !sizes)
            return std::nullopt;

        // The one sample description.
        if (descriptions->end - descriptions->content < 8 || bigEndian(contentOf(*descriptions) + 4, 4) != 1)
            return std::nullopt;
        const std::vector<Box> entries = boxes(*bytes, base, descriptions->content + 8, descriptions->end);
        if (entries.size() != 1 || entries[0].end - entries[0].content < 28)
            return std::nullopt;
        const Box &entry = entries[0];
        const char *e = contentOf(entry);
        if (bigEndian(e + 8, 2) != 0)
            return std::nullopt; // a version 1 or 2 sound description
        const int storedBits = int(bigEndian(e + 18, 2));
        const std::int64_t storedRate = bigEndian(e + 24, 4) >> 16;
        const std::vector<Box> entryBoxes = boxes(*bytes, base, entry.content + 28, entry.end);
        Description d;
        if (entry.type == "mp4a") {
            const Box *esds = child(entryBoxes, "esds");
            if (!esds)
                return std::nullopt;
            const auto rate = aacLowComplexityRate(contentOf(*esds), contentOf(*esds) + (esds->end - esds->content));
            if (!rate)
                return std::nullopt;
            d.sampleRate = double(*rate);
            d.formatID = fourCC("aac ");
        } else if (entry.type == "alac") {
            const Box *config = child(entryBoxes, "alac");
            if (!config || config->end - config->content != 28)
                return std::nullopt;
            const char *a = contentOf(*config) + 4;
            const int bits = std::uint8_t(a[5]);
            const std::int64_t rate = bigEndian(a + 20, 4);
            if (bits != storedBits || rate != storedRate || rate <= 0)
                return std::nullopt;
            d.sampleRate = double(rate);
            d.formatID = fourCC("alac");
            d.setLosslessDepth(bits);
        } else {
            return std::nullopt;
        }

        // The stream's length: the media header's, the sample times' if shorter, and the
        // edit's if shorter still. The demuxer keeps every sample from the start (audio
        // decoders want what comes before the edit) to the first that starts after the edit.
        if (times->end - times->content < 8)
            return std::nullopt;
        const char *t = contentOf(*times);
        const std::int64_t timeEntries = bigEndian(t + 4, 4);
        if (times->end - times->content < 8 + 8 * timeEntries)
            return std::nullopt;
        std::int64_t sampleTime = 0;
        for (std::int64_t i = 0; i < timeEntries; ++i)
            sampleTime += std::int64_t(bigEndian(t + 8 + 8 * i, 4)) * bigEndian(t + 12 + 8 * i, 4);
        std::int64_t streamDuration = mediaDuration;
        if (sampleTime > 0)
            streamDuration = std::min(streamDuration, sampleTime);
        std::optional<std::int64_t> editEnd;
        if (const Box *edits = child(trackBoxes, "edts")) {
            const std::vector<Box> editBoxes = boxes(*bytes, base, edits->content, edits->end);
            const Box *list = child(editBoxes, "elst");
            if (!list || list->end - list->content < 8)
                return std::nullopt;
            const char *l = contentOf(*list);
            if (l[0] != 0 || bigEndian(l + 4, 4) != 1 || list->end - list->content < 20)
                return std::nullopt;
            const std::int64_t editDuration = bigEndian(l + 8, 4);
            const std::int64_t mediaTime = std::int32_t(bigEndian(l + 12, 4));
            if (mediaTime < 0 || mediaTime > mediaScale || bigEndian(l + 16, 4) != 0x00010000 || editDuration <= 0)
                return std::nullopt;
            const std::int64_t editLength = rescale(editDuration, mediaScale, movieScale);
            streamDuration = std::min(streamDuration, editLength);
            editEnd = mediaTime + editLength;
        }

        // The stream's bytes: the sizes of the samples the demuxer keeps.
        if (sizes->end - sizes->content < 12)
            return std::nullopt;
        const char *s = contentOf(*sizes);
        const std::int64_t count = bigEndian(s + 8, 4);
        if (bigEndian(s + 4, 4) != 0 || sizes->end - sizes->content < 12 + 4 * count)
            return std::nullopt;
        std::int64_t audioBytes = 0;
        std::int64_t sample = 0;
        std::int64_t dts = 0;
        for (std::int64_t entry = 0; entry < timeEntries && sample < count; ++entry) {
            const std::int64_t run = bigEndian(t + 8 + 8 * entry, 4);
            const std::int64_t delta = bigEndian(t + 12 + 8 * entry, 4);
            for (std::int64_t i = 0; i < run && sample < count; ++i, ++sample, dts += delta) {
                if (editEnd && dts >= *editEnd)
                    break;
                audioBytes += bigEndian(s + 12 + 4 * sample, 4);
            }
            if (editEnd && dts >= *editEnd)
                break;
        }
        const double length = double(rescale(movieDuration, microseconds, movieScale)) / double(microseconds);
        const double streamSeconds = streamDuration > 0 ? seconds(streamDuration, mediaScale) : length;
        return compressed(d, length, streamSeconds, audioBytes, false);
    }
    return std::nullopt;
}

// Ogg -----------------------------------------------------------------------------------------

struct OggPage {
    std::int64_t offset = 0;
    std::int64_t granule = 0;
    std::uint32_t serial = 0;
    std::uint8_t flags = 0;
    std::vector<std::uint8_t> lacing;
    std::int64_t dataOffset = 0;
    std::int64_t end = 0;
};

std::optional<OggPage> oggPage(const FileBlocks &file, QByteArray &window, std::int64_t &windowStart, std::int64_t offset)
{
    const auto ensure = [&](std::int64_t from, qsizetype count) {
        if (from >= windowStart && from + count <= windowStart + window.size())
            return true;
        auto read = readAt(file, from, std::max<qsizetype>(count, 16384));
        if (!read || read->size() < count)
            return false;
        window = std::move(*read);
        windowStart = from;
        return true;
    };
    if (!ensure(offset, 27))
        return std::nullopt;
    const char *h = window.constData() + (offset - windowStart);
    if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0)
        return std::nullopt;
    OggPage page;
    page.offset = offset;
    page.flags = std::uint8_t(h[5]);
    page.granule = std::int64_t(std::uint64_t(littleEndian(h + 6, 4)) | std::uint64_t(littleEndian(h + 10, 4)) << 32);
    page.serial = littleEndian(h + 14, 4);
    const int segments = std::uint8_t(h[26]);
    if (!ensure(offset, 27 + segments))
        return std::nullopt;
    h = window.constData() + (offset - windowStart);
    std::int64_t size = 0;
    for (int i = 0; i < segments; ++i) {
        page.lacing.push_back(std::uint8_t(h[27 + i]));
        size += std::uint8_t(h[27 + i]);
    }
    page.dataOffset = offset + 27 + segments;
    page.end = page.dataOffset + size;
    return page;
}

struct ParserFree {
    void operator()(AVVorbisParseContext *parser) const { av_vorbis_parse_free(&parser); }
};

void appendLacing(QByteArray &out, qsizetype length)
{
    for (; length >= 255; length -= 255)
        out.append(char(255));
    out.append(char(length));
}

std::optional<Facts> vorbis(const FileBlocks &file, std::int64_t fileSize, const QByteArray &fileHead, const std::function<TagLib::File *()> &tagFile)
{
    // The headers: identification, comment (which may be large, and is skipped) and setup,
    // each ending where its page ends, then the first page of audio.
    QByteArray window = fileHead;
    std::int64_t windowStart = 0;
    std::int64_t at = 0;
    std::uint32_t serial = 0;
    QByteArray identification;
    QByteArray setup;
    QByteArray packet;
    std::int64_t packetLength = 0;
    int packets = 0;
    std::optional<OggPage> audio;
    for (int pages = 0; pages < 10000 && at < fileSize; ++pages) {
        std::optional<OggPage> page = oggPage(file, window, windowStart, at);
        if (!page)
            return std::nullopt;
        if (pages == 0) {
            if (!(page->flags & 2))
                return std::nullopt;
            serial = page->serial;
        } else if (page->serial != serial || (page->flags & 2)) {
            return std::nullopt; // another stream beside this one
        }
        if (packets == 3) {
            if (page->flags & 1)
                return std::nullopt;
            audio = page;
            break;
        }
        if (pages > 0 && !(page->flags & 1) != (packetLength == 0))
            return std::nullopt;
        std::int64_t segmentAt = page->dataOffset;
        for (size_t i = 0; i < page->lacing.size(); ++i) {
            const int lace = page->lacing[i];
            if (packets == 3)
                return std::nullopt; // audio begins inside a header page
            if (packets != 1) {
                if (segmentAt >= windowStart && segmentAt + lace <= windowStart + window.size()) {
                    packet.append(window.constData() + (segmentAt - windowStart), lace);
                } else {
                    const auto bytes = readAt(file, segmentAt, lace);
                    if (!bytes || bytes->size() < lace)
                        return std::nullopt;
                    packet += *bytes;
                }
            }
            packetLength += lace;
            segmentAt += lace;
            if (lace < 255) {
                if (packets == 0)
                    identification = packet;
                else if (packets == 2)
                    setup = packet;
                packet.clear();
                packetLength = 0;
                ++packets;
            }
        }
        at = page->end;
    }
    if (!audio || identification.size() < 30 || !identification.startsWith("\x01vorbis") || !setup.startsWith("\x05vorbis"))
        return std::nullopt;
    const std::int64_t rate = littleEndian(identification.constData() + 12, 4);
    if (rate <= 0 || rate > INT32_MAX)
        return std::nullopt;

    // The last page, as TagLib finds it.
    auto *ogg = dynamic_cast<TagLib::Ogg::File *>(tagFile());
    if (!ogg)
        return std::nullopt;
    const TagLib::Ogg::PageHeader *last = ogg->lastPageHeader();
    if (!last || !last->isValid() || last->streamSerialNumber() != serial)
        return std::nullopt;
    const std::int64_t lastGranule = last->absoluteGranularPosition();
    if (lastGranule <= 0 || audio->granule <= 0)
        return std::nullopt;

    // The demuxer starts the stream where the first audio page's granule, less the packets
    // that end on that page, puts it.
    QByteArray extradata(1, char(2));
    const QByteArray comment("\x03vorbis", 7);
    appendLacing(extradata, identification.size());
    appendLacing(extradata, comment.size());
    extradata += identification + comment + setup;
    std::unique_ptr<AVVorbisParseContext, ParserFree> parser(
        av_vorbis_parse_init(reinterpret_cast<const std::uint8_t *>(extradata.constData()), int(extradata.size())));
    if (!parser)
        return std::nullopt;
    std::int64_t firstPageDuration = 0;
    std::int64_t packetStart = audio->dataOffset;
    std::int64_t segmentAt = audio->dataOffset;
    for (const int lace : audio->lacing) {
        segmentAt += lace;
        if (lace < 255) {
            // An empty packet has no first byte to tell its length by.
            const auto first = segmentAt > packetStart ? bytesAt(file, window, windowStart, packetStart, 1) : std::nullopt;
            if (!first)
                return std::nullopt;
            int flags = 0;
            const int d = av_vorbis_parse_frame_flags(parser.get(), reinterpret_cast<const std::uint8_t *>(first->constData()), 1, &flags);
            if (d < 0 || flags)
                return std::nullopt;
            firstPageDuration += d;
            packetStart = segmentAt;
        }
    }
    const std::int64_t startTime = std::max<std::int64_t>(audio->granule - firstPageDuration, 0);
    const std::int64_t duration = lastGranule - startTime;
    if (duration <= 0)
        return std::nullopt;
    const double length = seconds(duration, rate);
    Description d;
    d.sampleRate = double(rate);
    d.formatID = fourCC("vorb");
    return compressed(d, length, length, bytesToEnd(file, audio->offset, fileSize), false);
}

} // namespace

std::optional<AssetMetadata::Facts> read(int fd, std::int64_t fileSize, const std::function<TagLib::File *()> &tagFile)
{
    const FileBlocks file(fd, fileSize);
    return read(file, tagFile);
}

std::optional<AssetMetadata::Facts> read(const FileBlocks &file, const std::function<TagLib::File *()> &tagFile)
{
    const std::int64_t fileSize = file.fileSize();
    if (file.descriptor() < 0 || fileSize <= 0)
        return std::nullopt;
    // The file's first bytes serve most containers' headers as well.
    const auto head = readAt(file, 0, 4096);
    if (!head || head->size() < 12)
        return std::nullopt;
    // The container the bytes after the leading tags call for, as the demuxer is chosen.
    const std::int64_t start = head->startsWith("ID3") ? StreamFacts::leadingTagBytes(file) : 0;
    if (start >= fileSize)
        return std::nullopt;
    const auto magic = start == 0 ? head : readAt(file, start, 12);
    if (!magic || magic->size() < 12)
        return std::nullopt;
    const auto at = [&](int offset, const char *word) { return std::memcmp(magic->constData() + offset, word, 4) == 0; };
    const auto *b = reinterpret_cast<const std::uint8_t *>(magic->constData());
    if (at(0, "fLaC"))
        return flac(file, start, fileSize, *head);
    if (start > 0)
        return b[0] == 0xFF ? mp3(file, start, fileSize, *head) : std::nullopt;
    if (at(0, "RIFF") && at(8, "WAVE"))
        return wav(file, fileSize, *head);
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        return aiff(file, fileSize, *head);
    if (at(4, "ftyp"))
        return mp4(file, fileSize, *head);
    if (at(0, "OggS"))
        return vorbis(file, fileSize, *head, tagFile);
    if (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0xF6) != 0xF0)
        return mp3(file, start, fileSize, *head);
    return std::nullopt;
}

} // namespace moravel::ContainerFacts
