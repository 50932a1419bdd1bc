/*
 * Turns a path into a flat byte record and such a record back into a path. make writes the fields
 * at fixed offsets and decode reads them at the same ones, so the two must change together.
 * resolve has decode reject malformed bytes, then tries the stored path, a scan of its parent
 * folder and the stored path again under a looser test, stopping at the first hit. No state is
 * kept between calls.
 */
#include "platform/Bookmarks.h"

#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QtEndian>

#include <cerrno>
#include <cstring>

namespace moravel::Bookmarks {

namespace {

// "MVBK", a version byte, a kind byte, the device and inode numbers as big-endian 64-bit
// integers, then the path in the file system's own encoding.
constexpr char magic[4] = {'M', 'V', 'B', 'K'};
// decode accepts only this value, so after a change to it bookmarks already stored resolve to
// nothing.
constexpr char version = 1;
constexpr char kindFile = 'f';
constexpr char kindFolder = 'd';
constexpr qsizetype headerSize = 4 + 1 + 1 + 8 + 8;

struct Decoded {
    QByteArray path;
    bool isFolder = false;
    quint64 device = 0;
    quint64 inode = 0;
};

std::optional<Decoded> decode(const QByteArray &bytes)
{
    // A record of exactly 22 bytes has no path and is refused. The size test comes first, so the
    // reads after it stay within the bytes.
    if (bytes.size() <= headerSize || std::memcmp(bytes.constData(), magic, 4) != 0 || bytes.at(4) != version)
        return std::nullopt;
    const char kind = bytes.at(5);
    if (kind != kindFile && kind != kindFolder)
        return std::nullopt;
    Decoded d;
    d.isFolder = kind == kindFolder;
    d.device = qFromBigEndian<quint64>(bytes.constData() + 6);
    d.inode = qFromBigEndian<quint64>(bytes.constData() + 14);
    d.path = bytes.mid(headerSize);
    // A NUL would cut the path short in a system call, and another item would be looked up.
    if (!d.path.startsWith('/') || d.path.contains('\0'))
        return std::nullopt;
    return d;
}

bool matches(const FileStatus &status, const Decoded &d, bool sameItem)
{
    if (status.isDirectory() != d.isFolder)
        return false;
    // Without sameItem, agreeing in kind is enough.
    return !sameItem || (quint64(status.device) == d.device && quint64(status.inode) == d.inode);
}

// The name under which the item lives in `folder` now, if it is still there.
std::optional<QByteArray> findInFolder(const QByteArray &folder, const Decoded &d)
{
    using Type = FolderListing::Entry::Type;
    std::optional<QByteArray> found;
    FolderListing::forEach(folder, [&](const FolderListing &listing, const FolderListing::Entry &e) {
        // The entry's inode number spares a status call for every other name; links are
        // followed, as the bookmark was made through them.
        if (e.type != Type::symlink && e.type != Type::unknown && quint64(e.inode) != d.inode)
            return true;
        const auto status = listing.status(e, true);
        if (status && matches(*status, d, true))
            found = QByteArray(e.name, qsizetype(e.length));
        // False ends the walk at the first match.
        return !found;
    });
    return found;
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // "/music/a" gives "/music"; "/a", with its slash at 0, gives "/".
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

QByteArray make(const QString &path)
{
    if (!QDir::isAbsolutePath(path))
        throw SystemError(EINVAL, path);
    // Cleaning drops a trailing slash, which would make parentOf return the item itself.
    const QByteArray fsPath = LocalPath::encode(QDir::cleanPath(path));
    const auto status = FileStatus::of(fsPath);
    if (!status)
        throw SystemError(errno ? errno : ENOENT, path);
    QByteArray bytes(headerSize, '\0');
    std::memcpy(bytes.data(), magic, 4);
    bytes[4] = version;
    bytes[5] = status->isDirectory() ? kindFolder : kindFile;
    qToBigEndian<quint64>(quint64(status->device), bytes.data() + 6);
    qToBigEndian<quint64>(quint64(status->inode), bytes.data() + 14);
    bytes += fsPath;
    return bytes;
}

std::optional<Resolved> resolve(const QByteArray &bookmark)
{
    const auto d = decode(bookmark);
    if (!d)
        return std::nullopt;
    const auto atPath = FileStatus::of(d->path);
    if (atPath && matches(*atPath, *d, true))
        return Resolved{LocalPath::decode(d->path), false};
    if (d->path != "/") {
        const QByteArray parent = parentOf(d->path);
        // The scan precedes the looser test: if a was renamed b and a new a was made, b wins.
        if (const auto name = findInFolder(parent, *d))
            return Resolved{LocalPath::decode(parent == "/" ? "/" + *name : parent + '/' + *name), true};
    }
    if (atPath && matches(*atPath, *d, false))
        return Resolved{LocalPath::decode(d->path), true};
    return std::nullopt;
}

} // namespace moravel::Bookmarks
