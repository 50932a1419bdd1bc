/*
 * Repeats pread until the wanted count is in or the file ends, without moving the descriptor's own
 * position.
 */
#include "platform/ReadAt.h"

#include <cerrno>
#include <unistd.h>

namespace moravel {

qint64 readAt(int fd, char *into, qint64 length, qint64 offset) noexcept
{
    qint64 done = 0;
    while (done < length) {
        // Asks only for the rest: after 60 of 100 bytes, 40 more from offset + 60.
        const ssize_t n = ::pread(fd, into + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::optional<QByteArray> readBytesAt(int fd, qint64 offset, qsizetype count)
{
    if (fd < 0 || offset < 0 || count < 0)
        return std::nullopt;
    QByteArray bytes(count, Qt::Uninitialized);
    const qint64 done = readAt(fd, bytes.data(), count, offset);
    if (done < 0)
        return std::nullopt;
    // Cuts off the uninitialised bytes beyond the file's end.
    bytes.truncate(done);
    return bytes;
}

} // namespace moravel
