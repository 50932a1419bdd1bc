// The visible order: the playlist filtered, grouped into albums and sorted, rebuilt in full
// by one operation after any of them changes; and the small selection operations.
#include "session/PlayerSession.h"

#include "core/tracks/AlbumGrouper.h"
#include "core/tracks/TrackFilter.h"
#include "core/tracks/TrackSorter.h"

#include <utility>

namespace moravel {

bool PlayerSession::groupsByAlbum() const
{
    return m_isGrouping
        && (m_sort.key == TrackSortKey::folderOrder || m_sort.key == TrackSortKey::album || m_sortsInsideAlbums);
}

void PlayerSession::refreshOrder()
{
    refreshHeardIDs();
    // Positions in the playlist throughout: no track is copied.
    TrackIndices positions = TrackFilter::matching(m_tracks, m_filterText);
    if (groupsByAlbum()) {
        AlbumGrouping grouping;
        if (m_sort.key == TrackSortKey::album) {
            grouping = AlbumGrouper::groupingByAlbum(m_tracks, positions, m_sort.direction);
        } else {
            // Folder order descending and every other key sort inside the albums and order the
            // albums by their first tracks; plain folder order keeps the playlist's order.
            const bool plain = m_sort.key == TrackSortKey::folderOrder && m_sort.direction == SortDirection::ascending;
            grouping = AlbumGrouper::grouping(m_tracks, positions, plain ? std::nullopt : std::optional(m_sort.key),
                                              m_sort.direction);
        }
        setOrder(std::move(grouping.order), std::move(grouping.groups));
    } else {
        TrackSorter::sort(m_tracks, positions, m_sort.key, m_sort.direction);
        setOrder(std::move(positions), {});
    }
    planAnalysis();
}

void PlayerSession::setOrder(TrackIndices order, std::vector<AlbumGrouping::Group> groups)
{
    // The same positions show other tracks when the playlist changed since the last build.
    const bool tracksChanged = std::exchange(m_tracksChangedSinceOrder, false);
    if (assign(m_groups, std::move(groups)))
        emit groupsChanged();
    if (assign(m_order, std::move(order)) || tracksChanged)
        emit orderChanged();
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
        for (const TrackIndex i : m_order)
            if (m_selectedIDs.contains(m_tracks[i].url))
                selected.push_back(m_tracks[i]);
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
