/*
 * Works out what a drag of rows carries and where its tracks land, reading the table state without
 * changing it. On the way out, draggedTracks turns the pressed row and selection into URLs, and
 * mimeData packs them. On the way in the results chain: dropPlace turns a height into a gap
 * between rows, dropRow moves that gap off albums it would split, and insertionTrack names the
 * track that follows it.
 */
#include "app/tracklist/TrackDragDrop.h"

#include "core/base/FileName.h"
#include "platform/LocalPath.h"

#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace moravel::TrackDragDrop {

std::vector<QUrl> draggedTracks(const TrackTableState &state, int pressedRow, std::span<const int> selectedRows)
{
    std::vector<int> rows;
    if (std::find(selectedRows.begin(), selectedRows.end(), pressedRow) != selectedRows.end())
        rows.assign(selectedRows.begin(), selectedRows.end());
    else
        rows.push_back(pressedRow);
    // The selection may come in any order; sorting makes the dragged tracks keep their order in
    // the list.
    std::sort(rows.begin(), rows.end());
    std::vector<QUrl> urls;
    for (const int row : rows)
        if (const Track *track = state.trackAt(row))
            urls.push_back(track->url);
    return urls;
}

int dropPlace(double contentY, double rowHeight, int rowCount)
{
    // Written as a negation so that a NaN height is refused along with zero and negative ones.
    if (!(rowHeight > 0) || rowCount <= 0)
        return 0;
    // With rows 20 high, 29 gives floor(1.95) = 1 and 30 gives 2. The clamp comes before the cast,
    // since casting a double outside int's range is undefined.
    const double place = std::floor(contentY / rowHeight + 0.5);
    return int(std::clamp(place, 0.0, double(rowCount)));
}

int dropRow(const TrackTableState &state, int place, std::span<const QUrl> dragged)
{
    const auto &entries = state.entries();
    const int count = int(entries.size());
    if (!state.isGrouped() || place < 0 || place >= count)
        return place;
    const TrackTableEntry &at = entries[size_t(place)];
    if (at.kind == TrackTableEntry::Kind::header || at.group < 0)
        return place;
    const int album = at.group;

    // Tracks rearranged inside their own album stay where they are dropped.
    QSet<int> draggedAlbums;
    // URLs that are not in the list, and tracks without an album, add nothing to the set.
    for (const QUrl &url : dragged)
        if (const auto row = state.row(url); row && entries[size_t(*row)].group >= 0)
            draggedAlbums.insert(entries[size_t(*row)].group);
    const auto &spans = state.rows().rowsByGroup;
    const int albumTracks = size_t(album) < spans.size() ? spans[size_t(album)].count : 0;
    if (draggedAlbums == QSet<int>{album} && int(dragged.size()) < albumTracks)
        return place;

    // For an album on rows 4 to 9, end is 10: place 6 goes to 4, place 8 to 10, and place 7, three
    // from both, to 4.
    int first = place;
    while (first > 0 && entries[size_t(first - 1)].group == album)
        --first;
    int end = place;
    while (end < count && entries[size_t(end)].group == album)
        ++end;
    return end - place < place - first ? end : first;
}

std::optional<QUrl> insertionTrack(const TrackTableState &state, int row)
{
    const int count = int(state.entries().size());
    for (int r = std::max(row, 0); r < count; ++r)
        if (const Track *track = state.trackAt(r))
            return track->url;
    return std::nullopt;
}

// The object has no parent, so the caller owns it until it hands it on.
QMimeData *mimeData(std::span<const QUrl> tracks)
{
    auto *data = new QMimeData;
    // The list is written here rather than by setUrls, which would write a name that is not
    // UTF-8 in other bytes than its own; the file manager opens what it reads.
    QByteArray uris;
    QByteArray paths;
    for (const QUrl &url : tracks) {
        uris += LocalPath::encodedUrl(url) + "\r\n";
        paths += LocalPath::encode(FileName::pathOf(url)) + '\n';
    }
    data->setData(QStringLiteral("text/uri-list"), uris);
    data->setData(QString::fromLatin1(rowType), paths);
    return data;
}

} // namespace moravel::TrackDragDrop
