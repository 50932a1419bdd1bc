#include "app/tracklist/TrackCovers.h"

#include "core/base/FileName.h"
#include "core/tracks/AlbumGrouper.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace moravel::TrackCovers {

int pixels(std::optional<double> columnWidth, double scale)
{
    if (!columnWidth || !(*columnWidth > 0) || !(scale > 0))
        return defaultPixels;
    const double steps = std::ceil(*columnWidth * scale / pixelStep);
    return std::max(1, int(steps)) * pixelStep;
}

std::optional<QString> albumKey(const TrackTableState &state, int group)
{
    const auto &groups = state.groups();
    if (group < 0 || size_t(group) >= groups.size())
        return std::nullopt;
    const AlbumGrouping::Group &g = groups[size_t(group)];
    if (g.count == 0 || g.first >= state.urls().size())
        return std::nullopt;
    return FileName::pathOf(state.urls()[g.first]);
}

QString rowKey(const Track &track)
{
    return rowKeyOfAlbum(AlbumGrouper::defaultGroupKey(track));
}

QString rowKeyOfAlbum(const QString &albumKey)
{
    return QStringLiteral("row\n") + albumKey;
}

std::vector<QUrl> albumSources(const TrackTableState &state, int group)
{
    std::vector<QUrl> urls;
    const auto &groups = state.groups();
    if (group < 0 || size_t(group) >= groups.size())
        return urls;
    const AlbumGrouping::Group &g = groups[size_t(group)];
    const std::vector<QUrl> &shown = state.urls();
    const size_t end = std::min(g.first + g.count, shown.size());
    if (g.first < end)
        urls.assign(shown.begin() + std::ptrdiff_t(g.first), shown.begin() + std::ptrdiff_t(end));
    return urls;
}

QHash<QString, std::vector<QUrl>> albumURLs(const TrackRows &tracks)
{
    std::vector<size_t> byFolder(tracks.size());
    std::iota(byFolder.begin(), byFolder.end(), size_t(0));
    std::stable_sort(byFolder.begin(), byFolder.end(),
                     [&](size_t a, size_t b) { return tracks[a].folderIndex < tracks[b].folderIndex; });
    QHash<QString, std::vector<QUrl>> map;
    for (const size_t i : byFolder)
        map[AlbumGrouper::defaultGroupKey(tracks[i])].push_back(tracks[i].url);
    return map;
}

std::vector<int> albumCoverRows(const TrackTableState &state, const QString &key)
{
    std::vector<bool> matches(state.groups().size(), false);
    bool any = false;
    for (size_t g = 0; g < matches.size(); ++g)
        if (albumKey(state, int(g)) == key)
            matches[g] = any = true;
    std::vector<int> rows;
    if (!any)
        return rows;
    const auto &entries = state.entries();
    for (size_t row = 0; row < entries.size(); ++row) {
        const int g = entries[row].group;
        if (g >= 0 && size_t(g) < matches.size() && matches[size_t(g)])
            rows.push_back(int(row));
    }
    return rows;
}

std::vector<int> rowCoverRows(const TrackTableState &state, const QString &key,
                              std::optional<std::pair<int, int>> visible)
{
    std::vector<int> rows;
    const int count = int(state.entries().size());
    if (!visible || count == 0)
        return rows;
    const int first = std::max(0, visible->first - rowCoverReloadMargin);
    const int last = std::min(count - 1, visible->second + rowCoverReloadMargin);
    for (int row = first; row <= last; ++row)
        if (const Track *track = state.trackAt(row); track && rowKey(*track) == key)
            rows.push_back(row);
    return rows;
}

} // namespace moravel::TrackCovers
