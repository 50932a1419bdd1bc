// Sends to a destination: the already-there and name-clash rules, and moves and verified copies
// with their progress.
#include "core/files/FileActions.h"

#include "core/base/Cancellation.h"
#include "core/base/FileName.h"
#include "core/files/Fingerprint.h"
#include "core/tracks/Track.h"
#include "platform/ContinuousClock.h"
#include "platform/FileStatus.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"


#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace moravel {

namespace {

using namespace std::chrono_literals;

// A destination must be an existing folder; a file there is no folder to send into.
void requireFolder(const QUrl &folder)
{
    const QString path = folder.toLocalFile();
    struct stat st {};
    // stat follows links, so a link to a folder is accepted; a path it cannot reach throws with
    // the errno it left.
    if (::stat(LocalPath::encode(path).constData(), &st) != 0)
        throw SystemError(errno, path);
    if (!S_ISDIR(st.st_mode))
        throw SystemError(ENOTDIR, path);
}

// A folder cannot go into itself or below itself: the copy would never end and a rename is
// refused by the system anyway. Links are resolved on both sides.
void refuseIntoItself(const QString &source, const QString &destinationFolder)
{
    // With false the status is that of the item itself, so just a real folder is checked further;
    // a file, a link or a missing source passes.
    const auto status = FileStatus::of(source, false);
    if (!status || !status->isDirectory())
        return;
    const QString from = FileSystem::resolvedPath(source);
    const QString into = FileSystem::resolvedPath(destinationFolder);
    if (from.isEmpty() || into.isEmpty())
        return;
    // The slash makes only whole path components match: /a/b holds /a/b/c but not /a/bc. The root
    // already ends in one, and a second would match nothing.
    if (into == from || into.startsWith(from == QLatin1String("/") ? from : from + u'/'))
        throw SystemError(EINVAL, destinationFolder);
}

// Progress from the bytes copied so far: at once, then at most every 0.1 s of real time (the
// clock keeps counting through a suspend), rising only, never above 1.
class ProgressReporter {
public:
    ProgressReporter(const ProgressCallback &callback, qint64 expected) : m_callback(callback), m_expected(expected) {}

    // An expected size of 0 turns the running reports off, which keeps copied() from dividing by
    // zero; ask this before calling it.
    bool reportsWhileCopying() const { return m_callback && m_expected > 0; }

    void begin()
    {
        if (reportsWhileCopying())
            report(0.0);
    }

    void copied(qint64 bytes)
    {
        // 30 of 120 expected bytes give 0.25. The cap matters when more is copied than was
        // measured, as when the source grows meanwhile.
        if (ContinuousClock::now() >= m_next)
            report(std::min(1.0, double(bytes) / double(m_expected)));
    }

    void end()
    {
        if (m_callback)
            m_callback(1.0);
    }

private:
    // The next report is due 0.1 s after this one began, however long the callback takes.
    void report(double fraction)
    {
        m_next = ContinuousClock::now() + 100ms;
        if (fraction > m_last) {
            m_last = fraction;
            m_callback(fraction);
        }
    }

    const ProgressCallback &m_callback;
    qint64 m_expected;
    double m_last = -1.0;
    ContinuousClock::time_point m_next {};
};

// The source is measured first, then copied, and the target's size as itemSize counts it must
// equal that figure; otherwise the copy is removed and the call throws. The returned record is
// what transfer needs to remove the source.
FileSystem::CopiedItems copyChecked(const QString &source, const QString &target, const ProgressCallback &progress,
                                    const std::stop_token &stop, bool durable)
{
    refuseIntoItself(source, FileName::parentPath(target));
    throwIfStopped(stop);
    // A size that cannot be read becomes 0: there are no running reports, and the comparison after
    // the copy accepts nothing but a total of 0.
    const qint64 expected = FileActions::itemSize(QUrl::fromLocalFile(source)).value_or(0);
    ProgressReporter reporter(progress, expected);
    reporter.begin();
    FileSystem::CopyObserver observer;
    // With neither progress nor a stop to watch, the observer stays empty. Otherwise a stop
    // request is raised as an exception from inside it.
    if (reporter.reportsWhileCopying() || stop.stop_possible()) {
        observer = [&reporter, &stop](qint64 bytes) {
            throwIfStopped(stop);
            if (reporter.reportsWhileCopying())
                reporter.copied(bytes);
        };
    }
    FileSystem::CopiedItems copy = FileSystem::copyItem(source, target, observer, durable);
    const auto size = FileActions::itemSize(QUrl::fromLocalFile(target));
    if (!size || *size != expected) {
        copy.remove();
        throw FileActionError::verifyFailed();
    }
    // A callback that throws on its last report stops the send like one that throws earlier.
    try {
        reporter.end();
    } catch (...) {
        copy.remove();
        throw;
    }
    return copy;
}

// Stores each visible regular file under its path relative to the starting folder, such as "Disc
// 1/01.flac", so that the maps of folders in different places can be compared directly. An empty
// subfolder leaves no entry.
void collectContents(const QByteArray &folder, const QString &prefix, FileActions::FolderContents &contents)
{
    int error = 0;
    for (const QByteArray &name : FolderListing::names(folder, error)) {
        if (name.startsWith('.'))
            continue; // hidden
        const QByteArray path = folder + '/' + name;
        // Links are not followed: one is neither a directory nor a regular file here, so it is
        // left out, and a link back to a parent cannot make the recursion endless.
        const auto status = FileStatus::of(path, false);
        if (!status)
            continue;
        const QString relative = prefix + LocalPath::decode(name);
        if (status->isDirectory())
            collectContents(path, relative + u'/', contents);
        else if (status->isRegular())
            contents[relative] = status->size;
    }
}

} // namespace

// The four public sends differ just in the last two arguments to send(): whether the source
// leaves, and whether it is treated as a folder.
FileActionOutcome FileActions::move(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                                    const ProgressCallback &progress, std::stop_token stop) const
{
    return send(source, destinationFolder, clash, progress, stop, true, false);
}

FileActionOutcome FileActions::copy(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                                    const ProgressCallback &progress, std::stop_token stop) const
{
    return send(source, destinationFolder, clash, progress, stop, false, false);
}

FileActionOutcome FileActions::moveFolder(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                                          const ProgressCallback &progress, std::stop_token stop) const
{
    return send(source, destinationFolder, clash, progress, stop, true, true);
}

FileActionOutcome FileActions::copyFolder(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                                          const ProgressCallback &progress, std::stop_token stop) const
{
    return send(source, destinationFolder, clash, progress, stop, false, true);
}

FileActionOutcome FileActions::send(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                                    const ProgressCallback &progress, const std::stop_token &stop, bool moves,
                                    bool isFolder) const
{
    requireFolder(destinationFolder);
    // What a send killed half-way left there goes first, whatever this one finds.
    FileSystem::removeStaleTemporariesOnce(destinationFolder.toLocalFile());
    // Refused here before the duplicate search walks both trees; transfer and copyChecked check
    // again because undo and redo reach them without send().
    if (isFolder)
        refuseIntoItself(source.toLocalFile(), destinationFolder.toLocalFile());
    const auto existing = isFolder ? existingFolderDuplicate(source, destinationFolder)
                                   : existingDuplicate(source, destinationFolder);
    // Comes before the name clash, so an identical item is reported as already there even with
    // NameClash::skip. On a move the source then stays.
    if (existing)
        return FileActionOutcome::alreadyThere(*existing);
    const QString name = FileName::lastComponent(source.toLocalFile());
    const QString plain = FileName::childPath(destinationFolder.toLocalFile(), name);
    if (clash == NameClash::skip && FileSystem::isNameTaken(plain))
        return FileActionOutcome::nameTaken(QUrl::fromLocalFile(plain));
    const QUrl target = freeURL(destinationFolder, name, isFolder);
    if (moves) {
        transfer(source, target, progress, stop);
        return FileActionOutcome::done(FileAction::moved(source, target));
    }
    copyVerified(source, target, progress, stop);
    return FileActionOutcome::done(FileAction::copied(source, target));
}

// Renames within one volume; otherwise copies, checks the copy and then removes the source. The
// target's parent stands for its volume, as the target itself does not exist yet.
void FileActions::transfer(const QUrl &source, const QUrl &target, const ProgressCallback &progress,
                           std::stop_token stop) const
{
    const QString from = source.toLocalFile();
    const QString to = target.toLocalFile();
    refuseIntoItself(from, FileName::parentPath(to));
    if (!treatsEveryFolderAsAnotherDrive && isSameVolume(source, QUrl::fromLocalFile(FileName::parentPath(to)))) {
        try {
            // A rename reports no progress and does not consult stop. An error other than EXDEV is
            // passed on instead of being answered with a copy.
            FileSystem::moveItem(from, to);
            return;
        } catch (const SystemError &error) {
            // One device can still be two mounts; then only a copy gets there.
            if (error.code() != EXDEV)
                throw;
        }
    }
    // A source that cannot be removed would leave the item twice: find out before copying, and
    // again before removing.
    if (const int blocker = FileSystem::removalBlocker(from))
        throw SystemError(blocker, from);
    // The last argument asks for a durable copy, because it is the only one once the source is
    // removed. If the copy or its check throws, the removal below is not reached and the source
    // stays.
    FileSystem::CopiedItems copy = copyChecked(from, to, progress, stop, true);
    FileSystem::removeCopiedSource(from, copy);
}

void FileActions::copyVerified(const QUrl &source, const QUrl &target, const ProgressCallback &progress,
                               std::stop_token stop)
{
    copyChecked(source.toLocalFile(), target.toLocalFile(), progress, stop, false);
}

std::optional<QUrl> FileActions::existingDuplicate(const QUrl &file, const QUrl &folder)
{
    const QString source = file.toLocalFile();
    const QString candidate = FileName::childPath(folder.toLocalFile(), FileName::lastComponent(source));
    // An item sent to the folder it is already in meets itself under that name, which does not
    // count as a duplicate.
    if (FileName::standardizedPath(candidate) == FileName::standardizedPath(source))
        return std::nullopt;
    // Only a regular file can be the same file; anything else under the name (a FIFO, a
    // device) is never opened.
    const auto status = FileStatus::of(candidate);
    if (!status || !status->isRegular())
        return std::nullopt;
    const QUrl candidateURL = QUrl::fromLocalFile(candidate);
    // Two unreadable sizes count as equal, one unreadable as different.
    if (itemSize(candidateURL) != itemSize(file))
        return std::nullopt;
    // Left until last because it opens both files. One that cannot be opened or read makes it
    // throw, which ends the send instead of counting as different.
    const QString candidatePrint = Fingerprint::of(candidateURL);
    if (candidatePrint != Fingerprint::of(file))
        return std::nullopt;
    return candidateURL;
}

std::optional<QUrl> FileActions::existingFolderDuplicate(const QUrl &folder, const QUrl &destination)
{
    const QString source = folder.toLocalFile();
    const QString candidate = FileName::childPath(destination.toLocalFile(), FileName::lastComponent(source));
    if (FileName::standardizedPath(candidate) == FileName::standardizedPath(source))
        return std::nullopt;
    const auto status = FileStatus::of(candidate);
    if (!status || !status->isDirectory())
        return std::nullopt;
    const QUrl candidateURL = QUrl::fromLocalFile(candidate);
    // Folders match when the same relative paths hold files of the same sizes; no file is opened.
    if (folderContents(candidateURL) != folderContents(folder))
        return std::nullopt;
    return candidateURL;
}

FileActions::FolderContents FileActions::folderContents(const QUrl &folder)
{
    FolderContents contents;
    QByteArray root = LocalPath::encode(FileName::standardizedPath(folder.toLocalFile()));
    // collectContents adds a slash before each name, so a trailing one goes. The root keeps its
    // slash, as it would otherwise become an empty path.
    if (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    collectContents(root, QString(), contents);
    return contents;
}

std::optional<qint64> FileActions::itemSize(const QUrl &url)
{
    const QString path = url.toLocalFile();
    // A link to a folder counts as that folder. Files of 3 and 5 bytes inside give 8, and an empty
    // folder gives 0, not none.
    if (const auto followed = FileStatus::of(path); followed && followed->isDirectory()) {
        qint64 total = 0;
        for (const auto &[relative, size] : folderContents(url))
            total += size;
        return total;
    }
    if (const auto status = FileStatus::of(path, false))
        return status->size;
    return std::nullopt;
}

bool FileActions::isSameVolume(const QUrl &item, const QUrl &folder)
{
    // The item is looked at without following a link, since a rename moves the link itself; the
    // folder is followed, since the item lands where it leads. If either cannot be read the answer
    // is false and transfer copies.
    const auto a = FileStatus::of(item.toLocalFile(), false);
    const auto b = FileStatus::of(folder.toLocalFile());
    return a && b && a->device == b->device;
}

} // namespace moravel
