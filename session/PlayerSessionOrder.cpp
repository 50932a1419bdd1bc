// The visible order: the playlist filtered, grouped into albums and sorted, rebuilt in full
// by one operation after any of them changes; and the small selection operations.
#include "session/PlayerSession.h"

#include "core/tracks/AlbumGrouper.h"
#include "core/tracks/TrackFilter.h"
#include "core/tracks/TrackSorter.h"

namespace moravel {

bool PlayerSession::groupsByAlbum() const
{
    return m_isGrouping
        && (m_sort.key == TrackSortKey::folderOrder || m_sort.key == TrackSortKey::album || m_sortsInsideAlbums);
}

void PlayerSession::refreshOrder()
{
    refreshHeardIDs();
    // A blank filter keeps every track: the playlist itself is the input, uncopied.
    const bool filtering = !m_filterText.trimmed().isEmpty();
    const std::vector<Track> matching = filtering ? TrackFilter::apply(m_tracks, m_filterText) : std::vector<Track>();
    const std::vector<Track> &filtered = filtering ? matching : m_tracks;
    std::vector<Track> order;
    if (groupsByAlbum()) {
        std::vector<AlbumGroup> groups;
        if (m_sort.key == TrackSortKey::album) {
            groups = AlbumGrouper::groupByAlbum(filtered, m_sort.direction);
        } else {
            // Folder order descending and every other key sort inside the albums and order the
            // albums by their first tracks; plain folder order keeps the playlist's order.
            const bool plain = m_sort.key == TrackSortKey::folderOrder && m_sort.direction == SortDirection::ascending;
            groups = AlbumGrouper::group(filtered, plain ? std::nullopt : std::optional(m_sort.key), m_sort.direction);
        }
        order.reserve(filtered.size());
        for (const AlbumGroup &group : groups)
            order.insert(order.end(), group.tracks.begin(), group.tracks.end());
        setGroups(std::move(groups));
    } else {
        setGroups({});
        order = TrackSorter::sorted(filtered, m_sort.key, m_sort.direction);
    }
    setOrder(std::move(order));
    planAnalysis();
}

void PlayerSession::toggleGrouping()
{
    if (groupsByAlbum()) {
        setIsGrouping(false); // the sort stays
        return;
    }
    setIsGrouping(true);
    // A sort that splits albums gives way to the album sort, so the groups show.
    if (!groupsByAlbum()) {
        setSort({TrackSortKey::album, SortDirection::ascending});
        refreshOrder();
    }
}

std::vector<Track> PlayerSession::selectedTracks() const
{
    std::vector<Track> selected;
    if (!m_selectedIDs.isEmpty()) {
        for (const Track &t : m_order)
            if (m_selectedIDs.contains(t.url))
                selected.push_back(t);
    }
    // A selection the filter hides falls back to the cursor track.
    if (selected.empty()) {
        if (std::optional<Track> cursor = cursorTrack())
            selected.push_back(std::move(*cursor));
    }
    return selected;
}

std::optional<Track> PlayerSession::cursorTrack() const
{
    if (m_selectedID)
        return track(*m_selectedID);
    if (m_playingID)
        return track(*m_playingID);
    return std::nullopt;
}

void PlayerSession::select(const std::optional<QUrl> &url)
{
    setSelectedID(url);
    setSelectedIDs(url ? QSet<QUrl>{*url} : QSet<QUrl>{});
}

} // namespace moravel
