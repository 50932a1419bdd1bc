#pragma once

#include "core/tracks/Track.h"

#include <QDateTime>
#include <QList>
#include <QUrl>

#include <functional>

#include <optional>
#include <stop_token>
#include <vector>

namespace moravel {

// Turns dropped or opened folders and files into the tracks of a new playlist, in folder
// order. Touches the file system: run it off the main thread.
namespace FolderScanner {

// How far a scan has come: the folders read and the files found so far (a file reached twice
// counts twice here, once in the result).
struct ScanProgress {
    int foldersRead = 0;
    int filesFound = 0;

    friend bool operator==(const ScanProgress &, const ScanProgress &) = default;
};
// Called on the scanning thread after each folder is read: it should only hand the figures on.
using Progress = std::function<void(ScanProgress)>;

struct FileFacts {
    std::optional<qint64> size;
    std::optional<QDateTime> dateAdded;
};

// Each playable regular file once, symlinks resolved. Hidden items inside folders are
// skipped; a hidden file given directly is taken; given items that are not there are passed
// over. Throws SystemError when a given folder cannot be listed (subfolders of it that cannot
// be listed are passed over), and Cancelled when `stop` is requested (looked at before each
// folder and every thousand or so entries of a big one).
std::vector<Track> scan(const QList<QUrl> &urls, bool includeSubfolders, const Progress &progress = {},
                        std::stop_token stop = {});

// The tracks of one folder, numbered from 0 in folder order. Throws SystemError when the
// folder cannot be listed and subfolders are off; with subfolders, unreadable folders are
// passed over. Progress and stopping as for `scan`.
std::vector<Track> folderTracks(const QUrl &folder, bool includeSubfolders, const Progress &progress = {},
                                std::stop_token stop = {});

// The URLs in folder order, one track each, numbered from 0.
std::vector<Track> makeTracks(const QList<QUrl> &urls);

FileFacts fileFacts(const QUrl &url);

// Folder order: paths compared the way the desktop's file browser orders names.
bool folderOrderLess(const QString &pathA, const QString &pathB);

} // namespace FolderScanner
} // namespace moravel
