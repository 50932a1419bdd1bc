#pragma once

#include "core/tracks/Track.h"

#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

namespace moravel {

// One unit of a trash or a send: a single track, or a whole album folder that goes as one item
// with the playlist tracks inside it.
struct SendJob {
    enum class Kind { track, album };

    Kind kind = Kind::track;
    // The track's file, or the album folder.
    QUrl url;
    // [the track], or the album's tracks.
    std::vector<Track> tracks;

    static SendJob track(Track t)
    {
        QUrl url = t.url;
        return {Kind::track, std::move(url), {std::move(t)}};
    }
    static SendJob album(QUrl folder, std::vector<Track> tracks) { return {Kind::album, std::move(folder), std::move(tracks)}; }

    bool isAlbum() const { return kind == Kind::album; }
    // How messages name the job: the album folder's name, or the file name without extension.
    QString name() const;

    friend bool operator==(const SendJob &, const SendJob &) = default;
};

// The jobs of one trash or send, and whether an album picked whole had to go as loose tracks
// because its folder holds other files.
struct SendJobs {
    std::vector<SendJob> jobs;
    bool onlyTracksWent = false;

    friend bool operator==(const SendJobs &, const SendJobs &) = default;
};

} // namespace moravel
