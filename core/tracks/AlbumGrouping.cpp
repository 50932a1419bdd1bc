/*
 * Resolves groups, each a start and a count into the shared `order`, to header titles, first paths
 * and copied tracks, looking positions up in the list the caller passes.
 */
#include "core/tracks/AlbumGrouping.h"

#include "core/base/FileName.h"

#include <algorithm>

namespace moravel {

// With `order` 4, 0, 2, a group with first 1 and count 2 gives 0, 2. The span points into `order`,
// so it must not outlive it.
std::span<const TrackIndex> AlbumGrouping::tracksOf(const Group &group) const
{
    return std::span<const TrackIndex>(order).subspan(group.first, group.count);
}

AlbumGroup::HeaderTitle AlbumGrouping::headerTitle(const Group &group, const std::vector<Track> &tracks) const
{
    const auto positions = tracksOf(group);
    // One track with unread tags marks the whole group as loading; an empty group is not loading.
    const bool loading =
        std::any_of(positions.begin(), positions.end(), [&](TrackIndex i) { return !tracks[i].tagsLoaded; });
    return AlbumGroup::headerTitleOf(group.title, group.folderRelease,
                                     positions.empty() ? nullptr : &tracks[positions.front()], loading);
}

std::optional<QString> AlbumGrouping::firstTrackPath(const Group &group, const std::vector<Track> &tracks) const
{
    // An empty group has no entry of its own at `first`.
    if (group.count == 0)
        return std::nullopt;
    return FileName::pathOf(tracks[order[group.first]].url);
}

std::vector<AlbumGroup> AlbumGrouping::albumGroups(const std::vector<Track> &tracks) const
{
    std::vector<AlbumGroup> result;
    result.reserve(groups.size());
    for (const Group &g : groups) {
        AlbumGroup album{g.id, g.title, g.artist, {}, g.folderRelease};
        album.tracks.reserve(g.count);
        for (const TrackIndex i : tracksOf(g))
            album.tracks.push_back(tracks[i]);
        result.push_back(std::move(album));
    }
    return result;
}

} // namespace moravel
