#pragma once

#include "core/tracks/Track.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

// The playlist as it survives a restart: "playlist.json" in the application folder, holding
// the paths of the playlist's files in folder order and the path of the playing file.
struct SavedPlaylist {
    std::vector<QString> paths;
    std::optional<QString> playingPath;

    // The tracks in folder order (stable by folderIndex) as paths.
    static SavedPlaylist capture(const std::vector<Track> &playlist, const std::optional<QUrl> &playing);

    // ~/.local/share/Moravel/playlist.json
    static QUrl fileURL();

    // Makes the file's folder when needed and replaces the file atomically. Throws
    // SystemError; a failed save leaves the previous file as it was.
    void save(const QUrl &file) const;
    // None when the file is missing, unreadable or not a saved playlist. Only a regular file
    // of a sane size is read, without ever blocking; one that is there but cannot be used is
    // kept beside the new file ("playlist.json.unreadable") when the next save replaces it.
    static std::optional<SavedPlaylist> load(const QUrl &file);

    // Compact JSON: {"paths":[…],"playingPath":"…"}, the second key only when something plays.
    QByteArray encoded() const;
    // None unless the text is an object with "paths" an array of texts, and "playingPath",
    // when present, a text or null. Other keys are ignored.
    static std::optional<SavedPlaylist> decoded(const QByteArray &json);

    // The stored paths as tracks (see makeTracks). Touches the file system.
    std::vector<Track> tracks() const;
    // The playable regular files among the URLs, in the given order, each real file once
    // (links resolved), numbered 0, 1, 2 … with their size and date added. Files that are
    // gone or have changed into something else are left out silently.
    static std::vector<Track> makeTracks(const std::vector<QUrl> &urls);

    friend bool operator==(const SavedPlaylist &, const SavedPlaylist &) = default;
};

// The playlist as a save takes it on the main thread: the tracks' own URLs in folder order,
// shared with the playlist rather than made into paths, so that taking it and comparing it
// with the last save cost no text work and no second copy of every path. The write makes
// the paths (`saved`), off the main thread.
struct PlaylistCapture {
    std::vector<QUrl> urls;
    std::optional<QUrl> playing;

    static PlaylistCapture of(const std::vector<Track> &playlist, const std::optional<QUrl> &playing);
    SavedPlaylist saved() const;

    // Copies of one URL compare at once.
    friend bool operator==(const PlaylistCapture &a, const PlaylistCapture &b);
};

} // namespace moravel
