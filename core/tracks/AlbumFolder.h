#pragma once

#include "core/tracks/Track.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

// When an album may travel as its whole folder (with its covers, notes and cue sheets)
// rather than track by track, and where its files are after the folder has moved.
namespace AlbumFolder {

// What one folder adds to a transfer: the whole folder, or its chosen tracks one by one.
// The URL is the tracks' parent folder, standardized.
struct Part {
    enum class Kind { folder, tracks };

    Kind kind = Kind::tracks;
    QUrl url;
    std::vector<Track> tracks; // the chosen tracks of the folder, in the order given

    static Part folder(QUrl url, std::vector<Track> tracks) { return {Kind::folder, std::move(url), std::move(tracks)}; }
    static Part loose(QUrl url, std::vector<Track> tracks) { return {Kind::tracks, std::move(url), std::move(tracks)}; }

    friend bool operator==(const Part &, const Part &) = default;
};

// Lower-case extensions of the files that may lie beside an album's audio files.
const QSet<QString> &companionExtensions();

// The home folder, then its Desktop, Documents, Downloads, Music, Movies, Pictures,
// Library and Public folders: never album folders.
std::vector<QUrl> standardFolders();

// One part per folder, in the order the folders first occur among the tracks. With a
// destination each folder is judged by `folderToTransfer`, without one (the Trash) by
// `wholeFolder`. Reads the file system.
std::vector<Part> split(const std::vector<Track> &tracks, const std::optional<QUrl> &destination,
                        const std::vector<QUrl> &standardFolders);

// The folder of the files when they are every audio file in it, at any depth, and nothing
// else but companion files and hidden files lies in it; else none.
std::optional<QUrl> wholeFolder(const std::vector<QUrl> &urls, const std::vector<QUrl> &standardFolders);

// `wholeFolder`, unless the destination is the folder, lies inside it, or already holds it.
std::optional<QUrl> folderToTransfer(const std::vector<QUrl> &urls, const QUrl &destination,
                                     const std::vector<QUrl> &standardFolders);

// A standard folder, the root, a folder directly under the root, or the root of a mounted
// volume.
bool isReservedFolder(const QUrl &folder, const std::vector<QUrl> &standardFolders);

// The URL moved from under `oldFolder` to the same place under `newFolder`; any other URL
// is given back unchanged.
QUrl rebase(const QUrl &url, const QUrl &oldFolder, const QUrl &newFolder);

} // namespace AlbumFolder
} // namespace moravel
