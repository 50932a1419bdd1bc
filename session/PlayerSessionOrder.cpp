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
    // The heard marks follow the tracks' names and sizes: a new filter or sort leaves them be.
    if (std::exchange(m_heardStale, false))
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
    m_rowInOrderStale = true;
    if (assign(m_groups, std::move(groups)))
        emit groupsChanged();
    if (assign(m_order, std::move(order)) || tracksChanged)
        emit orderChanged();
}

bool PlayerSession::mergeMovesRows(const std::vector<std::pair<TrackIndex, Track>> &before) const
{
    const bool filtered = !m_filterText.isEmpty();
    const bool grouped = groupsByAlbum();
    const bool sorted = m_sort.key != TrackSortKey::folderOrder;
    for (const auto &[position, old] : before) {
        const Track &now = m_tracks[position];
        if (filtered && TrackFilter::matches(old, m_filterText) != TrackFilter::matches(now, m_filterText))
            return true;
        // What the albums are made of: the album and artist tags, the loading state, the size.
        if (grouped
            && (old.album != now.album || old.artist != now.artist || old.tagsLoaded != now.tagsLoaded
                || old.size != now.size))
            return true;
    }
    if (!sorted)
        return false;
    // A track whose sort value changed stays in its row while it still falls between its
    // neighbours: the sort is strict (ties go by position, as the stable sort of ascending
    // positions leaves them), so a list whose neighbours are all in order is the one a rebuild
    // would make.
    const auto inOrder = [&](TrackIndex a, TrackIndex b) {
        const Track &x = m_tracks[a];
        const Track &y = m_tracks[b];
        if (TrackSorter::precedes(x, y, m_sort.key, m_sort.direction))
            return true;
        return !TrackSorter::precedes(y, x, m_sort.key, m_sort.direction) && a < b;
    };
    for (const auto &[position, old] : before) {
        if (TrackSorter::sortValue(old, m_sort.key) == TrackSorter::sortValue(m_tracks[position], m_sort.key))
            continue;
        // Inside albums, a track's neighbours may lie in another album: rebuilt.
        if (grouped)
            return true;
        if (m_rowInOrderStale) {
            m_rowInOrder.assign(m_tracks.size(), -1);
            for (size_t row = 0; row < m_order.size(); ++row)
                if (m_order[row] < m_tracks.size())
                    m_rowInOrder[m_order[row]] = int(row);
            m_rowInOrderStale = false;
        }
        const int row = position < m_rowInOrder.size() ? m_rowInOrder[position] : -1;
        if (row < 0)
            continue; // filtered out, and the filter still says so
        if (row > 0 && !inOrder(m_order[size_t(row) - 1], position))
            return true;
        if (size_t(row) + 1 < m_order.size() && !inOrder(position, m_order[size_t(row) + 1]))
            return true;
    }
    return false;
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
