/*
 * Maps each name to one file path, worked out afresh on every call, and leaves reading, replacing
 * and keeping aside to StateFile. Removing files and making folders are done here with system
 * calls, whose failures are thrown as SystemError, whereas a failed read just gives none.
 */
#include "core/base/FileStore.h"

#include "core/base/FileName.h"
#include "platform/FileStatus.h"
#include "platform/FileSystem.h"
#include "platform/LocalPath.h"
#include "platform/StateFile.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel {

QUrl applicationSupportFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    // The trailing slash marks the URL as a folder, so relative URLs resolve inside it; filePath
    // drops it again by standardizing.
    return QUrl::fromLocalFile(FileName::childPath(FileName::standardizedPath(base), QStringLiteral("Moravel/")));
}

QString FileStore::filePath(const QString &name) const
{
    return FileName::childPath(FileName::standardizedPath(m_folder.toLocalFile()), name + QStringLiteral(".json"));
}

std::optional<QByteArray> FileStore::read(const QString &name) const
{
    return readWhole(filePath(name));
}

void FileStore::write(const QByteArray &data, const QString &name)
{
    makeFolder(m_folder.toLocalFile());
    writeAtomically(filePath(name), data);
}

void FileStore::remove(const QString &name)
{
    const QString path = filePath(name);
    // A file already gone is the wanted result, so ENOENT passes.
    if (::unlink(LocalPath::encode(path).constData()) != 0 && errno != ENOENT)
        throw SystemError(errno, path);
}

void FileStore::makeFolder(const QString &path)
{
    const QString clean = FileName::standardizedPath(path);
    // A relative path would depend on the working directory; an empty one is refused here too.
    if (!QDir::isAbsolutePath(clean))
        throw SystemError(EINVAL, path);
    // Walk down from the root so that the error names the folder that could not be made.
    qsizetype next = 0;
    // For "/a/b" the steps are "/a" and then, with no slash left, the whole path, which ends the
    // loop.
    while (next >= 0) {
        next = clean.indexOf('/', next + 1);
        const QString step = next < 0 ? clean : clean.left(next);
        if (step.isEmpty())
            continue;
        const QByteArray fsStep = LocalPath::encode(step);
        // Making first and asking afterwards leaves no gap in which another process could make the
        // folder and cause a false failure.
        if (::mkdir(fsStep.constData(), 0777) == 0)
            continue;
        // Saved before the status lookup below can overwrite errno.
        const int code = errno;
        if (code != EEXIST) {
            // A folder we may not write to but can pass through is fine.
            const auto status = FileStatus::of(fsStep);
            if (status && status->isDirectory())
                continue;
            throw SystemError(code, step);
        }
        // EEXIST says only that the name is taken, perhaps by a file.
        const auto status = FileStatus::of(fsStep);
        if (!status || !status->isDirectory())
            throw SystemError(ENOTDIR, step);
    }
}

std::optional<QByteArray> FileStore::readWhole(const QString &filePath)
{
    StateFile::Contents contents = StateFile::read(filePath);
    if (contents.status != StateFile::Contents::Status::read)
        return std::nullopt;
    return std::move(contents.data);
}

void FileStore::writeAtomically(const QString &filePath, const QByteArray &data)
{
    StateFile::write(filePath, data);
}

void FileStore::keepBeforeNextWrite(const QString &name)
{
    StateFile::keepBeforeNextWrite(filePath(name));
}

bool FileStore::holds(const QString &name) const
{
    // Looks at the name instead of reading, unlike the base class, so a file that read() refuses
    // still counts.
    return FileSystem::isNameTaken(filePath(name));
}

QString FileStore::keptAsName(const QString &name) const
{
    return FileName::lastComponent(StateFile::keptAsidePath(filePath(name)));
}

} // namespace moravel
