#pragma once

#include "app/look/KeyChipStyle.h"
#include "core/commands/KeyBindings.h"
#include "core/tracks/AlbumGrouping.h"
#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"
#include "session/MenuDestination.h"
#include "session/StaleCovers.h"
#include "session/TrackMenuAction.h"
#include "session/TrackSort.h"

#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace moravel {

// Everything the track list shows, as the main window hands it over on every change: the
// session's playlist, its visible order (positions in the playlist) and its album groups, and
// the state and settings the rows are drawn for.
//
// The table keeps no copy of the tracks: it keeps the order and reads each row's track from
// `playlist` whenever it draws or acts on a row, also between update passes. So the playlist
// must be a list that lives as long as the table reads it (the session's own), and whoever
// changes it must give the table a pass before the table draws again or takes the user's
// input; until then the table reads positions it stored against the changed list. Every read
// is bounds-checked: a position past the playlist's end shows no track. The spans are read
// only during the pass they are given to.
struct TrackTableValue {
    // The playlist; none reads as empty.
    const std::vector<Track> *playlist = nullptr;
    // The visible list as positions in the playlist, in display order.
    std::span<const TrackIndex> order;
    // The album groups of the visible list, each a run of `order`; empty when not grouped.
    std::span<const AlbumGrouping::Group> groups;
    // When only the tracks at these playlist positions may have changed since the value before
    // (the same playlist, the visible list and its albums as they were), the positions, empty
    // when none did; none when anything may have. Lets a big list bring a few rows up to date
    // without looking at every row.
    std::optional<std::span<const TrackIndex>> changedPositions;
    // Finds a track's position in the playlist by its URL; when empty the table finds its rows
    // by its own means. Called between update passes too: it must outlive the table's use of it.
    std::function<std::optional<TrackIndex>(const QUrl &)> positionOf;

    std::optional<QUrl> playingID;
    QSet<QUrl> selectedIDs;
    // The cursor track (the session's selected ID).
    std::optional<QUrl> cursorID;
    TrackSort sort;
    // A change asks the table to scroll the cursor row into view.
    int scrollRequest = 0;
    // The track the analysis works on.
    std::optional<QUrl> analyzing;
    // The tracks drawn as heard: empty while heard tracks are not dimmed.
    QSet<QUrl> heard;
    bool showsCovers = true;
    StaleCovers staleCovers;
    // The row height the density setting asks for, and the list's text size, in points.
    double rowHeight = 24;
    double textSize = 12;
    KeyChipStyle keyStyle;
    bool canReorder = false;

    size_t size() const { return order.size(); }
    size_t playlistSize() const { return playlist ? playlist->size() : 0; }
    // The track of a row of the visible list; none past the end of either list.
    const Track *track(size_t row) const
    {
        if (row >= order.size() || order[row] >= playlistSize())
            return nullptr;
        return &(*playlist)[order[row]];
    }
};

// What the row menu shows besides the selection, read each time it opens.
struct TrackMenuContext {
    // The assigned destination slots, as the session offers them.
    std::vector<MenuDestination> destinations;
    // The user's keys, shown beside the commands they run.
    KeyBindings bindings;
    // Every heard track, whether heard tracks are dimmed or not.
    QSet<QUrl> heard;
};

// What the track list reports of what the user does there; the main window connects them to the
// session. Any of them may be empty.
struct TrackTableCallbacks {
    // The selection and its cursor track, as the user changed them.
    std::function<void(const QSet<QUrl> &selected, const std::optional<QUrl> &cursor)> onSelect;
    // With every reported selection: the tracks when whole albums were picked, else nothing.
    std::function<void(const QSet<QUrl> &album)> onPickAlbum;
    // A header click asked for this sort.
    std::function<void(const TrackSort &sort)> onSort;
    // A double click plays a track, or an album from its first playable track.
    std::function<void(const QUrl &track)> onPlay;
    std::function<void(const AlbumGrouping::Group &album)> onPlayGroup;
    // A star click: the track's new rating, 0 for none.
    std::function<void(const QUrl &track, int stars)> onRate;
    // Tracks dragged within the list go before `before` (to the end without it), in their
    // order.
    std::function<void(const std::vector<QUrl> &tracks, const std::optional<QUrl> &before)> onReorder;
    // What the row menu needs to know when it opens, and the command chosen in it.
    std::function<TrackMenuContext()> menuContext;
    std::function<void(const TrackMenuAction &action)> onMenu;
};

} // namespace moravel
