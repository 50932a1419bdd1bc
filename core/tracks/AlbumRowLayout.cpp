/*
 * Builds whole row lists on top of the header's templates. Each public overload only says how to
 * count a group's tracks, and one shared helper reserves the exact number of rows and collects
 * them. The rows hold positions rather than tracks, so they fit only the groups they were made
 * from.
 */
#include "core/tracks/AlbumRowLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace moravel::AlbumRowLayout {

namespace {

template<typename Groups, typename CountOf>
std::vector<AlbumRow> rowsOf(const Groups &groups, CountOf countOf, int minimumRows)
{
    std::vector<AlbumRow> result;
    result.reserve(rowCount(groups, countOf, minimumRows));
    eachRow(groups, countOf, minimumRows, [&result](const AlbumRow &row) { result.push_back(row); });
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
    // Written as a negated comparison so that a NaN height also ends here.
    if (!(rowHeight > 0))
        return 1;
    // A partly covered row counts whole: a cover of 100 over rows of 24 gives 4.17, so 5.
    const double rows = std::ceil(coverSize / rowHeight);
    if (!(rows >= 1))
        return 1; // also a cover size that is not a number
    if (rows >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(rows);
}

} // namespace moravel::AlbumRowLayout
