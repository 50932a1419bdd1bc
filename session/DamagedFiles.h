#pragma once

#include <QString>

#include <optional>

namespace moravel {

// What the user is told, once, when one of the program's own files was there but could not be
// read, so that the program went on without what it held. The file is never lost: it is kept
// under the name given (a "<name>.unreadable" beside it). Shown as warning toasts.
namespace DamagedFiles {

enum class Kind { settings, savedPlaylist, folderAccess, heardTracks };

struct Notice {
    QString title;
    std::optional<QString> detail;

    friend bool operator==(const Notice &, const Notice &) = default;
};

// `keptAs`: the name the old file is kept under; empty when the store keeps nothing.
Notice keptAside(Kind kind, const QString &keptAs);
// The heard-tracks store could not be opened at all (nor made afresh): marks of this run are
// not kept.
Notice heardTracksNotOpened();

} // namespace DamagedFiles
} // namespace moravel
