#include "core/tracks/AlbumRowLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace moravel::AlbumRowLayout {

std::vector<AlbumRow> rows(const std::vector<AlbumGroup> &groups, int minimumRows)
{
    std::vector<AlbumRow> result;
    size_t total = 0;
    for (const AlbumGroup &g : groups)
        total += std::max(g.tracks.size() + 1, size_t(std::max(minimumRows, 1)));
    result.reserve(total);
    for (size_t i = 0; i < groups.size(); ++i) {
        const int group = int(i);
        result.push_back({AlbumRow::Kind::header(), group, 0});
        const int count = int(groups[i].tracks.size());
        for (int j = 0; j < count; ++j)
            result.push_back({AlbumRow::Kind::track(j), group, j + 1});
        for (int slice = count + 1; slice < minimumRows; ++slice)
            result.push_back({AlbumRow::Kind::filler(), group, slice});
    }
    return result;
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
