#pragma once

#include "core/files/FileAction.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <stop_token>

namespace moravel {

// The fraction of a copy done, 0 to 1. Called on the thread that runs the copy, never the
// caller's main thread, so it must be safe to call from any thread. Values never go down and
// never pass 1; a copy that succeeds ends with exactly 1. A callback that throws stops the copy:
// what the copy made is removed and the exception passes on.
using ProgressCallback = std::function<void(double fraction)>;

// The engine every change to the user's files goes through: sends to a destination, the Trash,
// renames, and the undo of all of these. It never replaces or merges into an existing file or
// folder, and a copy is either whole and verified or gone. A copy can be stopped through its
// stop token, looked at before it starts and between its pieces: what it made is removed, the
// source is untouched, and Cancelled is thrown. Once the copy is whole, the send goes to its end.
//
// A small immutable value: copies are interchangeable and may be used from any thread at once.
// Everything here blocks on file input and output: run it off the main thread (the session runs
// it on its background pool and forwards progress to the main thread itself).
class FileActions {
public:
    // Relative path of each regular file in a folder tree → its size in bytes.
    using FolderContents = std::map<QString, qint64>;

    // Every move takes the copy path (copy, verify, remove the source), even within one volume.
    bool treatsEveryFolderAsAnotherDrive = false;
    // When set, trashing moves items into this folder under a free name instead of the Trash.
    std::optional<QUrl> testTrash;

    // ---- names

    // A location in `folder` for a file called `name`, free at the moment of the call: the name
    // itself, else "Track (2).mp3", "Track (3).mp3" …, the first free one. A name held by
    // anything, a dangling link too, is taken.
    static QUrl uniqueURL(const QUrl &folder, const QString &name);
    // The same for a folder: "Album", "Album (2)" …; the number always follows the whole name.
    static QUrl uniqueFolderURL(const QUrl &folder, const QString &name);

    // ---- trash and rename

    // Sends a file or folder to the Trash (or the test trash) and says where it now lies.
    // Throws SystemError; nothing has changed then.
    FileAction trash(const QUrl &url) const;

    // Gives a file a new name in its folder: exactly the new name when only letter case changes,
    // else the first free numbered form of it. None when the name is the current one.
    // Throws FileActionError::invalidName for "", ".", ".." or a name holding "/" or NUL, and
    // SystemError when the move fails; nothing has changed then.
    std::optional<FileAction> rename(const QUrl &url, const QString &newName) const;

    // ---- sends

    // Sends one file or one folder into `destinationFolder`. An identical item already there
    // gives alreadyThere; a taken name gives nameTaken under `skip`, a free numbered name under
    // `keepBoth`. Within one volume a move is a rename; otherwise the item is copied, verified
    // and (for a move) its source removed, with progress reports. A destination that is not an
    // existing folder, and a folder sent into itself or below itself, are refused (SystemError
    // ENOTDIR / ENOENT / EINVAL) before anything changes. Other failures: SystemError or
    // FileActionError::verifyFailed, with each file whole at its source or at the destination.
    FileActionOutcome move(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                           const ProgressCallback &progress = {}, std::stop_token stop = {}) const;
    FileActionOutcome copy(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                           const ProgressCallback &progress = {}, std::stop_token stop = {}) const;
    FileActionOutcome moveFolder(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                                 const ProgressCallback &progress = {}, std::stop_token stop = {}) const;
    FileActionOutcome copyFolder(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                                 const ProgressCallback &progress = {}, std::stop_token stop = {}) const;

    // ---- the parts of a send, also used by undo and redo

    // Puts the item at exactly `target` (which must be free) and takes it from `source`: a
    // rename within one volume, else a verified copy and the removal of the source. When the
    // source cannot be removed, the copy is taken back so that the item is not left twice;
    // only when the source was partly removed already does the whole copy stay.
    void transfer(const QUrl &source, const QUrl &target, const ProgressCallback &progress = {},
                  std::stop_token stop = {}) const;

    // Copies the item to exactly `target`, which must be free, and checks the copy's size against
    // the source's. On failure nothing of the copy is left and the source is untouched.
    static void copyVerified(const QUrl &source, const QUrl &target, const ProgressCallback &progress = {},
                             std::stop_token stop = {});

    // The same file already in `folder` under the source's name: same size and fingerprint.
    // A file is never its own duplicate. Throws SystemError when a fingerprint cannot be read.
    static std::optional<QUrl> existingDuplicate(const QUrl &file, const QUrl &folder);

    // The same folder already in `destination` under its name: the same regular files by
    // relative path and size, hidden ones ignored. Never throws.
    static std::optional<QUrl> existingFolderDuplicate(const QUrl &folder, const QUrl &destination);

    // A folder's regular files, hidden files and folders passed over, symbolic links not
    // followed. Unreadable parts are passed over.
    static FolderContents folderContents(const QUrl &folder);

    // A folder's contents summed, or the file's own size; none when it cannot be read.
    static std::optional<qint64> itemSize(const QUrl &url);

    // Whether the item and the folder lie on one volume (one device); false when either cannot
    // be read, which sends a move down the copy path.
    static bool isSameVolume(const QUrl &item, const QUrl &folder);

    // ---- undo and redo

    // Takes one completed action back as far as the disk allows: a moved item returns to its
    // folder, a copy goes to the Trash, a renamed file takes its old name, a trashed item comes
    // back, a conversion's output goes to the Trash and its source returns. Where the old name
    // has been taken meanwhile, the item takes the first free numbered one. Returns the record
    // to hand to redo, naming the places actually used.
    // Throws FileActionError::missing, before anything changes, when an item it starts from is
    // gone; SystemError or FileActionError::verifyFailed when a move, copy or trashing fails.
    FileAction undo(const FileAction &action) const;
    // Does an undone action again, from the record undo returned; returns the record for the
    // next undo. Fails as undo does.
    FileAction redo(const FileAction &action) const;

    friend bool operator==(const FileActions &, const FileActions &) = default;

private:
    // Where an item renamed from `currentName` to `newName` goes in `folder`: the first free
    // numbered form of the new name, or exactly the new name when only its letter case differs.
    static QUrl renameTarget(const QUrl &folder, const QString &newName, const QString &currentName);
    // uniqueFolderURL for a folder, uniqueURL for anything else.
    static QUrl freeURL(const QUrl &folder, const QString &name, bool isFolder);
    // One file or one folder: the already-there and name-clash rules, then the move or copy.
    FileActionOutcome send(const QUrl &source, const QUrl &destinationFolder, NameClash clash,
                           const ProgressCallback &progress, const std::stop_token &stop, bool moves,
                           bool isFolder) const;
};

} // namespace moravel
