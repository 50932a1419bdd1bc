#include "platform/FileSystem.h"

#include "platform/FileDescriptor.h"
#include "platform/FolderListing.h"
#include "platform/Leftovers.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"

#include <QUuid>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel::FileSystem {

namespace {

[[noreturn]] void fail(int code, const QByteArray &path)
{
    throw SystemError(code, LocalPath::decode(path));
}

QByteArray parentOf(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

QByteArray childOf(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The names in a folder, read in one go so that no folder stays open while its tree is worked on.
std::vector<QByteArray> namesIn(const QByteArray &folder, bool missingIsEmpty)
{
    int error = 0;
    std::vector<QByteArray> names = FolderListing::names(folder, error);
    if (error == ENOENT && missingIsEmpty && names.empty())
        return {};
    if (error != 0)
        fail(error, folder);
    return names;
}

bool isFlagUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

std::atomic<bool> claimingRenamesOnly {false};

// renameat2 with RENAME_NOREPLACE, claiming the name first where the file system lacks the flag.
void renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (claimingRenamesOnly) {
        moveItemClaimingFirst(LocalPath::decode(from), LocalPath::decode(to));
        return;
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return;
    const int error = errno;
    // EINVAL is also the answer for a folder moved below itself; the fallback then fails the
    // same way without having changed anything.
    if (isFlagUnsupported(error)) {
        moveItemClaimingFirst(LocalPath::decode(from), LocalPath::decode(to));
        return;
    }
    fail(error, error == EEXIST ? to : from);
}

// Both names in one folder lead to the same entry: a file system that ignores letter case.
bool isSameEntryUnderOtherCase(const QByteArray &from, const QByteArray &to)
{
    if (from == to || parentOf(from) != parentOf(to))
        return false;
    struct stat a {}, b {};
    return ::lstat(from.constData(), &a) == 0 && ::lstat(to.constData(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

std::atomic<unsigned> temporaryNameCounter {0};

// A change of letter case where the file system sees both names as one: step aside to a
// temporary name and come back under the new one. Where the two names are really two entries
// (hard links), the second step fails and the item goes back to where it was.
void renameThroughTemporaryName(const QByteArray &from, const QByteArray &to)
{
    const QByteArray folder = parentOf(to);
    QByteArray temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = childOf(folder, ".moravel-rename-" + QByteArray::number(::getpid()) + '-'
                                        + QByteArray::number(temporaryNameCounter++));
        try {
            renameWithoutReplacing(from, temporary);
            break;
        } catch (const SystemError &error) {
            if (error.code() != EEXIST || attempt > 100)
                throw;
        }
    }
    try {
        renameWithoutReplacing(temporary, to);
    } catch (...) {
        try {
            renameWithoutReplacing(temporary, from);
        } catch (...) {
        }
        throw;
    }
}

} // namespace

bool exists(const QString &path)
{
    struct stat st {};
    return ::stat(LocalPath::encode(path).constData(), &st) == 0;
}

bool isNameTaken(const QString &path)
{
    struct stat st {};
    return ::lstat(LocalPath::encode(path).constData(), &st) == 0;
}

QString resolvedPath(const QString &path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(LocalPath::encode(path).constData(), nullptr),
                                                           &std::free);
    return real ? LocalPath::decode(real.get()) : QString();
}

QString workingFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> here(::getcwd(nullptr, 0), &std::free);
    return here ? LocalPath::decode(here.get()) : QString();
}

QString numberedName(const QString &name, int number, bool splitsExtension)
{
    if (number <= 1)
        return name;
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    if (splitsExtension) {
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot > 0 && dot < name.size() - 1)
            return name.left(dot) + suffix + name.mid(dot);
    }
    return name + suffix;
}

void moveItem(const QString &from, const QString &to)
{
    const QByteArray source = LocalPath::encode(from);
    const QByteArray target = LocalPath::encode(to);
    try {
        renameWithoutReplacing(source, target);
    } catch (const SystemError &error) {
        if (error.code() != EEXIST || !isSameEntryUnderOtherCase(source, target))
            throw;
        renameThroughTemporaryName(source, target);
    }
}

void moveItemClaimingFirst(const QString &from, const QString &to)
{
    const QByteArray source = LocalPath::encode(from);
    const QByteArray target = LocalPath::encode(to);
    struct stat st {};
    if (::lstat(source.constData(), &st) != 0)
        fail(errno, source);
    const bool isFolder = S_ISDIR(st.st_mode);
    if (!isFolder && !claimingRenamesOnly) {
        // A hard link claims the name and moves in one step; link() never replaces.
        if (::link(source.constData(), target.constData()) == 0) {
            if (::unlink(source.constData()) != 0) {
                const int error = errno;
                ::unlink(target.constData());
                fail(error, source);
            }
            return;
        }
        const int error = errno;
        if (error != EPERM && error != EOPNOTSUPP && error != EMLINK && error != ENOSYS)
            fail(error, error == EEXIST ? target : source);
    }
    // The placeholder shows under the final name until the rename takes it over: written down
    // first, so that whatever run comes next takes it away when this one is killed meanwhile.
    const Leftovers::Claim claim(to, from);
    if (!isFolder) {
        FileDescriptor placeholder(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (placeholder.get() < 0)
            fail(errno, target);
    } else if (::mkdir(target.constData(), 0700) != 0) {
        fail(errno, target);
    }
    // The name is ours now: the rename replaces only the empty placeholder made above.
    if (::rename(source.constData(), target.constData()) != 0) {
        const int error = errno;
        if (isFolder)
            ::rmdir(target.constData());
        else
            ::unlink(target.constData());
        fail(error, source);
    }
}

// ---- the program's own temporary items

namespace {

std::atomic<bool> unnamedFilesAllowed {true};

// When the program's code was loaded, before main: later than the process's fork by the time
// the loader took (libraries included), not later than anything the program makes. It is read
// from the clock that gives files their times, which runs a tick behind the precise one, so
// that a file made at once still does not look older. (The start time the kernel keeps counts
// in ticks of 10 ms, too coarse to tell a temporary of a run killed a moment ago from one of
// this run.) A process forked from this one starts again at its fork: what its parent wrote
// until then came before it.
timespec loadTime {};

void takeLoadTime()
{
    ::clock_gettime(CLOCK_REALTIME_COARSE, &loadTime);
}

[[maybe_unused]] const bool loadTimeTaken = [] {
    takeLoadTime();
    ::pthread_atfork(nullptr, nullptr, takeLoadTime);
    return true;
}();

bool isUuidText(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

bool isBefore(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes a temporary tree of our own. Its folders may have been given their source's
// permissions already, so each is made writable before it is emptied.
void removeOwnTree(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlink(path.constData());
        return;
    }
    ::chmod(path.constData(), 0700);
    std::vector<QByteArray> names;
    try {
        names = namesIn(path, true);
    } catch (const SystemError &) {
        return;
    }
    for (const QByteArray &name : names)
        removeOwnTree(childOf(path, name));
    ::rmdir(path.constData());
}

// A fresh hidden name in `folder` for a temporary item; the folder is written down for the
// next start, should this run be killed before the item is gone.
QByteArray temporaryPathIn(const QByteArray &folder, const QString &kind)
{
    Leftovers::noteFolder(LocalPath::decode(folder));
    return childOf(folder, LocalPath::encode(temporaryName(kind)));
}

} // namespace

QString temporaryName(const QString &kind, const QString &extension)
{
    QString name = QStringLiteral(".moravel-");
    if (!kind.isEmpty())
        name += kind + u'-';
    name += QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!extension.isNull())
        name += u'.' + extension;
    return name;
}

bool isTemporaryName(const QString &name)
{
    static const QString prefix = QStringLiteral(".moravel-");
    if (!name.startsWith(prefix))
        return false;
    QStringView rest = QStringView(name).mid(prefix.size());
    for (const QLatin1String kind : {QLatin1String("convert-"), QLatin1String("copy-")}) {
        if (rest.startsWith(kind)) {
            rest = rest.mid(kind.size());
            break;
        }
    }
    return isUuidText(rest.left(36)) && (rest.size() == 36 || rest[36] == u'.');
}

void removeStaleTemporaries(const QString &folder, const timespec &before)
{
    const QByteArray path = LocalPath::encode(folder);
    std::vector<QByteArray> names;
    try {
        names = namesIn(path, true);
    } catch (const SystemError &) {
        return;
    }
    for (const QByteArray &name : names) {
        if (!isTemporaryName(LocalPath::decode(name)))
            continue;
        const QByteArray item = childOf(path, name);
        struct stat st {};
        // The change time, which nobody can set: a copy's modification time is its source's.
        if (::lstat(item.constData(), &st) == 0 && isBefore(st.st_ctim, before))
            removeOwnTree(item);
    }
}

void removeStaleTemporariesOnce(const QString &folder)
{
    static std::mutex lock;
    static std::set<QByteArray> seen;
    const QByteArray key = LocalPath::encode(folder);
    {
        std::lock_guard guard(lock);
        if (!seen.insert(key).second)
            return;
    }
    // Placeholders first: whether one is ours is told by the temporary it was made for.
    Leftovers::clearEarlierPlaceholdersIn(folder);
    removeStaleTemporaries(folder, processStartTime());
}

timespec processStartTime()
{
    return loadTime;
}

void setUnnamedTemporaryFilesAllowed(bool allowed)
{
    unnamedFilesAllowed = allowed;
}

bool unnamedTemporaryFilesAllowed()
{
    return unnamedFilesAllowed;
}

void setRenamesClaimNamesFirst(bool claiming)
{
    claimingRenamesOnly = claiming;
}

// ---- copying

CopiedItems::CopiedItems(CopiedItems &&other) noexcept : m_items(std::move(other.m_items))
{
    other.m_items.clear();
}

CopiedItems &CopiedItems::operator=(CopiedItems &&other) noexcept
{
    m_items = std::move(other.m_items);
    other.m_items.clear();
    return *this;
}

void CopiedItems::remove() noexcept
{
    // The copy gave its folders their source's permissions; they are ours, so make them
    // writable again before emptying them.
    for (const Item &item : m_items)
        if (item.isFolder)
            ::chmod(item.path.constData(), 0700);
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if (it->isFolder)
            ::rmdir(it->path.constData());
        else
            ::unlink(it->path.constData());
    }
    m_items.clear();
}

void copyContents(int in, int out, const QByteArray &from, const QByteArray &to, qint64 expected,
                  const std::function<void(qint64 bytes)> &progress)
{
    enum class Way { range, sendfile, readWrite };
    Way way = Way::range;
    constexpr size_t piece = 4 << 20;
    std::vector<char> buffer;
    qint64 done = 0;
    for (;;) {
        ssize_t n = 0;
        if (way == Way::range) {
            n = ::copy_file_range(in, nullptr, out, nullptr, piece, 0);
            // Not every pair of file systems can copy in the kernel; some old kernels also
            // answer 0 for a file with content. Both only before the first byte.
            if (done == 0 && ((n < 0 && (errno == EXDEV || isFlagUnsupported(errno))) || (n == 0 && expected > 0))) {
                way = Way::sendfile;
                continue;
            }
        } else if (way == Way::sendfile) {
            n = ::sendfile(out, in, nullptr, piece);
            if (done == 0 && n < 0 && isFlagUnsupported(errno)) {
                way = Way::readWrite;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(1 << 20);
            n = ::read(in, buffer.data(), buffer.size());
            if (n < 0 && errno != EINTR)
                fail(errno, from);
            for (ssize_t written = 0; written < n;) {
                const ssize_t w = ::write(out, buffer.data() + written, size_t(n - written));
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    fail(errno, to);
                }
                written += w;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, to);
        }
        if (n == 0)
            break;
        done += n;
        if (progress)
            progress(n);
    }
}

struct Copier {
    Copier(const CopyObserver &observer, bool durable) : observer(observer), durable(durable) {}

    const CopyObserver &observer;
    bool durable;
    qint64 copied = 0;
    CopiedItems made;
    struct FolderTimes {
        QByteArray path;
        mode_t mode;
        timespec times[2];
    };
    std::vector<FolderTimes> folders;
    bool hasRoot = false;
    dev_t rootDevice = 0;
    ino_t rootInode = 0;
    bool insideHiddenFolder = false;

    void note(const QByteArray &path, bool isFolder) { made.m_items.push_back({path, isFolder}); }

    void copy(const QByteArray &from, const QByteArray &to)
    {
        struct stat st {};
        if (::lstat(from.constData(), &st) != 0)
            fail(errno, from);
        switch (st.st_mode & S_IFMT) {
        case S_IFDIR:
            copyFolder(from, to, st);
            break;
        case S_IFREG:
            copyFile(from, to);
            break;
        case S_IFLNK:
            copyLink(from, to, st);
            break;
        case S_IFIFO:
            if (::mkfifo(to.constData(), st.st_mode & 07777) != 0)
                fail(errno, to);
            note(to, false);
            break;
        default:
            // A socket or a device node has no content to carry; refuse rather than drop it.
            fail(EOPNOTSUPP, from);
        }
    }

    void copyFolder(const QByteArray &from, const QByteArray &to, const struct stat &st)
    {
        // Made exclusively: an existing folder is never merged into. Writable by us until the
        // copy is done; its own permissions come last.
        if (::mkdir(to.constData(), 0700) != 0)
            fail(errno, to);
        note(to, true);
        if (!hasRoot) {
            struct stat root {};
            if (::lstat(to.constData(), &root) == 0) {
                hasRoot = true;
                rootDevice = root.st_dev;
                rootInode = root.st_ino;
            }
        }
        folders.push_back({to, mode_t(st.st_mode & 07777), {st.st_atim, st.st_mtim}});
        for (const QByteArray &name : namesIn(from, false)) {
            const QByteArray child = childOf(from, name);
            struct stat cs {};
            // Never walk into the copy itself when it is being made inside its own source.
            if (hasRoot && ::lstat(child.constData(), &cs) == 0 && cs.st_dev == rootDevice && cs.st_ino == rootInode)
                continue;
            copy(child, childOf(to, name));
        }
    }

    void copyLink(const QByteArray &from, const QByteArray &to, const struct stat &st)
    {
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(from.constData(), target.data(), size_t(target.size()));
            if (n < 0)
                fail(errno, from);
            if (n < target.size()) {
                target.truncate(n);
                break;
            }
            target.resize(target.size() * 2);
        }
        if (::symlink(target.constData(), to.constData()) != 0)
            fail(errno, to);
        note(to, false);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW);
    }

    void copyFile(const QByteArray &from, const QByteArray &to)
    {
        FileDescriptor in(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (in.get() < 0)
            fail(errno, from);
        struct stat st {};
        if (::fstat(in.get(), &st) != 0)
            fail(errno, from);
        struct stat existing {};
        if (::lstat(to.constData(), &existing) == 0)
            fail(EEXIST, to);

        // Inside a folder that is still being built under a hidden name, a file may take its
        // name at once. Anywhere else it is written unnamed and given its name only when whole,
        // so that no half file ever shows, not even after a crash; file systems without unnamed
        // files get a hidden temporary name that takes the real one when whole.
        FileDescriptor out;
        bool unnamed = false;
        QByteArray temporary;
        if (!insideHiddenFolder && unnamedTemporaryFilesAllowed()) {
            out.reset(::open(parentOf(to).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            unnamed = out.get() >= 0;
            if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                fail(errno, to);
        }
        if (!unnamed) {
            const QByteArray folder = parentOf(to);
            for (int attempt = 0;; ++attempt) {
                const QByteArray name = insideHiddenFolder ? to : temporaryPathIn(folder, QStringLiteral("copy"));
                out.reset(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
                if (out.get() >= 0) {
                    if (!insideHiddenFolder)
                        temporary = name;
                    break;
                }
                if (errno != EEXIST || insideHiddenFolder || attempt > 100)
                    fail(errno, to);
            }
            note(temporary.isEmpty() ? to : temporary, false);
        }

        copyData(in.get(), out.get(), from, to, st.st_size);
        ::fchmod(out.get(), st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
        if (durable && ::fsync(out.get()) != 0)
            fail(errno, to);
        if (unnamed) {
            char self[64];
            std::snprintf(self, sizeof self, "/proc/self/fd/%d", out.get());
            if (::linkat(AT_FDCWD, self, AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) != 0) {
                const int error = errno;
                // Without /proc, only a privileged process can name an open file.
                if (error != ENOENT || ::linkat(out.get(), "", AT_FDCWD, to.constData(), AT_EMPTY_PATH) != 0)
                    fail(error, to);
            }
            note(to, false);
        }
        if (out.close() != 0)
            fail(errno, to);
        if (!temporary.isEmpty()) {
            renameWithoutReplacing(temporary, to);
            made.m_items.back().path = to;
        }
    }

    void copyData(int in, int out, const QByteArray &from, const QByteArray &to, off_t expected)
    {
        copyContents(in, out, from, to, expected, [this](qint64 n) {
            copied += n;
            if (observer)
                observer(copied);
        });
    }

    static void syncFolder(const QByteArray &path)
    {
        FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0 && ::fsync(folder.get()) != 0 && errno != EINVAL)
            fail(errno, path);
    }

    // Gives the folders their own permissions and times, and flushes them when durable.
    void finishFolders()
    {
        // Deepest first, so that setting a folder's times is not undone by work inside it.
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            ::chmod(it->path.constData(), it->mode);
            ::utimensat(AT_FDCWD, it->path.constData(), it->times, 0);
        }
        if (durable)
            for (const FolderTimes &folder : folders)
                syncFolder(folder.path);
    }

    // Builds a folder's copy under a hidden name beside `to` and gives it its name once whole.
    void copyFolderWhole(const QByteArray &from, const QByteArray &to)
    {
        struct stat existing {};
        if (::lstat(to.constData(), &existing) == 0)
            fail(EEXIST, to);
        insideHiddenFolder = true;
        QByteArray temporary;
        for (int attempt = 0;; ++attempt) {
            temporary = temporaryPathIn(parentOf(to), QStringLiteral("copy"));
            try {
                copy(from, temporary);
                break;
            } catch (const SystemError &error) {
                // Only a name that somebody else took at that very moment is tried again.
                if (error.code() != EEXIST || !made.m_items.empty() || attempt > 100)
                    throw;
            }
        }
        finishFolders();
        // The folder's own times survive the rename; its permissions may forbid nothing here.
        renameWithoutReplacing(temporary, to);
        for (CopiedItems::Item &item : made.m_items)
            item.path = to + item.path.mid(temporary.size());
    }
};

CopiedItems copyItem(const QString &from, const QString &to, const CopyObserver &observer, bool durable)
{
    const QByteArray source = LocalPath::encode(from);
    const QByteArray target = LocalPath::encode(to);
    removeStaleTemporariesOnce(LocalPath::decode(parentOf(target)));
    Copier copier(observer, durable);
    try {
        struct stat st {};
        if (::lstat(source.constData(), &st) != 0)
            fail(errno, source);
        if (S_ISDIR(st.st_mode)) {
            copier.copyFolderWhole(source, target);
        } else {
            copier.copy(source, target);
        }
        if (durable)
            Copier::syncFolder(parentOf(target));
    } catch (...) {
        copier.made.remove();
        throw;
    }
    return std::move(copier.made);
}

// ---- removing

namespace {

void removeTree(const QByteArray &path, bool &removedAny)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        if (errno == ENOENT)
            return;
        fail(errno, path);
    }
    if (S_ISDIR(st.st_mode)) {
        for (const QByteArray &name : namesIn(path, true))
            removeTree(childOf(path, name), removedAny);
        if (::rmdir(path.constData()) != 0) {
            if (errno == ENOENT)
                return;
            fail(errno, path);
        }
    } else if (::unlink(path.constData()) != 0) {
        if (errno == ENOENT)
            return;
        fail(errno, path);
    }
    removedAny = true;
}

// Whether an entry may be taken out of a folder with the sticky bit: only by the owner of one
// of the two.
bool stickyAllows(const struct stat &folder, const struct stat &entry)
{
    const uid_t me = ::geteuid();
    return !(folder.st_mode & S_ISVTX) || me == 0 || entry.st_uid == me || folder.st_uid == me;
}

int folderBlocker(const QByteArray &path, const struct stat &st)
{
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
        return errno;
    std::vector<QByteArray> names;
    try {
        names = namesIn(path, true);
    } catch (const SystemError &error) {
        return error.code();
    }
    for (const QByteArray &name : names) {
        const QByteArray child = childOf(path, name);
        struct stat cs {};
        if (::lstat(child.constData(), &cs) != 0)
            continue;
        if (!stickyAllows(st, cs))
            return EPERM;
        if (S_ISDIR(cs.st_mode))
            if (const int error = folderBlocker(child, cs))
                return error;
    }
    return 0;
}

} // namespace

void removeItem(const QString &path, bool *removedAny)
{
    bool removed = false;
    try {
        removeTree(LocalPath::encode(path), removed);
    } catch (...) {
        if (removedAny)
            *removedAny = removed;
        throw;
    }
    if (removedAny)
        *removedAny = removed;
}

int removalBlocker(const QString &path)
{
    const QByteArray item = LocalPath::encode(path);
    struct stat st {};
    if (::lstat(item.constData(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    const QByteArray parent = parentOf(item);
    struct stat ps {};
    if (::stat(parent.constData(), &ps) != 0)
        return errno;
    if (::faccessat(AT_FDCWD, parent.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno;
    if (!stickyAllows(ps, st))
        return EPERM;
    return S_ISDIR(st.st_mode) ? folderBlocker(item, st) : 0;
}

void removeCopiedSource(const QString &from, CopiedItems &copy)
{
    if (const int blocker = removalBlocker(from)) {
        copy.remove();
        throw SystemError(blocker, from);
    }
    bool removedAny = false;
    try {
        removeItem(from, &removedAny);
    } catch (...) {
        if (!removedAny)
            copy.remove();
        throw;
    }
}

} // namespace moravel::FileSystem
