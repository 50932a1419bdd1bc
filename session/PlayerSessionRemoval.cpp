// Tracks leaving the playlist and coming back to it.
#include "session/PlayerSession.h"

#include "core/tracks/AlbumFolder.h"

namespace moravel {

// The targets of file actions, trash, removal and clearing come with those actions.
std::vector<QUrl> PlayerSession::actionTargets() const
{
    return {};
}

void PlayerSession::trash(const std::vector<QUrl> &)
{
}

void PlayerSession::removeFromPlaylist(const std::vector<QUrl> &)
{
}

void PlayerSession::clearPlaylist()
{
}

std::vector<std::pair<Track, QUrl>> PlayerSession::restoreItems(const HistoryEntry &entry, const QUrl &url)
{
    if (!entry.album)
        return {{entry.track, url}};
    std::vector<std::pair<Track, QUrl>> items;
    items.reserve(entry.album->tracks.size());
    for (const Track &t : entry.album->tracks)
        items.emplace_back(t, AlbumFolder::rebase(t.url, entry.album->root, url));
    return items;
}

} // namespace moravel
