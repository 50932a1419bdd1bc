/*
 * Picks the heading for a block of tracks, gives the first track's path and hashes the whole
 * group. The heading rule sits in a static function that takes plain values, so callers without an
 * AlbumGroup can share it.
 */
#include "core/tracks/AlbumGroup.h"

#include "core/base/FileName.h"

#include <algorithm>

namespace moravel {

AlbumGroup::HeaderTitle AlbumGroup::headerTitle() const
{
    // One track still loading is enough, since its tags may yet supply a title.
    const bool loading = std::any_of(tracks.begin(), tracks.end(), [](const Track &t) { return !t.tagsLoaded; });
    return headerTitleOf(title, folderRelease, tracks.empty() ? nullptr : &tracks.front(), loading);
}

AlbumGroup::HeaderTitle AlbumGroup::headerTitleOf(const std::optional<QString> &title,
                                                  const std::optional<QString> &folderRelease, const Track *firstTrack,
                                                  bool anyLoading)
{
    if (title)
        return {*title, true};
    if (folderRelease)
        return {*folderRelease, false};
    if (anyLoading && firstTrack) {
        // The folder stands in while the tags load.
        return {FileName::lastComponent(FileName::parentPath(FileName::pathOf(firstTrack->url))), false};
    }
    return {QStringLiteral("No album"), false};
}

std::optional<QString> AlbumGroup::firstTrackPath() const
{
    if (tracks.empty())
        return std::nullopt;
    return FileName::pathOf(tracks.front().url);
}

// Covers every field that equality compares, so equal groups hash alike; the cost grows with the
// number of tracks.
size_t qHash(const AlbumGroup &group, size_t seed)
{
    Hasher h(seed);
    h.add(group.id).add(group.title).add(group.artist).add(group.tracks.size());
    for (const Track &t : group.tracks)
        h.add(t);
    h.add(group.folderRelease);
    return h.result();
}

} // namespace moravel
