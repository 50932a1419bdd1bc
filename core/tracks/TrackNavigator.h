#pragma once

#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"

#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

// Which track a step through a list lands on, for playback control and for moving the
// selection with the keyboard.
namespace TrackNavigator {

// The first playable track from `offset` rows away from `url`, walking in the offset's
// direction without wrapping. Without `url` (or with one not in the list) the walk starts
// at the last row for a negative offset and at the first for a positive one. An offset of
// 0 gives none.
std::optional<Track> nextPlayable(const std::optional<QUrl> &url, const std::vector<Track> &tracks, int offset);
std::optional<Track> firstPlayable(const std::vector<Track> &tracks);
// The track `offset` rows away, held to the list; unplayable tracks count. Without a known
// `url`: the last track for an offset of 0 or below, the first for a positive one.
std::optional<Track> clampedStep(const std::optional<QUrl> &url, const std::vector<Track> &tracks, int offset);

// The same three over a list given as positions into `tracks` (the visible order): they
// walk `order` and give the position, in `tracks`, of the track they land on.
std::optional<TrackIndex> nextPlayable(const std::optional<QUrl> &url, const std::vector<Track> &tracks,
                                       const TrackIndices &order, int offset);
std::optional<TrackIndex> firstPlayable(const std::vector<Track> &tracks, const TrackIndices &order);
std::optional<TrackIndex> clampedStep(const std::optional<QUrl> &url, const std::vector<Track> &tracks,
                                      const TrackIndices &order, int offset);

} // namespace TrackNavigator
} // namespace moravel
