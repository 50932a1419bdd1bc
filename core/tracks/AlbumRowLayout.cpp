#include "core/tracks/AlbumRowLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace moravel::AlbumRowLayout {

namespace {

// The rows of groups of these track counts.
template<typename Groups, typename CountOf>
std::vector<AlbumRow> rowsOf(const Groups &groups, CountOf countOf, int minimumRows)
{
    std::vector<AlbumRow> result;
    size_t total = 0;
    for (const auto &g : groups)
        total += std::max(size_t(countOf(g)) + 1, size_t(std::max(minimumRows, 1)));
    result.reserve(total);
    int group = 0;
    for (const auto &g : groups) {
        result.push_back({AlbumRow::Kind::header(), group, 0});
        const int count = int(countOf(g));
        for (int j = 0; j < count; ++j)
            result.push_back({AlbumRow::Kind::track(j), group, j + 1});
        for (int slice = count + 1; slice < minimumRows; ++slice)
            result.push_back({AlbumRow::Kind::filler(), group, slice});
        ++group;
    }
    return result;
}

} // namespace

std::vector<AlbumRow> rows(const std::vector<AlbumGroup> &groups, int minimumRows)
{
    return rowsOf(groups, [](const AlbumGroup &g) { return g.tracks.size(); }, minimumRows);
}

std::vector<AlbumRow> rows(std::span<const AlbumGrouping::Group> groups, int minimumRows)
{
    return rowsOf(groups, [](const AlbumGrouping::Group &g) { return g.count; }, minimumRows);
}

std::vector<AlbumRow> rows(const AlbumGrouping &grouping, int minimumRows)
{
    return rows(std::span<const AlbumGrouping::Group>(grouping.groups), minimumRows);
}

int rowsPerCover(double coverSize, double rowHeight)
{
    if (!(rowHeight > 0))
        return 1;
    const double rows = std::ceil(coverSize / rowHeight);
    if (!(rows >= 1))
        return 1; // also a cover size that is not a number
    if (rows >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(rows);
}

} // namespace moravel::AlbumRowLayout
