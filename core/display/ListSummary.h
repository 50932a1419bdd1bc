#pragma once

#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"

#include <QString>

#include <vector>

namespace moravel {

// The status bar's summary of a list: "12 tracks · 104.2 MB · 48 min".
namespace ListSummary {

// The count, then the total size and the total duration when there is any.
QString text(const std::vector<Track> &tracks);
// The same for a list given as positions (the visible list), without copying a track.
QString text(const TrackRows &rows);
// "under a minute", "42 min", "1 h 5 min".
QString durationText(double seconds);

} // namespace ListSummary
} // namespace moravel
