/*
 * Asks statx once for a path's type, size, identity and times and packs the answer into a
 * FileStatus. Both path overloads end in the lookup relative to a folder descriptor, where a
 * failed call gives none.
 */
#include "platform/FileStatus.h"

#include "platform/LocalPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace moravel {

namespace {
QDateTime toDateTime(const struct statx_timestamp &t)
{
    // Cut to whole milliseconds. The nanoseconds count forward even before 1970: -1 s and
    // 750'000'000 ns give -250.
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000, Qt::UTC);
}
} // namespace

std::optional<FileStatus> FileStatus::of(const QByteArray &path, bool followLinks)
{
    return at(AT_FDCWD, path.constData(), followLinks);
}

std::optional<FileStatus> FileStatus::at(int folderFd, const char *name, bool followLinks)
{
    struct statx stx {};
    const int flags = AT_STATX_SYNC_AS_STAT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (statx(folderFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0)
        return std::nullopt;
    FileStatus status;
    switch (stx.stx_mode & S_IFMT) {
    case S_IFREG: status.type = Type::regular; break;
    case S_IFDIR: status.type = Type::directory; break;
    // Seen only when links are not followed; otherwise the target's type is reported, and a
    // dangling link gives none.
    case S_IFLNK: status.type = Type::symlink; break;
    default: status.type = Type::other; break;
    }
    status.size = qint64(stx.stx_size);
    status.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    status.inode = ino_t(stx.stx_ino);
    status.modified = toDateTime(stx.stx_mtime);
    // The call succeeds even where no birth time is kept; without this test the zeroed field would
    // pass for 1970.
    if (stx.stx_mask & STATX_BTIME)
        status.born = toDateTime(stx.stx_btime);
    return status;
}

std::optional<FileStatus> FileStatus::of(const QString &path, bool followLinks)
{
    return of(LocalPath::encode(path), followLinks);
}

} // namespace moravel
