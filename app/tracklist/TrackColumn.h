#pragma once

#include "core/tracks/TrackSortKey.h"
#include "session/TrackSort.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace moravel {

// The 21 columns of the track list, in their fixed order: the order a new table adds them in,
// the order of the header menu, and the index of every lookup below.
enum class TrackColumn {
    cover,
    index,
    artist,
    title,
    time,
    bpm,
    key,
    format,
    bitrate,
    sampleRate,
    size,
    genre,
    album,
    year,
    fileName,
    dateAdded,
    comment,
    loudness,
    cutoff,
    rating,
    rowCover,
};

namespace TrackColumns {

inline constexpr int count = 21;

// What a column is when a table is made; the saved layout overrides width, order and hidden.
struct Definition {
    const char *identifier;
    const char *title;
    int width; // points
    int minimumWidth;
    int maximumWidth;
    bool headerAlignsRight;
    bool hiddenWhenNew;
};

const std::array<TrackColumn, count> &allCases();
const Definition &definition(TrackColumn column);

// "cover", "index", "rowCover" …
QString rawValue(TrackColumn column);
// The column of an identifier; identifiers are case sensitive ("Rating" is none).
std::optional<TrackColumn> fromRawValue(QStringView identifier);
// "#", "Artist" …; empty for the two cover columns.
QString title(TrackColumn column);

// The key a click on the column's header asks for; none for the two cover columns, whose
// header sorts by album instead (`headerSortKey`).
std::optional<TrackSortKey> sortKey(TrackColumn column);
// The key a click on the header sorts by: the column's own, album for the cover columns.
TrackSortKey headerSortKey(TrackColumn column);
// The first column standing for the key: "index" for folder order, otherwise the column of the
// same name; never a cover column.
std::optional<TrackColumn> fromSortKey(TrackSortKey key);
// The direction of a first click: descending for "rating" only.
SortDirection firstClickDirection(TrackColumn column);

// Whether the column's header shows the sort of the list: the column of the sort key ("#" for
// folder order), and the album cover column as well while the list is sorted by album.
bool showsSort(TrackColumn column, TrackSortKey key);

// The sort a click on the column's header asks for while the list is sorted by `current`: the
// same key again turns its direction round; another key starts in the column's first-click
// direction. Both cover columns stand for album.
TrackSort headerClickSort(TrackColumn column, const TrackSort &current);

// Whether the column standing at position `from` may be dragged to position `to`, with the two
// cover columns standing at `coverPosition` and `rowCoverPosition` (-1 when absent): the cover
// columns never move, and nothing is dropped on their places.
bool mayReorder(int from, int to, int coverPosition, int rowCoverPosition);
// Where a column stood before the column at `from` moved to `to`, given where it stands now.
int positionBeforeMove(int now, int from, int to);

// The header's tooltip; none for every column but the two cover columns.
std::optional<QString> headerToolTip(TrackColumn column);

// The columns drawn in the right-aligned monospaced style: "#", time, BPM, key, bitrate, kHz,
// size, year, date added, LUFS and cutoff.
bool isNumeric(TrackColumn column);
bool isCover(TrackColumn column);

} // namespace TrackColumns

// The name under which the column layout (order, widths, hidden columns) is kept in the user
// defaults; a layout kept under any other name is not used.
inline constexpr const char *trackListAutosaveName = "TrackList.v2";

} // namespace moravel
