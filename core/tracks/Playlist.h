#pragma once

#include "core/tracks/RepeatMode.h"
#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"

#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace moravel {

// A shuffled play order.
namespace ShuffleOrder {

// Each call gives 64 uniformly random bits (std::mt19937_64 fits: `[&] { return engine(); }`).
using RandomSource = std::function<quint64()>;

// The tracks other than the playing one in a uniformly random order (Fisher–Yates), after the
// playing track when it is among them. Draws on the system's random source, which any
// thread may use.
std::vector<Track> make(const std::vector<Track> &tracks, const std::optional<QUrl> &playing);
// The same with the caller's random source, for a reproducible order.
std::vector<Track> make(const std::vector<Track> &tracks, const std::optional<QUrl> &playing,
                        const RandomSource &random);

// A value from 0 up to `count` − 1, each equally likely (draws that would favour some values
// are thrown away). `count` must be at least 1.
quint64 uniformBelow(quint64 count, const RandomSource &random);

} // namespace ShuffleOrder

// Moving from track to track, and the edits of the playlist the session makes when tracks
// are added, put back, dragged or reordered. Pure functions over values: none keeps state or
// touches the file system, and none fails.
//
// The playlist's own order is folder order, ascending folderIndex; the edits keep every
// folderIndex distinct, and those that renumber do so from 0 in list order.
namespace Playlist {

// The track to play after (`offset` > 0) or before (`offset` < 0) the current one in the play
// order, passing over unplayable tracks; none at the end. `automatic` is true when playback
// moves on by itself (the end of a track, skim mode finishing one): only then does repeat one
// play the same track again, and only then may repeat all come round to the current track.
std::optional<Track> adjacentTrack(const std::optional<QUrl> &current, const std::vector<Track> &order, int offset,
                                   RepeatMode repeat, bool automatic);
// The same over a play order given as positions into `tracks` (the visible order): the
// position, in `tracks`, of the track to play.
std::optional<TrackIndex> adjacentTrack(const std::optional<QUrl> &current, const std::vector<Track> &tracks,
                                        const TrackIndices &order, int offset, RepeatMode repeat, bool automatic);

// The playlist followed by those new tracks, in folder order, whose file is not in it yet
// (paths compared once redundant parts are removed), numbered after its highest index. A file
// given twice is taken once.
std::vector<Track> appendingNew(const std::vector<Track> &playlist, const std::vector<Track> &newTracks);

// The playlist with removed tracks back at their places: a track whose index is still free
// goes back before the first track with a greater one; a track whose index was given away
// meanwhile goes to the end with a fresh index above every one in use.
std::vector<Track> restore(const std::vector<Track> &removed, const std::vector<Track> &playlist);

// The playlist in folder order with the tracks of `urls` moved together before `target` (or,
// when the target moves too, before the next track after it that stays), renumbered from 0.
// No target, or one not in the playlist, moves them to the end. When none of the URLs is in
// the playlist it comes back exactly as it was.
std::vector<Track> move(const QSet<QUrl> &urls, const std::optional<QUrl> &target, const std::vector<Track> &playlist);

// The playlist in the order of `urls` (a URL listed twice counts at its first place), tracks
// not listed after the listed ones in folder order, renumbered from 0.
std::vector<Track> applyOrder(const std::vector<Track> &playlist, const std::vector<QUrl> &urls);

// The URLs in folder order: what undoing a reorder puts back with applyOrder.
std::vector<QUrl> orderedURLs(const std::vector<Track> &playlist);
// The URLs as the tracks stand.
std::vector<QUrl> urls(const std::vector<Track> &playlist);

} // namespace Playlist
} // namespace moravel
