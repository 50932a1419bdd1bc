// Feeds arbitrary bytes to the MP3 stream header reader, as a whole file and as a head with
// sample chunks, and checks what it promises: it reads no more than its share of a file and
// what it reports lies inside the file.
#include "core/tags/MP3Header.h"
#include "fuzz/Promise.h"

#include <cstddef>
#include <cstdint>

using namespace moravel;
using fuzz::require;

namespace {

// The input bytes as a file, repeated `copies` times so that short inputs can also stand for
// files long enough to be sampled across. Counts every read.
class MemoryInput : public MP3Header::Input {
public:
    MemoryInput(QByteArrayView bytes, std::int64_t copies)
        : m_bytes(bytes)
        , m_size(std::int64_t(bytes.size()) * copies)
    {
    }

    std::optional<QByteArray> read(std::int64_t offset, qsizetype maxBytes) override
    {
        require(offset >= 0, "reads at a negative offset");
        require(maxBytes == MP3Header::tagHeaderBytes || maxBytes == MP3Header::headBytes
                    || maxBytes == MP3Header::trailerProbeBytes || maxBytes == MP3Header::sampleChunkBytes,
                "reads only the sizes it names");
        if (maxBytes == MP3Header::tagHeaderBytes)
            ++tagLooks;
        QByteArray out;
        if (offset < m_size) {
            const qsizetype count = qsizetype(std::min<std::int64_t>(maxBytes, m_size - offset));
            out.reserve(count);
            qsizetype at = qsizetype(offset % m_bytes.size());
            while (out.size() < count) {
                const qsizetype span = std::min(count - out.size(), m_bytes.size() - at);
                out.append(m_bytes.sliced(at, span));
                at = 0;
            }
        }
        total += out.size();
        return out;
    }

    std::optional<std::int64_t> size() override { return m_size; }

    // Bytes of the file for checking, not counted as reads.
    QByteArray peek(std::int64_t offset, std::int64_t count) const
    {
        QByteArray out;
        for (std::int64_t i = offset; i < offset + count && i < m_size; ++i)
            out += m_bytes[qsizetype(i % m_bytes.size())];
        return out;
    }

    std::int64_t total = 0;
    std::int64_t tagLooks = 0;

private:
    QByteArrayView m_bytes;
    std::int64_t m_size;
};

void readAsFile(QByteArrayView bytes, std::int64_t copies)
{
    MemoryInput input(bytes, copies);
    const auto stream = MP3Header::read(input);
    const std::int64_t share = input.tagLooks * MP3Header::tagHeaderBytes + MP3Header::headBytes
        + MP3Header::trailerProbeBytes + MP3Header::sampleChunkCount * MP3Header::sampleChunkBytes;
    require(input.total <= share, "reads no more than its share");
    if (!stream)
        return;
    const std::int64_t size = *input.size();
    require(stream->audioStart >= 0 && stream->audioStart < size, "audio starts inside the file");
    require(!stream->audioBytes || (*stream->audioBytes > 0 && stream->audioStart + *stream->audioBytes <= size),
            "audio bytes lie inside the file");
    require(!stream->bitrate || *stream->bitrate >= 1, "a bitrate is positive");
    require(MP3Frame::parse(input.peek(stream->audioStart, 4), 0).has_value(), "a frame starts where the audio does");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.isEmpty())
        return 0;
    readAsFile(bytes, 1);
    readAsFile(bytes, 64);

    // The same bytes as a head and nine sample chunks cut from it.
    std::vector<QByteArray> chunks;
    for (int k = 1; k <= MP3Header::sampleChunkCount; ++k)
        chunks.push_back(bytes.sliced(bytes.size() * k / 10).toByteArray());
    if (const auto scan = MP3Header::scan(bytes, chunks)) {
        require(scan->position >= 0 && scan->position + 4 <= bytes.size(), "the first frame is inside the head");
        require(MP3Frame::parse(bytes, scan->position).has_value(), "the first frame parses");
        require(!scan->bitrate || *scan->bitrate >= 1, "a scanned bitrate is positive");
    }
    return 0;
}
