#pragma once

#include "core/base/Hashing.h"
#include "core/tracks/Track.h"

#include <QString>

#include <optional>
#include <vector>

namespace moravel {

// The tracks of one album block of the grouped track list.
struct AlbumGroup {
    // The tracks' group key; a later run of the same key gets "\n#2", "\n#3" … appended.
    QString id;
    // The first non-blank album tag of the group, exactly as tagged.
    std::optional<QString> title;
    // The one artist the tracks name, "Various artists" for several, none for none.
    std::optional<QString> artist;
    std::vector<Track> tracks;
    // The folder's name when the untitled group is a whole release lying in one folder.
    std::optional<QString> folderRelease;

    struct HeaderTitle {
        QString text;
        bool isAlbumTitle = false;

        friend bool operator==(const HeaderTitle &, const HeaderTitle &) = default;
    };

    // The album title; else the folder's release name; else, while tags still load, the
    // folder's name; else "No album".
    HeaderTitle headerTitle() const;
    // The same rule for any group so named: `firstTrack` is none for a group without tracks,
    // `anyLoading` tells whether the tags of one of its tracks still load.
    static HeaderTitle headerTitleOf(const std::optional<QString> &title, const std::optional<QString> &folderRelease,
                                     const Track *firstTrack, bool anyLoading);
    // The path of the first track, which keys the album's cover.
    std::optional<QString> firstTrackPath() const;

    friend bool operator==(const AlbumGroup &, const AlbumGroup &) = default;
};

size_t qHash(const AlbumGroup &group, size_t seed = 0);

} // namespace moravel

MORAVEL_STD_HASH(moravel::AlbumGroup)
