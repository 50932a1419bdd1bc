/*
 * Finds the row a step lands on, then turns that row into a track or a position. The row rules are
 * templates that need only `size()` and `[]`, so a plain list of tracks and a `TrackRows` view
 * share them. An empty optional passes from the rules through `trackAt` or `positionAt` to the
 * caller.
 */
#include "core/tracks/TrackNavigator.h"

#include <algorithm>

namespace moravel::TrackNavigator {

namespace {

// A linear search: with the same url in several rows, the first one counts.
template<typename Rows>
std::optional<qint64> rowOf(const std::optional<QUrl> &url, const Rows &rows)
{
    if (!url)
        return std::nullopt;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].url == *url)
            return qint64(i);
    return std::nullopt;
}

// The rules below give rows; the two forms of each operation give the row's track or position.
template<typename Rows>
std::optional<size_t> nextPlayableRow(const std::optional<QUrl> &url, const Rows &rows, int offset)
{
    if (offset == 0 || rows.size() == 0)
        return std::nullopt;
    const qint64 count = qint64(rows.size());
    qint64 row;
    // The offset is applied once, then the walk goes on row by row: from row 2 with offset 3 it
    // tries 5, then 6, until a track is playable or the list ends.
    if (const auto known = rowOf(url, rows))
        row = *known + offset; // 64-bit, so a far offset cannot overflow
    else
        row = offset < 0 ? count - 1 : 0;
    const qint64 step = offset < 0 ? -1 : 1;
    for (; row >= 0 && row < count; row += step) {
        if (!rows[size_t(row)].isUnplayable)
            return size_t(row);
    }
    return std::nullopt;
}

template<typename Rows>
std::optional<size_t> firstPlayableRow(const Rows &rows)
{
    for (size_t row = 0; row < rows.size(); ++row)
        if (!rows[row].isUnplayable)
            return row;
    return std::nullopt;
}

template<typename Rows>
std::optional<size_t> clampedStepRow(const std::optional<QUrl> &url, const Rows &rows, int offset)
{
    if (rows.size() == 0)
        return std::nullopt;
    const qint64 count = qint64(rows.size());
    // The empty list has returned above, so the upper bound is never below 0. Row 8 of 10 with
    // offset 5 gives row 9.
    if (const auto known = rowOf(url, rows))
        return size_t(std::clamp<qint64>(*known + offset, 0, count - 1));
    return offset <= 0 ? rows.size() - 1 : 0;
}

std::optional<Track> trackAt(const std::vector<Track> &tracks, std::optional<size_t> row)
{
    return row ? std::optional(tracks[*row]) : std::nullopt;
}

// With an order of {7, 2, 5}, row 1 gives position 2.
std::optional<TrackIndex> positionAt(const TrackIndices &order, std::optional<size_t> row)
{
    return row ? std::optional(order[*row]) : std::nullopt;
}

} // namespace

std::optional<Track> nextPlayable(const std::optional<QUrl> &url, const std::vector<Track> &tracks, int offset)
{
    return trackAt(tracks, nextPlayableRow(url, tracks, offset));
}

std::optional<Track> firstPlayable(const std::vector<Track> &tracks)
{
    return trackAt(tracks, firstPlayableRow(tracks));
}

std::optional<Track> clampedStep(const std::optional<QUrl> &url, const std::vector<Track> &tracks, int offset)
{
    return trackAt(tracks, clampedStepRow(url, tracks, offset));
}

std::optional<TrackIndex> nextPlayable(const std::optional<QUrl> &url, const std::vector<Track> &tracks,
                                       const TrackIndices &order, int offset)
{
    // The url is looked up in `order` alone, so a track that is in `tracks` but not in `order`
    // counts as unknown.
    return positionAt(order, nextPlayableRow(url, TrackRows{tracks, order}, offset));
}

std::optional<TrackIndex> firstPlayable(const std::vector<Track> &tracks, const TrackIndices &order)
{
    return positionAt(order, firstPlayableRow(TrackRows{tracks, order}));
}

std::optional<TrackIndex> clampedStep(const std::optional<QUrl> &url, const std::vector<Track> &tracks,
                                      const TrackIndices &order, int offset)
{
    return positionAt(order, clampedStepRow(url, TrackRows{tracks, order}, offset));
}

} // namespace moravel::TrackNavigator
