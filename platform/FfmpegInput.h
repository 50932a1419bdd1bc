#pragma once
// A file as FFmpeg's demuxers read it, with what they may read of it bounded. For platform
// sources only: it brings in FFmpeg's headers.

#include "platform/FileDescriptor.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

namespace moravel {

// One file opened for a demuxer through positioned reads of a descriptor of its own, so that
// whatever the file holds, reading it stays bounded:
//  - every read stops (as an error) once `stop` is requested;
//  - once the container's header is read, a search for packets that reads `packetSearchBytes`
//    without finding a packet ends the stream there. A demuxer otherwise reads any length of
//    junk (a download pre-allocated with zeros) looking for its next packet, and its parser
//    keeps all of it in memory.
// The container may be opened again (from the start) as often as needed. One thread at a time.
class FfmpegInput {
public:
    static constexpr std::int64_t packetSearchBytes = std::int64_t(16) << 20;

    // Opens `path` for reading (without waiting on a FIFO); none, with the reason, when it
    // cannot be opened or is no regular file.
    static std::optional<FfmpegInput> openFile(const QByteArray &path, std::stop_token stop, QString *reason = nullptr);

    FfmpegInput(FfmpegInput &&other) noexcept;
    FfmpegInput &operator=(FfmpegInput &&other) noexcept;
    ~FfmpegInput();

    int descriptor() const { return m_source->fd.get(); }
    std::int64_t size() const { return m_source->size; }
    bool isStopped() const { return m_source->stop.stop_requested(); }

    // Opens the container after the first `skipBytes` bytes, with `demuxer` or, when it is
    // null, the one its bytes and `name`'s extension call for. 0, or FFmpeg's error.
    int openContainer(const QByteArray &name, const AVInputFormat *demuxer, std::int64_t skipBytes);
    // The open container; null before `openContainer` succeeded.
    AVFormatContext *format() const { return m_format; }
    void closeContainer();

    // The next packet of stream `stream` (of any stream when it is −1), or FFmpeg's error:
    // AVERROR_EOF at the end of the stream, also where the search for a packet gave up.
    int readPacket(AVPacket *packet, int stream);
    // The search for the next packet starts afresh from where the container now stands (after
    // a seek).
    void restartSearch() { m_source->searched = 0; }

private:
    struct Source {
        FileDescriptor fd;
        std::int64_t size = 0;
        std::int64_t position = 0;
        std::stop_token stop;
        bool searching = false;    // from the end of the container's header on
        std::int64_t searched = 0; // bytes read since the last packet
        bool exhausted = false;    // the search read `packetSearchBytes` in vain
    };

    FfmpegInput() = default;
    static int read(void *opaque, uint8_t *into, int size);
    static int64_t seek(void *opaque, int64_t offset, int whence);

    // Behind a pointer, so that the address FFmpeg's reads are given stays put when the input
    // moves.
    std::unique_ptr<Source> m_source = std::make_unique<Source>();
    AVIOContext *m_io = nullptr;
    AVFormatContext *m_format = nullptr;
};

} // namespace moravel
