#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>

#include <algorithm>
#include <memory>

namespace moravel {

// The longest text value the program reads from a file's tags, in bytes. A longer one (a 100 MB
// comment) is not read into memory: it counts as absent.
constexpr qint64 tagTextLimit = qint64(1) << 20;

// The bytes that readers of tags are given of a file: the file itself, or, when it begins with
// an ID3v2 tag holding text frames longer than tagTextLimit, the file with those frames left
// out of that tag (the rest of the tag and everything after it unchanged). Only the frame
// headers of such a tag are read to find out; the left-out text is never read. (FFmpeg steps
// over leading ID3v2 tags altogether.)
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
    // Reads up to `length` bytes at `offset` of the view; fewer only at its end. -1 on a read
    // error.
    qint64 read(char *into, qint64 length, qint64 offset) const;

private:
    ReadView(FileDescriptor file, qint64 fileSize, QByteArray head, qint64 skip)
        : m_file(std::move(file)), m_fileSize(fileSize), m_head(std::move(head)), m_skip(skip)
    {
    }

    FileDescriptor m_file;
    qint64 m_fileSize = 0;
    // The view is m_head, then the file from m_skip on.
    QByteArray m_head;
    qint64 m_skip = 0;
};

} // namespace moravel
