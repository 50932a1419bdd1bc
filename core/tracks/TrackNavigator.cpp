#include "core/tracks/TrackNavigator.h"

#include <algorithm>

namespace moravel::TrackNavigator {

namespace {
std::optional<qint64> rowOf(const std::optional<QUrl> &url, const std::vector<Track> &tracks)
{
    if (!url)
        return std::nullopt;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].url == *url)
            return qint64(i);
    return std::nullopt;
}
} // namespace

std::optional<Track> nextPlayable(const std::optional<QUrl> &url, const std::vector<Track> &tracks, int offset)
{
    if (offset == 0 || tracks.empty())
        return std::nullopt;
    const qint64 count = qint64(tracks.size());
    qint64 row;
    if (const auto known = rowOf(url, tracks))
        row = *known + offset; // 64-bit, so a far offset cannot overflow
    else
        row = offset < 0 ? count - 1 : 0;
    const qint64 step = offset < 0 ? -1 : 1;
    for (; row >= 0 && row < count; row += step) {
        if (!tracks[size_t(row)].isUnplayable)
            return tracks[size_t(row)];
    }
    return std::nullopt;
}

std::optional<Track> firstPlayable(const std::vector<Track> &tracks)
{
    for (const Track &t : tracks)
        if (!t.isUnplayable)
            return t;
    return std::nullopt;
}

std::optional<Track> clampedStep(const std::optional<QUrl> &url, const std::vector<Track> &tracks, int offset)
{
    if (tracks.empty())
        return std::nullopt;
    const qint64 count = qint64(tracks.size());
    if (const auto known = rowOf(url, tracks))
        return tracks[size_t(std::clamp<qint64>(*known + offset, 0, count - 1))];
    return offset <= 0 ? tracks.back() : tracks.front();
}

} // namespace moravel::TrackNavigator
