#pragma once
// Opening containers for FFmpeg. For platform sources only: it brings in FFmpeg's headers.
extern "C" {
#include <libavformat/avformat.h>
}

#include <QByteArray>

namespace moravel::MediaInput {

// avformat_open_input for the file at `path`, except that a file whose leading tag holds text
// longer than tagTextLimit is given to FFmpeg through its ReadView, so that FFmpeg never reads
// that text either. Returns FFmpeg's result; on failure `*format` is null and nothing is left
// open. A context opened here is closed with close().
int open(AVFormatContext **format, const QByteArray &path, const AVInputFormat *demuxer);
// Closes a context open() opened (or any avformat_open_input one) and sets it to null.
void close(AVFormatContext **format);

} // namespace moravel::MediaInput
