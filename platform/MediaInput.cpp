/*
 * Opens a media file for FFmpeg, directly when its view leaves nothing out, otherwise through
 * callbacks that read from the view. The callbacks share one ViewInput, which holds the view and
 * the read position. That object and the I/O buffer belong to this code, so such a context must go
 * through close.
 */
#include "platform/MediaInput.h"

#include "platform/ReadView.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <memory>

namespace moravel::MediaInput {

namespace {

constexpr int bufferSize = 64 * 1024;

// Where FFmpeg reads through a view: the view and its read position.
struct ViewInput {
    std::unique_ptr<ReadView> view;
    qint64 position = 0;
};

int readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *input = static_cast<ViewInput *>(opaque);
    const qint64 n = input->view->read(reinterpret_cast<char *>(buffer), size, input->position);
    if (n < 0)
        return AVERROR(EIO);
    // FFmpeg expects its own end-of-file code here, not a count of 0.
    if (n == 0)
        return AVERROR_EOF;
    input->position += n;
    return int(n);
}

int64_t seekTo(void *opaque, int64_t offset, int whence)
{
    auto *input = static_cast<ViewInput *>(opaque);
    const qint64 size = input->view->size();
    // FFmpeg may add the force bit to any mode. A size query answers without moving the position.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size;
    case SEEK_SET: break;
    case SEEK_CUR: offset += input->position; break;
    case SEEK_END: offset += size; break;
    default: return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    input->position = offset;
    return offset;
}

void freeInput(AVIOContext **io)
{
    if (!*io)
        return;
    delete static_cast<ViewInput *>((*io)->opaque);
    // Taken from the context, because FFmpeg may have replaced the buffer given at the start;
    // avio_context_free does not free it.
    av_freep(&(*io)->buffer);
    avio_context_free(io);
}

} // namespace

int open(AVFormatContext **format, const QByteArray &path, const AVInputFormat *demuxer)
{
    *format = nullptr;
    std::unique_ptr<ReadView> view = ReadView::open(path);
    if (!view || !view->leavesOut())
        return avformat_open_input(format, path.constData(), demuxer, nullptr);

    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    if (!buffer)
        return AVERROR(ENOMEM);
    // From here on FFmpeg holds a bare pointer, so each failing path below must delete this by
    // hand.
    auto *input = new ViewInput {std::move(view), 0};
    AVIOContext *io = avio_alloc_context(buffer, bufferSize, 0, input, readPacket, nullptr, seekTo);
    if (!io) {
        delete input;
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    AVFormatContext *context = avformat_alloc_context();
    if (!context) {
        freeInput(&io);
        return AVERROR(ENOMEM);
    }
    context->pb = io;
    // Makes avformat_close_input leave pb alone, and lets close recognise a context with its own
    // input.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The path still names the file, for FFmpeg's guess by its extension.
    const int result = avformat_open_input(&context, path.constData(), demuxer, nullptr);
    if (result < 0) {
        // A failed open frees the context but never a stream of the caller's.
        freeInput(&io);
        return result;
    }
    *format = context;
    return result;
}

void close(AVFormatContext **format)
{
    if (!*format)
        return;
    // Must be fetched first, as the next call frees the context and nulls the pointer. The input
    // goes last because closing may still use it.
    AVIOContext *io = ((*format)->flags & AVFMT_FLAG_CUSTOM_IO) ? (*format)->pb : nullptr;
    avformat_close_input(format);
    freeInput(&io);
}

} // namespace moravel::MediaInput
