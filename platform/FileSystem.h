#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <functional>
#include <vector>

namespace moravel {

// File operations that never replace anything. Linux's plain rename(2) silently replaces an
// existing file, and a naive copy merges into an existing folder; everything here refuses
// instead (EEXIST). Failures are thrown as SystemError with the system's own error number.
namespace FileSystem {

// Whether anything is at the path, a final symbolic link followed: a link whose target is gone
// counts as nothing there.
bool exists(const QString &path);

// Whether a folder entry of that name is there, whatever it is (a dangling link holds its name
// too): the test for a name that a move or copy could take.
bool isNameTaken(const QString &path);

// The path with every symbolic link and "." or ".." resolved, as the item is reached now; empty
// when it cannot be reached.
QString resolvedPath(const QString &path);

// The process's working folder in the program's text form (LocalPath); empty when it is gone.
QString workingFolder();

// `name` with a number: 1 gives the name itself; 2 and up give "Track (2).mp3" when the
// extension is split off, else "Album (2)". The extension is the text after the last dot,
// unless that dot starts or ends the name.
QString numberedName(const QString &name, int number, bool splitsExtension);

// Moves or renames an item (a folder with its whole tree) within one file system. Throws EEXIST
// when something is at `to`, EXDEV when `to` lies on another volume. A change of letter case
// only (track.mp3 → Track.mp3) on a file system that ignores case stays a rename of the one item.
void moveItem(const QString &from, const QString &to);

// The move for file systems without RENAME_NOREPLACE: claims `to` first (a hard link, else an
// empty placeholder made exclusively that the rename then takes over), so it never replaces
// anything either. moveItem falls back to it by itself.
void moveItemClaimingFirst(const QString &from, const QString &to);

// What a copy made, so that it can be taken back: only these items, never anything that was
// already there or that someone else put beside them.
class CopiedItems {
public:
    CopiedItems() = default;
    CopiedItems(CopiedItems &&other) noexcept;
    CopiedItems &operator=(CopiedItems &&other) noexcept;
    CopiedItems(const CopiedItems &) = delete;
    CopiedItems &operator=(const CopiedItems &) = delete;

    // Removes what the copy made, newest first; failures are passed over (a folder that someone
    // else has put something into stays).
    void remove() noexcept;

private:
    friend struct Copier;
    struct Item {
        QByteArray path;
        bool isFolder;
    };
    std::vector<Item> m_items;
};

// Told the bytes of file data copied so far, after each piece (on the copying thread). It may
// throw to stop the copy.
using CopyObserver = std::function<void(qint64 bytesCopied)>;

// Copies what is left to read of `in` into `out`, in the kernel where the two file systems
// allow it. `expected` is the size the caller knows the source to have (it tells a kernel that
// answers 0 at once apart from an empty file); `progress` is told each piece's byte count.
// Throws SystemError naming `from` when reading fails and `to` when writing does.
void copyContents(int in, int out, const QByteArray &from, const QByteArray &to, qint64 expected,
                  const std::function<void(qint64 bytes)> &progress = {});

// Copies a file, a symbolic link (as a link) or a folder with its whole tree to `to`, which
// must be free: every item is created exclusively, so nothing is replaced and no folder is
// merged into (EEXIST). A file or folder appears at its name only once it is whole, also when
// the process is killed half-way: a file is written unnamed (or under a hidden temporary name
// where the file system has no unnamed files), a folder is built under a hidden temporary
// name, and either takes its name without replacing anything once whole. Permission bits and
// times are kept. `durable` flushes every copied file and folder to the device before returning,
// for when the source is about to be removed. On any failure, an exception of the observer
// included, removes what it made and passes the error on. Stale temporaries of an earlier run
// in the destination folder go first (removeStaleTemporariesOnce).
CopiedItems copyItem(const QString &from, const QString &to, const CopyObserver &observer = {}, bool durable = false);

// ---- the program's own temporary items

// A hidden name for a temporary item in one of the user's folders: ".moravel-", then `kind`
// and a hyphen when given, then a fresh upper-case UUID, then "." and `extension` when given.
// Folder scans pass over hidden names, and removeStaleTemporaries knows these.
QString temporaryName(const QString &kind = {}, const QString &extension = {});
// Whether a name is one that temporaryName gives for the kinds "", "convert" and "copy": items
// that only ever hold a copy of something that exists elsewhere. (The hidden name a change of
// letter case passes through holds the user's only copy and is never one of them.)
bool isTemporaryName(const QString &name);

// Removes the program's temporary items in `folder` (those isTemporaryName knows) whose last
// change came before `before`: what an earlier run left when it was killed half-way. Failures
// are passed over.
void removeStaleTemporaries(const QString &folder, const timespec &before);
// The same for what runs before this process started, and the placeholders they left there
// (Leftovers); each folder is looked through once per run. Called before a write into it.
void removeStaleTemporariesOnce(const QString &folder);
// When this process started, by the wall clock: when its code was loaded, before anything it
// makes.
timespec processStartTime();

// Whether copies and tag writes may use unnamed temporary files where the file system offers
// them (on by default). Turned off, they take the path of file systems without them (FAT,
// exFAT, many FUSE mounts): a hidden temporary name that takes its place once whole.
void setUnnamedTemporaryFilesAllowed(bool allowed);
bool unnamedTemporaryFilesAllowed();

// Whether renames that must not replace take the path of file systems with neither
// RENAME_NOREPLACE nor hard links (exFAT through FUSE) everywhere: the name claimed first with an
// empty placeholder, written down (Leftovers) until the rename has taken it over. Off by
// default; for trying that path where the file system has both.
void setRenamesClaimNamesFirst(bool claiming);

// Removes an item, a folder with its whole tree. Items already gone are passed over. Throws at
// the first failure; `removedAny` then tells whether something had been removed before it.
void removeItem(const QString &path, bool *removedAny = nullptr);

// The error that would stop removeItem before it removes anything, as far as permissions tell
// (a folder that may not be changed, a sticky folder, a read-only file system); 0 when none.
int removalBlocker(const QString &path);

// Ends a move by copying: removes `from` now that `copy` holds it whole. When `from` cannot be
// removed at all, the copy is taken back so that the item is not left twice; when it was partly
// removed already, the copy is the one whole version left and stays. Throws SystemError.
void removeCopiedSource(const QString &from, CopiedItems &copy);

} // namespace FileSystem
} // namespace moravel
