/*
 * Works out an MP3 stream's bitrate, whether it varies and how many bytes of audio there are from
 * a few positioned reads. The public reads all end in readStream, which steps over leading ID3v2
 * tags and hands the head of the stream to scan. There firstFrame finds the start, and an encoder
 * header found by vbrHeader settles the matter. Without one, scan compares the bitrates of the
 * frames gathered by frameRun, and for longer audio readStream scans again with samples from
 * further on.
 */
#include "core/tags/MP3Header.h"

#include "core/base/FileName.h"
#include "core/base/FiniteNumber.h"
#include "core/tracks/Track.h"
#include "platform/LocalPath.h"
#include "platform/ReadAt.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel {

namespace {

std::uint8_t byteAt(QByteArrayView bytes, qsizetype i)
{
    return std::uint8_t(bytes[i]);
}

bool hasBytes(QByteArrayView bytes, qsizetype position, qsizetype count)
{
    // Subtracting from the size, instead of adding position and count, keeps large values from
    // overflowing.
    return position >= 0 && count >= 0 && position <= bytes.size() && bytes.size() - position >= count;
}

bool wordAt(QByteArrayView bytes, qsizetype position, const char (&word)[5])
{
    return hasBytes(bytes, position, 4) && bytes.sliced(position, 4) == QByteArrayView(word, 4);
}

// A kbps figure from a count of bytes over seconds, when it makes a sensible integer.
std::optional<int> roundedKbps(double bytes, double seconds)
{
    if (!(bytes > 0) || !isPositiveFinite(seconds))
        return std::nullopt;
    const double kbps = std::round(bytes * 8.0 / seconds / 1000.0);
    // The range is checked before the cast, since converting a double outside the range of int is
    // undefined.
    if (!std::isfinite(kbps) || kbps < 1 || kbps > double(INT_MAX))
        return std::nullopt;
    return int(kbps);
}

std::optional<int> averageFromCounts(const std::optional<MP3Header::XingCounts> &counts, const MP3Frame &frame)
{
    if (!counts || counts->frames < 1 || counts->bytes < 1 || frame.sampleRate <= 0)
        return std::nullopt;
    // A frame counts as 1,152 samples in MPEG-1 and 576 otherwise. For example, 1,000 MPEG-1
    // frames at 44,100 Hz last about 26.12 s, so 418,000 bytes come to 128 kbps.
    const double duration = double(counts->frames) * (frame.isMPEG1 ? 1152.0 : 576.0) / double(frame.sampleRate);
    return roundedKbps(double(counts->bytes), duration);
}

// The bitrate takes no part, because frames of one variable stream differ in it.
bool sameStream(const MP3Frame &a, const MP3Frame &b)
{
    return a.version == b.version && a.sampleRate == b.sampleRate;
}

} // namespace

namespace MP3Header {

namespace {

constexpr qsizetype quickHeadBytes = 4096;

// Whether a scan of the first bytes of the head came out as a scan of the whole head would:
// its first frame was taken because a frame of the same stream follows it (not for lying too
// near the end to tell), and the frame after it, which an Info header's bitrate comes from,
// lies within the bytes as well.
bool decidedWithin(QByteArrayView bytes, const Scan &scanned)
{
    const auto frame = MP3Frame::parse(bytes, scanned.position);
    if (!frame)
        return false;
    // An encoder header ends within 64 bytes of its frame's start, however short the frame.
    const qsizetype next = scanned.position + frame->length;
    // firstFrame accepts a frame unchecked once the next one would start past size - 4, so this
    // asks for the opposite: in 4,096 bytes the next frame must start at 4,092 or earlier. The 64
    // bytes make sure that the short read did not cut off the header's counts.
    return next <= bytes.size() - 4 && scanned.position + 64 <= bytes.size() && MP3Frame::parse(bytes, next).has_value();
}

} // namespace


void Stream::fillBitrate(std::optional<double> duration)
{
    if (isVariableBitrate == true && !bitrate && audioBytes)
        bitrate = averageKbps(*audioBytes, duration);
}

std::optional<int> averageKbps(std::int64_t bytes, std::optional<double> duration)
{
    if (bytes <= 0 || !duration)
        return std::nullopt;
    return roundedKbps(double(bytes), *duration);
}

std::optional<std::uint32_t> uint32(QByteArrayView bytes, qsizetype position)
{
    if (!hasBytes(bytes, position, 4))
        return std::nullopt;
    return (std::uint32_t(byteAt(bytes, position)) << 24) | (std::uint32_t(byteAt(bytes, position + 1)) << 16)
        | (std::uint32_t(byteAt(bytes, position + 2)) << 8) | std::uint32_t(byteAt(bytes, position + 3));
}

std::optional<VbrHeader> vbrHeader(QByteArrayView head, qsizetype position, const MP3Frame &frame)
{
    // The Xing or Info word follows the frame header and the side information, whose length
    // depends on version and channels. In an MPEG-1 stereo frame that is 4 + 32 = 36 bytes in;
    // with a checksum, 38 is tried first and 36 after it.
    const qsizetype sideInfo = frame.isMPEG1 ? (frame.isMono ? 17 : 32) : (frame.isMono ? 9 : 17);
    std::vector<qsizetype> candidates;
    if (frame.hasChecksum)
        candidates.push_back(position + 6 + sideInfo);
    candidates.push_back(position + 4 + sideInfo);
    for (const qsizetype at : candidates) {
        const bool xing = wordAt(head, at, "Xing");
        if (!xing && !wordAt(head, at, "Info"))
            continue;
        VbrHeader header;
        header.kind = xing ? VbrHeader::Kind::xing : VbrHeader::Kind::info;
        // The two lowest flag bits tell that both the frame count and the byte count are present,
        // which puts them at offsets 8 and 12. Without both, the header is still returned, as its
        // kind alone decides whether the bitrate varies.
        if (hasBytes(head, at, 16) && (byteAt(head, at + 7) & 3) == 3)
            header.counts = XingCounts{*uint32(head, at + 8), *uint32(head, at + 12)};
        return header;
    }
    if (hasBytes(head, position, 40) && wordAt(head, position + 36, "VBRI")) {
        VbrHeader header;
        header.kind = VbrHeader::Kind::vbri;
        // VBRI stores the byte count before the frame count, the reverse of Xing, so the two
        // change places below. A header cut off before offset 54 keeps its kind but gets no
        // counts.
        const auto bytes = uint32(head, position + 46);
        const auto frames = uint32(head, position + 50);
        if (bytes && frames)
            header.counts = XingCounts{*frames, *bytes};
        return header;
    }
    return std::nullopt;
}

std::vector<MP3Frame> frameRun(QByteArrayView bytes, qsizetype position)
{
    std::vector<MP3Frame> run;
    // Each frame's length leads to the next, so the run ends at the first gap or change of stream.
    // The loop needs MP3Frame::parse to give none past the end of the bytes.
    while (const auto frame = MP3Frame::parse(bytes, position)) {
        if (!run.empty() && !sameStream(*frame, run.front()))
            break;
        run.push_back(*frame);
        position += frame->length;
    }
    return run;
}

std::optional<qsizetype> firstFrame(QByteArrayView bytes)
{
    const qsizetype count = bytes.size();
    for (qsizetype i = 0; i + 4 <= count; ++i) {
        if (byteAt(bytes, i) != 0xFF)
            continue;
        const auto frame = MP3Frame::parse(bytes, i);
        if (!frame)
            continue;
        const qsizetype next = i + frame->length;
        // Stray bytes can look like a frame header, so a second frame has to confirm the first. A
        // 417-byte frame at 0 in a 1,000-byte view needs a matching frame at 417; in a 400-byte
        // view 417 is past 396, so the frame is taken as it is.
        if (next > count - 4)
            return i;
        if (const auto following = MP3Frame::parse(bytes, next); following && sameStream(*following, *frame))
            return i;
    }
    return std::nullopt;
}

std::optional<Scan> scan(QByteArrayView head, const std::vector<QByteArray> &chunks)
{
    const auto position = firstFrame(head);
    if (!position)
        return std::nullopt;
    const MP3Frame first = *MP3Frame::parse(head, *position);

    Scan result;
    result.position = *position;
    if (const auto header = vbrHeader(head, *position, first)) {
        result.isMarked = true;
        const auto average = averageFromCounts(header->counts, first);
        if (header->kind == VbrHeader::Kind::info) {
            result.isVariableBitrate = false;
            // The frame that carries the Info header may be coded at another bitrate than the
            // audio, so the frame after it is asked first, then the header's counts, then the
            // frame itself.
            if (const auto next = MP3Frame::parse(head, *position + first.length))
                result.bitrate = next->kbps;
            else
                result.bitrate = average ? *average : first.kbps;
        } else {
            result.isVariableBitrate = true;
            result.bitrate = average;
        }
        return result;
    }

    std::vector<MP3Frame> frames = frameRun(head, *position);
    for (const QByteArray &chunk : chunks) {
        const auto start = firstFrame(chunk);
        if (!start)
            continue;
        for (const MP3Frame &frame : frameRun(chunk, *start))
            if (sameStream(frame, first))
                frames.push_back(frame);
    }
    std::set<int> distinct;
    double total = 0;
    for (const MP3Frame &frame : frames) {
        distinct.insert(frame.kbps);
        total += frame.kbps;
    }
    // One bitrate in the frames seen does not prove a constant stream, so isVariableBitrate stays
    // empty instead of becoming false. Otherwise each frame counts once in the average: 128, 128
    // and 320 give 576 / 3 = 192. The list holds at least the first frame, so the division is not
    // by zero.
    if (distinct.size() <= 1) {
        result.bitrate = first.kbps;
    } else {
        result.isVariableBitrate = true;
        result.bitrate = int(std::round(total / double(frames.size())));
    }
    return result;
}

namespace {
std::optional<Stream> readStream(Input &input, bool quickly);
} // namespace

std::optional<Stream> read(Input &input)
{
    return readStream(input, false);
}

std::optional<Stream> readQuickly(Input &input)
{
    return readStream(input, true);
}

namespace {

std::optional<Stream> readStream(Input &input, bool quickly)
{
    // Leading ID3v2 tags, however many: each is skipped by its own stated size.
    std::int64_t offset = 0;
    for (;;) {
        const auto header = input.read(offset, tagHeaderBytes);
        if (!header || header->size() < tagHeaderBytes || !header->startsWith("ID3"))
            break;
        const auto b = [&](int i) { return std::int64_t(std::uint8_t(header->at(i))); };
        // An ID3v2 size holds 7 bits per byte and leaves out the 10-byte header and footer. Size
        // bytes 0, 0, 2, 1 mean 2 × 128 + 1 = 257, so the next look is 267 bytes on, or 277 with a
        // footer.
        const std::int64_t size = (b(6) & 0x7F) << 21 | (b(7) & 0x7F) << 14 | (b(8) & 0x7F) << 7 | (b(9) & 0x7F);
        const std::int64_t footer = (b(5) & 0x10) ? 10 : 0;
        offset += 10 + size + footer;
    }

    // Most streams begin with an encoder header: its frame and the next one tell all, and a
    // few kilobytes hold them. The whole head is read only where they do not.
    std::optional<QByteArray> head = input.read(offset, quickly ? quickHeadBytes : headBytes);
    if (!head)
        return std::nullopt;
    std::optional<Scan> first;
    if (!quickly || head->size() < quickHeadBytes) {
        first = scan(*head); // the whole stream
    } else if (const auto quick = scan(*head); quick && quick->isMarked && decidedWithin(*head, *quick)) {
        first = quick;
    } else {
        head = input.read(offset, headBytes);
        if (!head)
            return std::nullopt;
        first = scan(*head);
    }
    if (!first)
        return std::nullopt;

    Stream stream;
    stream.audioStart = offset + first->position;
    stream.isMarked = first->isMarked;
    stream.isVariableBitrate = first->isVariableBitrate;
    stream.bitrate = first->bitrate;

    // In fewer than 128 bytes the probe's offset would be negative. audioBytes then stays empty,
    // as it does when the probe cannot be read in full.
    if (const auto size = input.size(); size && *size >= 128) {
        if (const auto tail = input.read(*size - 128, trailerProbeBytes); tail && tail->size() == trailerProbeBytes) {
            const std::int64_t bytes = *size - stream.audioStart - (*tail == "TAG" ? 128 : 0);
            if (bytes > 0)
                stream.audioBytes = bytes;
        }
    }

    // Without an encoder header, frames from across the file tell whether the bitrate varies.
    if (!stream.isMarked && stream.audioBytes && *stream.audioBytes > headBytes) {
        std::vector<QByteArray> chunks;
        for (int k = 1; k <= sampleChunkCount; ++k) {
            // Steps through the audio in tenths. The remainder is scaled on its own, so the whole
            // byte count is not multiplied by k, which could overflow: 1,000,003 bytes at k = 9
            // give 900,000 + 27 / 10 = 900,002.
            const std::int64_t at = stream.audioStart + *stream.audioBytes / 10 * k + *stream.audioBytes % 10 * k / 10;
            if (auto chunk = input.read(at, sampleChunkBytes))
                chunks.push_back(std::move(*chunk));
        }
        // The head is scanned again with the chunks, so its frames weigh in the average too. After
        // a quick start it is the full head by now, as the 4 KB scan is kept only for marked
        // streams.
        if (const auto second = scan(*head, chunks)) {
            stream.isVariableBitrate = second->isVariableBitrate;
            stream.bitrate = second->bitrate;
        }
    }
    return stream;
}

} // namespace

std::optional<Stream> read(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (FileName::extension(path).toLower() != u"mp3")
        return std::nullopt;
    FileInput input(path);
    if (!input.isOpen())
        return std::nullopt;
    return read(input);
}

std::optional<bool> isVariableBitrate(const QUrl &url)
{
    const auto stream = read(url);
    return stream ? stream->isVariableBitrate : std::nullopt;
}

FileInput::FileInput(const QString &path)
{
    const QByteArray name = LocalPath::encode(path);
    int fd;
    // A signal can interrupt open before it finishes; that case is retried, while other errors
    // leave the descriptor negative.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    m_fd.reset(fd);
    struct stat st {};
    // A folder or a device opens but is no file to read a stream from.
    if (m_fd.isOpen() && (::fstat(m_fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        m_fd.reset();
}

std::optional<QByteArray> FileInput::read(std::int64_t offset, qsizetype maxBytes)
{
    return readBytesAt(m_fd.get(), offset, maxBytes);
}

std::optional<QByteArray> BlocksInput::read(std::int64_t offset, qsizetype maxBytes)
{
    return m_file.bytes(offset, maxBytes);
}

std::optional<std::int64_t> BlocksInput::size()
{
    return m_file.fileSize();
}

std::optional<std::int64_t> FileInput::size()
{
    struct stat st {};
    if (!m_fd.isOpen() || ::fstat(m_fd.get(), &st) != 0)
        return std::nullopt;
    return std::int64_t(st.st_size);
}

} // namespace MP3Header
} // namespace moravel
