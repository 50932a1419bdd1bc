#pragma once

#include <QByteArray>

#include <optional>

namespace moravel {

// Reads up to `length` bytes from `offset` of an open file, over short reads and
// interruptions, so that the same bytes always come back whole: the count read, fewer only
// where the file ends; -1 on a read error, with errno telling which.
qint64 readAt(int fd, char *into, qint64 length, qint64 offset) noexcept;

// The same into new bytes; none on a read error or a negative offset or count.
std::optional<QByteArray> readBytesAt(int fd, qint64 offset, qsizetype count);

} // namespace moravel
