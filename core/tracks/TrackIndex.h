#pragma once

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

} // namespace moravel
