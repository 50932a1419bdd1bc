#pragma once

#include "core/tracks/TrackSortKey.h"

namespace moravel {

// The track list's sort: the key and its direction. Starts as folder order, ascending, at
// every launch; never stored.
struct TrackSort {
    TrackSortKey key = TrackSortKey::folderOrder;
    SortDirection direction = SortDirection::ascending;

    friend bool operator==(const TrackSort &, const TrackSort &) = default;
};

} // namespace moravel
