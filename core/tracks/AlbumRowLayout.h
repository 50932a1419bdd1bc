#pragma once

#include "core/tracks/AlbumGroup.h"
#include "core/tracks/AlbumGrouping.h"
#include "core/tracks/AlbumRow.h"

#include <algorithm>
#include <span>
#include <vector>

namespace moravel {

// Lays the album groups out as rows: a header, the tracks, and filler rows until the block
// is as tall as the cover beside it.
namespace AlbumRowLayout {

// The rows of groups of these track counts (`countOf(group)`), handed to `visit` one by one in
// order: what `rows` lists, for a caller that keeps rows of its own.
template<typename Groups, typename CountOf, typename Visit>
void eachRow(const Groups &groups, CountOf countOf, int minimumRows, Visit &&visit)
{
    int group = 0;
    for (const auto &g : groups) {
        visit(AlbumRow{AlbumRow::Kind::header(), group, 0});
        const int count = int(countOf(g));
        for (int j = 0; j < count; ++j)
            visit(AlbumRow{AlbumRow::Kind::track(j), group, j + 1});
        for (int slice = count + 1; slice < minimumRows; ++slice)
            visit(AlbumRow{AlbumRow::Kind::filler(), group, slice});
        ++group;
    }
}

// How many rows `eachRow` hands over.
template<typename Groups, typename CountOf>
size_t rowCount(const Groups &groups, CountOf countOf, int minimumRows)
{
    size_t total = 0;
    for (const auto &g : groups)
        total += std::max(size_t(countOf(g)) + 1, size_t(std::max(minimumRows, 1)));
    return total;
}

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
