// Drag-out and reorder.
#include "core/tracks/Playlist.h"
#include "session/PlayerSession.h"

namespace moravel {

bool PlayerSession::canReorder() const
{
    return m_sort.key == TrackSortKey::folderOrder && m_sort.direction == SortDirection::ascending;
}

void PlayerSession::moveTracks(const std::vector<QUrl> &urls, const std::optional<QUrl> &before)
{
    if (!canReorder() || urls.empty())
        return;
    std::vector<QUrl> orderBefore = Playlist::orderedURLs(m_tracks);
    std::vector<Track> moved = Playlist::move(QSet<QUrl>(urls.begin(), urls.end()), before, m_tracks);
    std::vector<QUrl> orderAfter = Playlist::orderedURLs(moved);
    if (orderAfter == orderBefore)
        return;
    setTracks(std::move(moved));
    rebuildIndex();
    refreshOrder();
    m_history.record(UndoStep::reordered(std::move(orderBefore), std::move(orderAfter)));
}

} // namespace moravel
