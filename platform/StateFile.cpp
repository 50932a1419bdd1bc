/*
 * Reads small files whole with a size bound, and replaces them by writing a temporary file in the
 * target's folder and renaming it over the target. The two halves are tied together by a
 * process-wide set of marked paths: read marks what it could not use, and write takes the mark and
 * moves the old item aside just before the rename. The mark goes back if that move fails, so a
 * later write tries again. In write, the new data is complete and flushed before anything under
 * the old name is touched.
 */
#include "platform/StateFile.h"

#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/Leftovers.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel::StateFile {

namespace {

// Guards the set below, which takeMark and putMarkBack may reach from different threads.
std::mutex markedLock;
std::set<QString> marked;

// Makes different spellings of one path share a mark: "/a/./b.json" and "/a/b.json" give the same
// key. Links are not resolved.
QString key(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Tests and clears in one locked step, so of two concurrent writers only one gets the mark.
bool takeMark(const QString &path)
{
    std::lock_guard guard(markedLock);
    return marked.erase(key(path)) > 0;
}

void putMarkBack(const QString &path)
{
    std::lock_guard guard(markedLock);
    marked.insert(key(path));
}

QString asidePath(const QString &path, int number)
{
    const QFileInfo info(path);
    return info.absolutePath() + u'/' + FileSystem::numberedName(info.fileName() + QStringLiteral(".unreadable"), number, true);
}

} // namespace

QString keptAsidePath(const QString &path)
{
    for (int number = 1;; ++number) {
        const QString aside = asidePath(path, number);
        // The search is bounded: number 1001 is returned whether or not it is taken.
        if (!FileSystem::isNameTaken(aside) || number > 1000)
            return aside;
    }
}

QString keepAsideNow(const QString &path)
{
    if (!FileSystem::isNameTaken(path))
        return {};
    for (int number = 1;; ++number) {
        const QString aside = asidePath(path, number);
        // Tries the move itself instead of asking first whether the name is free, so a name taken
        // in between shows up as EEXIST and the next number is tried. Any other error, or EEXIST
        // at number 1001, goes to the caller.
        try {
            FileSystem::moveItem(path, aside);
            return aside;
        } catch (const SystemError &error) {
            if (error.code() != EEXIST || number > 1000)
                throw;
        }
    }
}

namespace {

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    // A write may accept only part of the data; the loop goes on from what was accepted.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the caller, which reports
            // errno.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

Contents read(const QString &path)
{
    const QByteArray name = LocalPath::encode(path);
    const FileDescriptor file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.isOpen()) {
        // Nothing is there to lose in these two cases, so the path is not marked.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        keepBeforeNextWrite(path);
        return {Contents::Status::unreadable, {}};
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > sizeLimit) {
        keepBeforeNextWrite(path);
        return {Contents::Status::unreadable, {}};
    }
    // Read to the end, not to the size seen: the file may have changed meanwhile. One byte past
    // the limit is enough to know that it grew too big.
    QByteArray data;
    // The extra byte lets an unchanged file finish without growing the buffer: 100 bytes go into
    // 101, and the next read returns 0.
    data.resize(qsizetype(st.st_size) + 1);
    qsizetype done = 0;
    for (;;) {
        if (done == data.size()) {
            if (data.size() > sizeLimit) {
                keepBeforeNextWrite(path);
                return {Contents::Status::unreadable, {}};
            }
            // Growth stops at sizeLimit + 1, so a buffer filled to that size proves the file is
            // over the limit.
            data.resize(std::min<qsizetype>(data.size() * 2, sizeLimit + 1));
        }
        const ssize_t n = ::read(file.get(), data.data() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            keepBeforeNextWrite(path);
            return {Contents::Status::unreadable, {}};
        }
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    return {Contents::Status::read, data};
}

void keepBeforeNextWrite(const QString &path)
{
    putMarkBack(path);
}

void write(const QString &path, const QByteArray &data)
{
    QString target = path;
    struct stat st {};
    const QByteArray name = LocalPath::encode(path);
    // lstat looks at the link itself, so a dangling link still counts as something old.
    const bool hasOld = ::lstat(name.constData(), &st) == 0;
    if (hasOld && S_ISLNK(st.st_mode)) {
        // A link to a regular file is written through; a link to anything else is replaced.
        struct stat followed {};
        if (::stat(name.constData(), &followed) == 0 && S_ISREG(followed.st_mode)) {
            std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.constData(), nullptr), &std::free);
            if (real) {
                target = LocalPath::decode(real.get());
                // From here st describes the linked file, so its permissions are the ones carried
                // over.
                st = followed;
            }
        }
    }
    const QString folder = QFileInfo(target).absolutePath();
    const bool keepsMode = hasOld && S_ISREG(st.st_mode);

    FileSystem::removeStaleTemporariesOnce(folder);
    Leftovers::noteFolder(folder);
    const QByteArray temporary = LocalPath::encode(folder + u'/' + FileSystem::temporaryName({}, QStringLiteral("json")));
    // A new file gets the usual permissions (the process's umask applies); a replacement those
    // of the file it replaces.
    FileDescriptor file(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keepsMode ? 0600 : 0666));
    if (!file.isOpen())
        throw SystemError(errno, path);
    // The code is passed by value, so unlink cannot overwrite the errno being reported.
    const auto fail = [&](int code) {
        ::unlink(temporary.constData());
        throw SystemError(code, path);
    };
    if (!writeAll(file.get(), data))
        fail(errno);
    // The temporary was opened as 0600, so others cannot open it while it is filled. fchmod
    // ignores the umask, so an old 0664 comes back as 0664.
    if (keepsMode)
        ::fchmod(file.get(), st.st_mode & 07777);
    if (::fsync(file.get()) != 0)
        fail(errno);
    // Closing can report a delayed write error, so it is checked before the old file is replaced.
    if (file.close() != 0)
        fail(errno);

    // Whatever the program could not use is kept before it is replaced.
    if (takeMark(path)) {
        try {
            keepAsideNow(path);
        } catch (const SystemError &error) {
            putMarkBack(path);
            fail(error.code());
        }
        // What was under the name, a link included, has been moved away, so the new file goes
        // under the name itself and not to the link's former target.
        target = path;
    }
    if (::rename(temporary.constData(), LocalPath::encode(target).constData()) != 0)
        fail(errno);
}

} // namespace moravel::StateFile
