#pragma once

#include "core/tracks/Track.h"

#include <QDateTime>
#include <QList>
#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

// Turns dropped or opened folders and files into the tracks of a new playlist, in folder
// order. Touches the file system: run it off the main thread.
namespace FolderScanner {

struct FileFacts {
    std::optional<qint64> size;
    std::optional<QDateTime> dateAdded;
};

// Each playable regular file once, symlinks resolved. Hidden items inside folders are
// skipped; a hidden file given directly is taken. Throws SystemError only when a folder
// cannot be listed and subfolders are off.
std::vector<Track> scan(const QList<QUrl> &urls, bool includeSubfolders);

// The tracks of one folder, numbered from 0 in folder order. Throws SystemError when the
// folder cannot be listed and subfolders are off; with subfolders, unreadable folders are
// passed over.
std::vector<Track> folderTracks(const QUrl &folder, bool includeSubfolders);

// The URLs in folder order, one track each, numbered from 0.
std::vector<Track> makeTracks(const QList<QUrl> &urls);

FileFacts fileFacts(const QUrl &url);

// Folder order: paths compared the way the desktop's file browser orders names.
bool folderOrderLess(const QString &pathA, const QString &pathB);

} // namespace FolderScanner
} // namespace moravel
