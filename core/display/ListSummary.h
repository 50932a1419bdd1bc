#pragma once

#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"

#include <QString>

#include <vector>

namespace moravel {

// The status bar's summary of a list: "12 tracks · 104.2 MB · 48 min".
namespace ListSummary {

// The sums a summary is made of. A long list keeps them and brings them up to date a track at a
// time: whole numbers, so that taking a track out gives back exactly the sums before it came.
struct Totals {
    std::size_t count = 0;
    __int128 bytes = 0;
    __int128 microseconds = 0;
    // Tracks whose length is too long to mean anything: while one is counted, no length shows.
    std::size_t endless = 0;

    void add(const Track &track);
    void remove(const Track &track);
    friend bool operator==(const Totals &, const Totals &) = default;
};
Totals totals(const TrackRows &rows);

// The count, then the total size and the total duration when there is any.
QString text(const Totals &totals);
QString text(const std::vector<Track> &tracks);
// The same for a list given as positions (the visible list), without copying a track.
QString text(const TrackRows &rows);
// "under a minute", "42 min", "1 h 5 min".
QString durationText(double seconds);

} // namespace ListSummary
} // namespace moravel
