#pragma once

#include "platform/FileBlocks.h"
#include "platform/FileDescriptor.h"

#include <QByteArray>

#include <algorithm>
#include <memory>

namespace moravel {

// The longest text value the program reads from a file's tags, in bytes. A longer one (a 100 MB
// comment) is not read into memory: it counts as absent.
constexpr qint64 tagTextLimit = qint64(1) << 20;

// The most frames of a leading ID3v2 tag that its readers are given. Each frame parsed costs
// the tag library the better part of a kilobyte; a tag of millions of frames would take
// gigabytes.
constexpr int mostTagFrames = 4096;

// The bytes that readers of tags are given of a file: the file itself, or, when it begins with
// an ID3v2 tag holding text frames longer than tagTextLimit or more than mostTagFrames frames,
// the file with those frames (and the frames after the first mostTagFrames) left out of that
// tag (the rest of the tag and everything after it unchanged). Only the frame headers of such
// a tag are read to find out; the left-out frames are never read. (FFmpeg steps over leading
// ID3v2 tags altogether.)
//
// Read-only; nothing ever writes through a view. One thread at a time.
class ReadView {
public:
    // Opens a regular file for reading without waiting (a FIFO never blocks); null when it
    // cannot be opened or is no regular file.
    static std::unique_ptr<ReadView> open(const QByteArray &path);

    // Whether the view leaves anything of the file out.
    bool leavesOut() const { return m_skip > 0; }
    // Bytes left out of the file.
    qint64 leftOut() const { return m_skip - qint64(m_head.size()); }
    // The view's size, from the file's size when it was opened: a view is read, not watched,
    // so the file system is not asked again before every read.
    qint64 size() const { return std::max<qint64>(0, m_fileSize - m_skip) + m_head.size(); }
    // The file's own size when it was opened, and the file itself, for positioned reads of
    // its bytes as they are (the view's owner keeps it).
    qint64 fileSize() const { return m_fileSize; }
    int descriptor() const { return m_file.get(); }
    // The file's own bytes, through the blocks the view keeps of it.
    const FileBlocks &file() const { return *m_blocks; }
    // Reads up to `length` bytes at `offset` of the view; fewer only at its end. -1 on a read
    // error.
    qint64 read(char *into, qint64 length, qint64 offset) const;

private:
    ReadView(FileDescriptor file, qint64 fileSize)
        : m_file(std::move(file)), m_fileSize(fileSize), m_blocks(std::make_unique<FileBlocks>(m_file.get(), fileSize))
    {
    }

    FileDescriptor m_file;
    qint64 m_fileSize = 0;
    std::unique_ptr<FileBlocks> m_blocks;
    // The view is m_head, then the file from m_skip on.
    QByteArray m_head;
    qint64 m_skip = 0;
};

} // namespace moravel
