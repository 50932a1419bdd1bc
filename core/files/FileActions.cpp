/*
 * Picks free names and carries out trashing and renaming. Both operations settle the target first,
 * then move the item, and build the record last, so a move that throws leaves no record of a
 * change. The public name functions and `freeURL` share one search and differ only in whether the
 * number goes before an extension.
 */
#include "core/files/FileActions.h"

#include "core/base/FileName.h"
#include "core/tracks/Track.h"
#include "platform/FileStatus.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"

namespace moravel {

namespace {

QUrl firstFreeURL(const QUrl &folder, const QString &name, bool splitsExtension)
{
    const QString base = folder.toLocalFile();
    // A placeholder that a killed run left under the name is no reason to take "x (2)".
    FileSystem::removeStaleTemporariesOnce(base);
    // Has no upper limit: it ends at the first candidate that is not taken.
    for (int number = 1;; ++number) {
        const QString candidate = FileName::childPath(base, FileSystem::numberedName(name, number, splitsExtension));
        if (!FileSystem::isNameTaken(candidate))
            return QUrl::fromLocalFile(candidate);
    }
}

bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
        && !name.contains(QChar(u'\0'));
}

} // namespace

QUrl FileActions::uniqueURL(const QUrl &folder, const QString &name)
{
    return firstFreeURL(folder, name, true);
}

QUrl FileActions::uniqueFolderURL(const QUrl &folder, const QString &name)
{
    return firstFreeURL(folder, name, false);
}

QUrl FileActions::freeURL(const QUrl &folder, const QString &name, bool isFolder)
{
    // A folder's dot is not an extension: a second "Live.2020" becomes "Live.2020 (2)", not "Live
    // (2).2020".
    return firstFreeURL(folder, name, !isFolder);
}

FileAction FileActions::trash(const QUrl &url) const
{
    const QString path = url.toLocalFile();
    if (!testTrash)
        return FileAction::trashed(url, QUrl::fromLocalFile(Trash::moveToTrash(path)));
    const QString name = FileName::lastComponent(path);
    // Read before the move, while the item is still at `path`. An item whose status cannot be read
    // is numbered like a file.
    const auto status = FileStatus::of(path);
    const QUrl target = freeURL(*testTrash, name, status && status->isDirectory());
    FileSystem::moveItem(path, target.toLocalFile());
    return FileAction::trashed(url, target);
}

QUrl FileActions::renameTarget(const QUrl &folder, const QString &newName, const QString &currentName)
{
    // A change of letter case keeps exactly the new name: looking for a free one would find the
    // item's own name taken wherever the volume ignores case.
    if (newName.toLower() == currentName.toLower())
        return QUrl::fromLocalFile(FileName::childPath(folder.toLocalFile(), newName));
    return uniqueURL(folder, newName);
}

std::optional<FileAction> FileActions::rename(const QUrl &url, const QString &newName) const
{
    // Checked before the disk is touched; a "/" in the name would otherwise point into another
    // folder.
    if (!isUsableName(newName))
        throw FileActionError::invalidName(url);
    const QString path = url.toLocalFile();
    const QString current = FileName::lastComponent(path);
    // Composed and decomposed forms of a letter such as "é" count as the same name, so no move is
    // made. The comparison still respects case, so "song.mp3" to "Song.mp3" goes on to
    // `renameTarget`.
    if (newName.normalized(QString::NormalizationForm_C) == current.normalized(QString::NormalizationForm_C))
        return std::nullopt;
    const QUrl target = renameTarget(QUrl::fromLocalFile(FileName::parentPath(path)), newName, current);
    FileSystem::moveItem(path, target.toLocalFile());
    return FileAction::renamed(url, target);
}

} // namespace moravel
