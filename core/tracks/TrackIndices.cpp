/*
 * Makes the position list that covers a whole list, and copies tracks out by position.
 */
#include "core/tracks/TrackIndices.h"

#include <numeric>

namespace moravel {

TrackIndices allTrackIndices(size_t count)
{
    TrackIndices indices(count);
    std::iota(indices.begin(), indices.end(), TrackIndex(0));
    return indices;
}

std::vector<Track> tracksAt(const std::vector<Track> &tracks, const TrackIndices &indices)
{
    std::vector<Track> result;
    result.reserve(indices.size());
    // Positions are not checked against the size of `tracks`; a repeated one is copied again.
    for (const TrackIndex i : indices)
        result.push_back(tracks[i]);
    return result;
}

} // namespace moravel
