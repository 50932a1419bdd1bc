#pragma once

#include "core/tracks/Track.h"

#include <QtGlobal>

#include <vector>

namespace moravel {

// A track's position in the one list that holds the tracks: the playlist, in folder order.
// What the track list shows of it (filtered, sorted, grouped) is a list of positions into it
// rather than a copy of its tracks: a track is some 500 bytes, a position 4, and a rebuild of
// the visible order on every keystroke must not copy the whole playlist. Such a list is valid
// only as long as the list of tracks it points into is unchanged; after any edit of the
// playlist it is built again.
using TrackIndex = quint32;
using TrackIndices = std::vector<TrackIndex>;

// 0, 1, … count − 1: every track of a list, in the list's order.
TrackIndices allTrackIndices(size_t count);

// The tracks at the positions, in the positions' order: for the few callers that want the
// tracks themselves.
std::vector<Track> tracksAt(const std::vector<Track> &tracks, const TrackIndices &indices);

// A list given as positions, read like a list of tracks without copying one: row r is the
// track at the r-th position. Valid while both lists it refers to are.
struct TrackRows {
    const std::vector<Track> &tracks;
    const TrackIndices &order;

    size_t size() const { return order.size(); }
    const Track &operator[](size_t row) const { return tracks[order[row]]; }
};

} // namespace moravel
