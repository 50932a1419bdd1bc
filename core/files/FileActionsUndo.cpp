// Undo and redo of completed file actions.
#include "core/files/FileActions.h"

#include "core/base/FileName.h"
#include "core/tracks/Track.h"
#include "platform/FileStatus.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"

namespace moravel {

namespace {

QString nameOf(const QUrl &url)
{
    return FileName::lastComponent(url.toLocalFile());
}

QUrl folderOf(const QUrl &url)
{
    return QUrl::fromLocalFile(FileName::parentPath(url.toLocalFile()));
}

// Every item an undo or redo starts from is checked before anything changes, so that a step
// that cannot be taken back leaves everything as it was.
void requireExisting(const QUrl &url)
{
    if (!FileSystem::exists(url.toLocalFile()))
        throw FileActionError::missing(url);
}

bool isFolder(const QUrl &url)
{
    const auto status = FileStatus::of(url.toLocalFile());
    return status && status->isDirectory();
}

// Brings an item back out of the Trash (its record there goes too), or moves it like any other
// item when it lies elsewhere. Never replaces anything.
void putBack(const QUrl &trashed, const QUrl &target)
{
    Trash::putBack(trashed.toLocalFile(), target.toLocalFile());
}

QUrl trashedLocation(const FileAction &trashed)
{
    return trashed.as<FileAction::Trashed>()->trashed;
}

} // namespace

FileAction FileActions::undo(const FileAction &action) const
{
    if (const auto *a = action.as<FileAction::Trashed>()) {
        requireExisting(a->trashed);
        const QUrl target = freeURL(folderOf(a->original), nameOf(a->original), isFolder(a->trashed));
        putBack(a->trashed, target);
        return FileAction::trashed(target, a->trashed);
    }
    if (const auto *a = action.as<FileAction::Moved>()) {
        requireExisting(a->to);
        const QUrl target = freeURL(folderOf(a->from), nameOf(a->from), isFolder(a->to));
        transfer(a->to, target);
        return FileAction::moved(target, a->to);
    }
    if (const auto *a = action.as<FileAction::Copied>()) {
        requireExisting(a->copy);
        trash(a->copy);
        return action;
    }
    if (const auto *a = action.as<FileAction::Renamed>()) {
        requireExisting(a->to);
        const QUrl target = renameTarget(folderOf(a->to), nameOf(a->from), nameOf(a->to));
        FileSystem::moveItem(a->to.toLocalFile(), target.toLocalFile());
        return FileAction::renamed(target, a->to);
    }
    const auto &a = std::get<FileAction::Converted>(action.value);
    requireExisting(a.output);
    if (a.trashedOriginal)
        requireExisting(*a.trashedOriginal);
    const QUrl outputInTrash = trashedLocation(trash(a.output));
    if (!a.trashedOriginal)
        return FileAction::converted(a.source, outputInTrash, std::nullopt, a.deletesOriginal);
    const QUrl target = uniqueURL(folderOf(a.source), nameOf(a.source));
    try {
        putBack(*a.trashedOriginal, target);
    } catch (...) {
        // Without its source back, the output goes back too rather than leave the user with
        // both in the Trash and a record that no longer says where anything is.
        try {
            putBack(outputInTrash, a.output);
        } catch (...) {
        }
        throw;
    }
    return FileAction::converted(target, outputInTrash, std::nullopt, a.deletesOriginal);
}

FileAction FileActions::redo(const FileAction &action) const
{
    if (const auto *a = action.as<FileAction::Trashed>()) {
        requireExisting(a->original);
        return trash(a->original);
    }
    if (const auto *a = action.as<FileAction::Moved>()) {
        requireExisting(a->from);
        const QUrl target = freeURL(folderOf(a->to), nameOf(a->to), isFolder(a->from));
        transfer(a->from, target);
        return FileAction::moved(a->from, target);
    }
    if (const auto *a = action.as<FileAction::Copied>()) {
        requireExisting(a->source);
        const QUrl target = freeURL(folderOf(a->copy), nameOf(a->copy), isFolder(a->source));
        copyVerified(a->source, target);
        return FileAction::copied(a->source, target);
    }
    if (const auto *a = action.as<FileAction::Renamed>()) {
        requireExisting(a->from);
        const QUrl target = renameTarget(folderOf(a->from), nameOf(a->to), nameOf(a->from));
        FileSystem::moveItem(a->from.toLocalFile(), target.toLocalFile());
        return FileAction::renamed(a->from, target);
    }
    const auto &a = std::get<FileAction::Converted>(action.value);
    requireExisting(a.output);
    if (a.deletesOriginal)
        requireExisting(a.source);
    // The output comes back before the source leaves, so that a failure never leaves the
    // user with neither file in place.
    const QUrl target = uniqueURL(folderOf(a.source), nameOf(a.output));
    putBack(a.output, target);
    std::optional<QUrl> trashedSource;
    if (a.deletesOriginal)
        trashedSource = trashedLocation(trash(a.source));
    return FileAction::converted(a.source, target, trashedSource, a.deletesOriginal);
}

} // namespace moravel
