#pragma once

#include "platform/FileDescriptor.h"
#include "platform/MP3Frame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

namespace moravel {

// The facts of an MP3 stream read from the head and tail of the file, without decoding.
// Pure functions over a file; nothing is written and nothing is thrown.
namespace MP3Header {

// What one file may cost: a 10-byte look per leading ID3v2 tag, the head, the three bytes
// where an ID3v1 tag would start, and for streams without an encoder header nine samples
// spread over the audio.
inline constexpr qsizetype tagHeaderBytes = 10;
inline constexpr qsizetype headBytes = 65536;
inline constexpr qsizetype trailerProbeBytes = 3;
inline constexpr qsizetype sampleChunkBytes = 16384;
inline constexpr int sampleChunkCount = 9;

struct Stream {
    // true: a Xing or VBRI header, or frames of several bitrates; false: an Info header;
    // none: no header and one bitrate throughout what was seen.
    std::optional<bool> isVariableBitrate;
    std::optional<int> bitrate; // kbps: the average of a variable stream, else the frame bitrate
    std::int64_t audioStart = 0;              // offset of the first frame, after leading ID3v2 tags
    std::optional<std::int64_t> audioBytes;   // to the end of the file, less a trailing ID3v1 tag
    bool isMarked = false;                    // the first frame holds a Xing, Info or VBRI header

    // A variable stream without a bitrate of its own gets the average of its audio bytes over
    // `duration` (seconds).
    void fillBitrate(std::optional<double> duration);

    friend bool operator==(const Stream &, const Stream &) = default;
};

// The reads made of one file. `read` gives up to `maxBytes` bytes from `offset` (fewer only
// at the end of the file, none when the read fails); `size` gives the file's length.
class Input {
public:
    virtual ~Input() = default;
    virtual std::optional<QByteArray> read(std::int64_t offset, qsizetype maxBytes) = 0;
    virtual std::optional<std::int64_t> size() = 0;
};

// A local file, read with positioned reads and no read-ahead: each read fetches exactly
// the bytes asked for. Closed when destroyed.
class FileInput final : public Input {
public:
    explicit FileInput(const QString &path);

    bool isOpen() const { return m_fd.isOpen(); }
    std::optional<QByteArray> read(std::int64_t offset, qsizetype maxBytes) override;
    std::optional<std::int64_t> size() override;

private:
    FileDescriptor m_fd;
};

// A file already open, read with positioned reads; the descriptor stays its owner's.
class DescriptorInput final : public Input {
public:
    DescriptorInput(int fd, std::int64_t size) : m_fd(fd), m_size(size) {}
    std::optional<QByteArray> read(std::int64_t offset, qsizetype maxBytes) override;
    std::optional<std::int64_t> size() override { return m_size; }

private:
    int m_fd;
    std::int64_t m_size;
};

// The stream of a local file whose extension is "mp3" in any case; none when the file is not
// one, cannot be read, or holds no recognisable frame near its start.
std::optional<Stream> read(const QUrl &url);
// The same over any input, whatever its name.
std::optional<Stream> read(Input &input);
// The same, reading first only the head's first 4 KB, which decide a stream that begins with
// an encoder header; the whole head is read after them only for other streams (one read more).
std::optional<Stream> readQuickly(Input &input);

std::optional<bool> isVariableBitrate(const QUrl &url);

// bytes × 8 ÷ duration ÷ 1000, rounded half away from zero; none when bytes or duration are
// not positive (or the duration is missing) or the result is not a positive kbps.
std::optional<int> averageKbps(std::int64_t bytes, std::optional<double> duration);

// The building blocks of `read`.

// An unsigned big-endian 32-bit number at `position`; none when the bytes do not reach.
std::optional<std::uint32_t> uint32(QByteArrayView bytes, qsizetype position);

struct XingCounts {
    std::uint32_t frames = 0;
    std::uint32_t bytes = 0;
    friend bool operator==(const XingCounts &, const XingCounts &) = default;
};

struct VbrHeader {
    enum class Kind { xing, info, vbri };
    Kind kind = Kind::xing;
    std::optional<XingCounts> counts;
    friend bool operator==(const VbrHeader &, const VbrHeader &) = default;
};

// The encoder header inside the frame that starts at `position` of `head`, if any.
std::optional<VbrHeader> vbrHeader(QByteArrayView head, qsizetype position, const MP3Frame &frame);

// The consecutive frames from `position` that share the first one's version and sample rate.
std::vector<MP3Frame> frameRun(QByteArrayView bytes, qsizetype position);

// The first position at which a frame parses and is either followed by a frame of the same
// version and sample rate or too close to the end to tell; none when there is no such place.
std::optional<qsizetype> firstFrame(QByteArrayView bytes);

struct Scan {
    qsizetype position = 0; // of the first frame in the head
    bool isMarked = false;
    std::optional<bool> isVariableBitrate;
    std::optional<int> bitrate;
    friend bool operator==(const Scan &, const Scan &) = default;
};

// Finds the first frame of `head` and works out the stream's bitrate facts from it, its
// encoder header, and (for unmarked streams) the frames of the sample chunks.
std::optional<Scan> scan(QByteArrayView head, const std::vector<QByteArray> &chunks = {});

} // namespace MP3Header
} // namespace moravel
