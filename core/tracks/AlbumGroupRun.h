#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace moravel {

// One album block of a grouped list (`AlbumGrouping::Group`): how it is named, and where its
// tracks lie in the list's order. A header of its own, so that what only hands groups on does
// not take in the tracks.
struct AlbumGroupRun {
    // As AlbumGroup's fields of the same names.
    QString id;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> folderRelease;
    // The group's tracks are order[first] … order[first + count − 1].
    size_t first = 0;
    size_t count = 0;

    friend bool operator==(const AlbumGroupRun &, const AlbumGroupRun &) = default;
};

} // namespace moravel
