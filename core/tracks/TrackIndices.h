#pragma once

#include "core/tracks/Track.h"
#include "core/tracks/TrackIndex.h"

#include <vector>

namespace moravel {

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
