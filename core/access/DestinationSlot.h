#pragma once

#include "core/files/TransferMode.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

namespace moravel {

class FolderAccess;

// How slots make and resolve their plain bookmarks; tests stand in their own.
struct FolderBookmarks {
    // Throws SystemError when no bookmark can be made.
    std::function<QByteArray(const QUrl &)> make;
    // The folder's URL now and whether the bookmark is stale; none when it cannot be found.
    std::function<std::optional<std::pair<QUrl, bool>>(const QByteArray &)> resolve;

    static const FolderBookmarks &platform();
};

// One destination folder: its bookmark, its path when last seen, its label and how a plain
// send transfers files to it.
struct DestinationSlot {
    // How a slot stands right now.
    struct Resolution {
        enum class Kind {
            available,         // the folder exists and may be used: `url`
            needsAccess,       // access is enforced and no grant covers `url`
            driveNotConnected, // the folder lies on a drive that is not mounted
            missing,           // the folder cannot be found
        };
        Kind kind = Kind::missing;
        QUrl url; // for available and needsAccess only

        static Resolution available(QUrl url) { return {Kind::available, std::move(url)}; }
        static Resolution needsAccess(QUrl url) { return {Kind::needsAccess, std::move(url)}; }
        static Resolution driveNotConnected() { return {Kind::driveNotConnected, {}}; }
        static Resolution missing() { return {Kind::missing, {}}; }

        friend bool operator==(const Resolution &, const Resolution &) = default;
    };

    QByteArray bookmark;
    QString path;
    QString label;
    bool hasCustomLabel = false;
    TransferMode mode = TransferMode::move;

    // A slot for the folder with its default label. Throws SystemError when the folder cannot
    // be bookmarked (it does not exist, say).
    static DestinationSlot make(const QUrl &folder, TransferMode mode,
                                const FolderBookmarks &bookmarks = FolderBookmarks::platform());

    // The folder's last two path components joined by " / ", or three when one of the last
    // two is a whole number ("DJ / Sets / 12"); "/" for the root folder.
    static QString defaultLabel(const QUrl &folder);

    // Whether the path lies on a drive folder (/media/$USER/Ext …, see Volumes) that is not
    // there now.
    static bool isOnMissingDrive(const QString &path);

    // Where the folder is now. When it moved or its bookmark went stale the slot follows it:
    // bookmark, path and a default label are rewritten; store the slot back and save.
    // Never throws.
    Resolution resolve(const FolderAccess &access, const FolderBookmarks &bookmarks = FolderBookmarks::platform());

    friend bool operator==(const DestinationSlot &, const DestinationSlot &) = default;
};

} // namespace moravel
