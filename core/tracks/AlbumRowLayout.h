#pragma once

#include "core/tracks/AlbumGroup.h"
#include "core/tracks/AlbumGrouping.h"
#include "core/tracks/AlbumRow.h"

#include <span>
#include <vector>

namespace moravel {

// Lays the album groups out as rows: a header, the tracks, and filler rows until the block
// is as tall as the cover beside it.
namespace AlbumRowLayout {

// Each group's block has at least `minimumRows` rows; slices count from 0 without gaps.
std::vector<AlbumRow> rows(const std::vector<AlbumGroup> &groups, int minimumRows);
// The same for groups over positions: a track row's trackIndex counts within its group, so
// the row's track is order[group.first + trackIndex].
std::vector<AlbumRow> rows(std::span<const AlbumGrouping::Group> groups, int minimumRows);
std::vector<AlbumRow> rows(const AlbumGrouping &grouping, int minimumRows);
// How many rows a square cover of that side spans: at least 1, and 1 for rows of no height.
int rowsPerCover(double coverSize, double rowHeight);

} // namespace AlbumRowLayout
} // namespace moravel
