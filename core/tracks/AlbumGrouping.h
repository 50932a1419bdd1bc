#pragma once

#include "core/tracks/AlbumGroup.h"
#include "core/tracks/AlbumGroupRun.h"
#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace moravel {

// Album groups over one list of tracks, held as positions into it: what the grouped track
// list shows, made by AlbumGrouper::grouping and AlbumGrouper::groupingByAlbum. Like every
// list of positions it is valid only while the list of tracks is unchanged.
struct AlbumGrouping {
    // One album block: how it is named, and where its tracks lie in `order`.
    using Group = AlbumGroupRun;

    // Every group's tracks, group after group: the visible order of the grouped list.
    TrackIndices order;
    std::vector<Group> groups;

    // The positions of one group's tracks, in their order.
    std::span<const TrackIndex> tracksOf(const Group &group) const;
    // AlbumGroup::headerTitle and AlbumGroup::firstTrackPath of one group.
    AlbumGroup::HeaderTitle headerTitle(const Group &group, const std::vector<Track> &tracks) const;
    std::optional<QString> firstTrackPath(const Group &group, const std::vector<Track> &tracks) const;
    // The groups with copies of their tracks.
    std::vector<AlbumGroup> albumGroups(const std::vector<Track> &tracks) const;

    friend bool operator==(const AlbumGrouping &, const AlbumGrouping &) = default;
};

} // namespace moravel
