/*
 * Feeds one regular file to FFmpeg's demuxers through custom I/O callbacks. `openFile` fills the
 * heap-held `Source`, and `openContainer` hands its address to an AVIOContext, whose `read` and
 * `seek` then work on the shared position and search counters. Opening leaves the search limit off
 * until the header is parsed; afterwards `read` spends the budget and `readPacket` renews it.
 * `openContainer` must have succeeded before `readPacket` is called.
 */
#include "platform/FfmpegInput.h"

#include "platform/ReadAt.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace moravel {

namespace {
constexpr int ioBufferBytes = 64 * 1024;
} // namespace

std::optional<FfmpegInput> FfmpegInput::openFile(const QByteArray &path, std::stop_token stop, QString *reason)
{
    int opened;
    // O_NONBLOCK makes opening a FIFO return at once, so that the S_ISREG check below can turn it
    // down.
    do
        opened = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (opened < 0 && errno == EINTR);
    FileDescriptor fd(opened);
    struct stat st {};
    if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        if (reason)
            *reason = QStringLiteral("not a file");
        return std::nullopt;
    }
    FfmpegInput input;
    input.m_source->fd = std::move(fd);
    input.m_source->size = std::int64_t(st.st_size);
    input.m_source->stop = std::move(stop);
    return input;
}

FfmpegInput::FfmpegInput(FfmpegInput &&other) noexcept
    : m_source(std::move(other.m_source))
    , m_io(std::exchange(other.m_io, nullptr))
    , m_format(std::exchange(other.m_format, nullptr))
{
    // The accessors dereference `m_source` without a check, so the moved-from input gets an empty
    // one.
    other.m_source = std::make_unique<Source>();
}

FfmpegInput &FfmpegInput::operator=(FfmpegInput &&other) noexcept
{
    if (this != &other) {
        // Comes before `m_source` is replaced, because the open AVIOContext still points into the
        // old `Source`.
        closeContainer();
        m_source = std::exchange(other.m_source, std::make_unique<Source>());
        m_io = std::exchange(other.m_io, nullptr);
        m_format = std::exchange(other.m_format, nullptr);
    }
    return *this;
}

FfmpegInput::~FfmpegInput()
{
    closeContainer();
}

void FfmpegInput::closeContainer()
{
    avformat_close_input(&m_format);
    // With a caller-supplied `pb`, avformat_close_input leaves the AVIOContext alone. FFmpeg may
    // have swapped the buffer for another, so the one freed is whatever the context holds now.
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

int FfmpegInput::openContainer(const QByteArray &name, const AVInputFormat *demuxer, std::int64_t skipBytes)
{
    closeContainer();
    Source &s = *m_source;
    s.position = 0;
    s.searching = false;
    s.searched = 0;
    s.exhausted = false;
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferBytes));
    if (!buffer)
        return AVERROR(ENOMEM);
    m_io = avio_alloc_context(buffer, ioBufferBytes, 0, &s, &FfmpegInput::read, nullptr, &FfmpegInput::seek);
    if (!m_io) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    m_format = avformat_alloc_context();
    if (!m_format)
        return AVERROR(ENOMEM);
    m_format->pb = m_io;
    AVDictionary *options = nullptr;
    if (skipBytes > 0)
        av_dict_set_int(&options, "skip_initial_bytes", skipBytes, 0);
    // The name only helps to tell the container; the bytes come through the source.
    const int rc = avformat_open_input(&m_format, name.constData(), demuxer, &options);
    av_dict_free(&options);
    // avformat_open_input has already freed the context and nulled `m_format`; `m_io` stays until
    // the next `closeContainer`.
    if (rc < 0)
        return rc;
    // The header may be as large as it is (a picture in it); the packets are searched for.
    s.searching = true;
    s.searched = 0;
    return 0;
}

int FfmpegInput::readPacket(AVPacket *packet, int stream)
{
    for (;;) {
        const int rc = av_read_frame(m_format, packet);
        if (rc < 0) {
            if (m_source->stop.stop_requested())
                return AVERROR_EXIT;
            // A demuxer may report the cut-off search as some other error; the flag turns it back
            // into an end of stream.
            return m_source->exhausted ? AVERROR_EOF : rc;
        }
        if (stream < 0 || packet->stream_index == stream) {
            // Only a wanted packet renews the budget: bytes spent on other streams' packets keep
            // counting.
            m_source->searched = 0;
            return 0;
        }
        av_packet_unref(packet);
    }
}

int FfmpegInput::read(void *opaque, uint8_t *into, int size)
{
    auto &s = *static_cast<Source *>(opaque);
    if (s.stop.stop_requested())
        return AVERROR_EXIT;
    // Tested before the read, so the total may overshoot by less than one read: with full 64 KiB
    // reads, 256 pass and the next is refused.
    if (s.searching && s.searched >= packetSearchBytes) {
        s.exhausted = true;
        return AVERROR_EOF;
    }
    const qint64 n = readAt(s.fd.get(), reinterpret_cast<char *>(into), size, s.position);
    if (n < 0)
        return AVERROR(EIO);
    if (n == 0)
        return AVERROR_EOF;
    s.position += n;
    if (s.searching)
        s.searched += n;
    return int(n);
}

int64_t FfmpegInput::seek(void *opaque, int64_t offset, int whence)
{
    auto &s = *static_cast<Source *>(opaque);
    // AVSEEK_FORCE is a flag added to `whence`, so it is masked off before comparing.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return s.size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += s.position;
        break;
    case SEEK_END:
        // In a 1000-byte file, an offset of -128 from the end gives position 872.
        offset += s.size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    s.position = offset;
    return offset;
}

} // namespace moravel
