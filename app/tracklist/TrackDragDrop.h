#pragma once

#include "app/tracklist/TrackTableState.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <span>
#include <vector>

class QMimeData;

namespace moravel {

// Rows dragged within the track list to reorder the playlist by hand, and out of it to the file
// manager, as plain rules on the row model.
//
// Drop places lie between rows: place r is just above row r, the row count just below the last.
// In a grouped list a drop never splits an album that is not the dragged tracks' own: it moves
// to the nearer end of that album (its header on a tie). A drag out is a list of the tracks'
// files that the file manager copies, and carries the files' paths under the list's own row
// type besides, which nothing reads back.
namespace TrackDragDrop {

// The list's own row type: one path per dragged track, a line feed after each.
inline constexpr const char *rowType = "com.moravel.player.row";

// The tracks a drag that starts on `pressedRow` takes, in row order: the selection when the
// row is selected, else that row alone; header and filler rows take nothing themselves.
std::vector<QUrl> draggedTracks(const TrackTableState &state, int pressedRow, std::span<const int> selectedRows);

// The drop place nearest to `contentY` (from the top of the first row), within 0 … rowCount.
int dropPlace(double contentY, double rowHeight, int rowCount);

// The drop place once albums are kept whole: unchanged in an ungrouped list, at the end of the
// list, on a header row or on a track without an album, and for tracks rearranged within their
// own album (all dragged tracks from it, and fewer than all of its tracks); otherwise the
// album's first row or the row after its end, whichever is nearer, the first on a tie.
int dropRow(const TrackTableState &state, int place, std::span<const QUrl> dragged);

// The track the dropped tracks go before: the first track at or after `row` (header and filler
// rows passed over); none at the end of the list.
std::optional<QUrl> insertionTrack(const TrackTableState &state, int row);

// What a drag of the tracks carries: their file URLs (a list the file manager copies) and the
// row type.
QMimeData *mimeData(std::span<const QUrl> tracks);

} // namespace TrackDragDrop

} // namespace moravel
