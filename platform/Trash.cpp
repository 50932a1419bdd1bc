#include "platform/Trash.h"

#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel::Trash {

namespace {

[[noreturn]] void fail(int code, const QString &path)
{
    throw SystemError(code, path);
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Makes the folder (and, for the data folder, its parents) private to the user when it is
// missing; an existing one is left as it is.
void makeFolder(const QString &path, bool withParents)
{
    const QByteArray encoded = LocalPath::encode(path);
    if (::mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST)
        return;
    if (errno == ENOENT && withParents && path != parentOf(path)) {
        makeFolder(parentOf(path), true);
        if (::mkdir(encoded.constData(), 0700) == 0 || errno == EEXIST)
            return;
    }
    fail(errno, path);
}

struct Place {
    QString trash;        // holds "files" and "info"
    QString pathInInfo;   // absolute for the home trash, relative to the volume's top otherwise
};

// The highest folder above `path` on the same device: the top of its volume.
QString volumeTop(const QString &path, dev_t device)
{
    QString top = parentOf(path);
    while (top != QLatin1String("/")) {
        const QString up = parentOf(top);
        struct stat st {};
        if (::stat(LocalPath::encode(up).constData(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

bool isPrivateFolder(const QString &path)
{
    struct stat st {};
    return ::lstat(LocalPath::encode(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

QString volumeTrash(const QString &top)
{
    const QString uid = QString::number(::getuid());
    const QString shared = top + (top.endsWith(u'/') ? "" : "/") + ".Trash";
    struct stat st {};
    // The administrator's shared trash counts only as a real, sticky folder (not a link).
    if (::lstat(LocalPath::encode(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString mine = shared + '/' + uid;
        if (::mkdir(LocalPath::encode(mine).constData(), 0700) == 0 || errno == EEXIST)
            if (isPrivateFolder(mine))
                return mine;
    }
    const QString own = shared + '-' + uid;
    makeFolder(own, false);
    if (!isPrivateFolder(own))
        fail(EPERM, own);
    return own;
}

Place placeFor(const QString &absolutePath, dev_t device)
{
    // The data folder may not exist yet in a fresh account: make it rather than fail.
    const QString home = homeTrashPath();
    makeFolder(parentOf(home), true);
    makeFolder(home, false);
    struct stat st {};
    if (::stat(LocalPath::encode(home).constData(), &st) != 0)
        fail(errno, home);
    if (st.st_dev == device)
        return {home, absolutePath};
    const QString top = volumeTop(absolutePath, device);
    const QString relative = top == QLatin1String("/") ? absolutePath.mid(1) : absolutePath.mid(top.size() + 1);
    return {volumeTrash(top), relative};
}

// As a URL path: the unreserved characters and "/" stay, every other byte is %XX.
QByteArray escapedPath(const QString &path)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : LocalPath::encode(path)) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~' || b == '/') {
            out += c;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

QByteArray trashInfo(const QString &pathInInfo)
{
    return "[Trash Info]\nPath=" + escapedPath(pathInInfo) + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1() + '\n';
}

// Claims `info` (made exclusively, so two trashings never share a name) and writes it.
// False when the name is already claimed.
bool writeInfo(const QString &info, const QByteArray &contents)
{
    const QByteArray encoded = LocalPath::encode(info);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        fail(errno, info);
    }
    qsizetype done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(encoded.constData());
            fail(error, info);
        }
        done += n;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(encoded.constData());
        fail(error, info);
    }
    return true;
}

const QString infoSuffix = QStringLiteral(".trashinfo");

// The longest name, in bytes, that the folder holds; 255 where the file system does not say.
qsizetype longestName(const QString &folder)
{
    const long limit = ::pathconf(LocalPath::encode(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : 255;
}

qsizetype byteLength(const QString &name)
{
    return LocalPath::encode(name).size();
}

// The name an item takes in the trash: its own, numbered when taken ("x (2).mp3"), and
// shortened where its record's name ("<name>.trashinfo") would be longer than the file system
// allows. Only the part before the extension and the number is cut, whole characters at a time;
// the record keeps the full original path, so nothing of the name is lost.
QString nameInTrash(const QString &name, int number, bool isFolder, qsizetype limit)
{
    const QString whole = FileSystem::numberedName(name, number, !isFolder);
    if (byteLength(whole) <= limit)
        return whole;
    QString stem = name;
    QString extension;
    if (!isFolder) {
        const qsizetype dot = name.lastIndexOf(u'.');
        // An extension is kept only when it leaves room for a name.
        if (dot > 0 && dot < name.size() - 1 && byteLength(name.mid(dot)) <= limit / 4) {
            stem = name.left(dot);
            extension = name.mid(dot);
        }
    }
    const QString suffix = number > 1 ? QStringLiteral(" (%1)").arg(number) : QString();
    while (!stem.isEmpty() && byteLength(stem + suffix + extension) > limit) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + suffix + extension;
}

} // namespace

QString homeTrashPath()
{
    QString data = LocalPath::decode(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty() || !data.startsWith(u'/'))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data) + QStringLiteral("/Trash");
}

QString moveToTrash(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    struct stat st {};
    if (::lstat(LocalPath::encode(absolute).constData(), &st) != 0)
        fail(errno, path);
    const Place place = placeFor(absolute, st.st_dev);
    const QString files = place.trash + QStringLiteral("/files");
    const QString infos = place.trash + QStringLiteral("/info");
    makeFolder(files, false);
    makeFolder(infos, false);
    FileSystem::removeStaleTemporariesOnce(files);

    const QString name = nameOf(absolute);
    const bool isFolder = S_ISDIR(st.st_mode);
    const QByteArray info = trashInfo(place.pathInInfo);
    const qsizetype limit = std::min(longestName(files), longestName(infos) - byteLength(infoSuffix));
    for (int number = 1;; ++number) {
        const QString candidate = nameInTrash(name, number, isFolder, limit);
        const QString destination = files + '/' + candidate;
        if (FileSystem::isNameTaken(destination))
            continue;
        const QString infoPath = infos + '/' + candidate + infoSuffix;
        if (!writeInfo(infoPath, info))
            continue;
        try {
            FileSystem::moveItem(absolute, destination);
        } catch (const SystemError &error) {
            ::unlink(LocalPath::encode(infoPath).constData());
            if (error.code() == EEXIST)
                continue; // the name was taken meanwhile
            throw;
        }
        return destination;
    }
}

void putBack(const QString &trashedPath, const QString &target)
{
    try {
        FileSystem::moveItem(trashedPath, target);
    } catch (const SystemError &error) {
        if (error.code() != EXDEV)
            throw;
        // Another volume: copy, then remove the trashed item. Whatever fails, the item stays
        // whole in one place at least.
        FileSystem::CopiedItems copy = FileSystem::copyItem(trashedPath, target, {}, true);
        FileSystem::removeCopiedSource(trashedPath, copy);
    }
    // Its record goes too, so that file managers stop listing it; only a real trash record is
    // touched.
    const QString folder = parentOf(trashedPath);
    if (nameOf(folder) != QLatin1String("files"))
        return;
    const QString info = parentOf(folder) + QStringLiteral("/info/") + nameOf(trashedPath) + infoSuffix;
    const QByteArray infoBytes = LocalPath::encode(info);
    const FileDescriptor file(::open(infoBytes.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    char start[12] = {};
    if (file.isOpen() && ::read(file.get(), start, sizeof start) == ssize_t(sizeof start)
        && std::memcmp(start, "[Trash Info]", sizeof start) == 0)
        ::unlink(infoBytes.constData());
}

} // namespace moravel::Trash
