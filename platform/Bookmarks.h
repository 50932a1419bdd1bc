#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace moravel {

// Remembers a file or folder so that it can be found again after it was given another name.
// A bookmark holds the item's path, its device and inode numbers and whether it is a
// folder. It resolves at its path when the same item is still there; else to the item with
// the same device and inode inside its old parent folder (renamed in place); else to
// whatever item of the same kind now sits at the path. The last two count as stale: a new
// bookmark should be made. A folder's bookmark never resolves to a file, nor a file's to a
// folder. Nothing is mounted and nobody is asked while resolving.
//
// There is no sandbox here, so starting and stopping access do nothing and succeed.
namespace Bookmarks {

struct Resolved {
    QString path;
    bool isStale = false;

    friend bool operator==(const Resolved &, const Resolved &) = default;
};

// Throws SystemError when the item cannot be looked at (it does not exist, a folder on its
// way cannot be searched) or the path is not absolute.
QByteArray make(const QString &path);

// None when the bytes are no bookmark or the item cannot be found.
std::optional<Resolved> resolve(const QByteArray &bookmark);

inline bool startAccessing(const QString &) { return true; }
inline void stopAccessing(const QString &) {}

} // namespace Bookmarks
} // namespace moravel
