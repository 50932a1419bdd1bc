/*
 * Answers questions about the track list's columns from one constant table and a few switches. The
 * enum value doubles as the index into that table, so table rows and enumerators must keep the
 * same order. Sorting runs through the identifier: sortKey looks it up among the sort keys, and
 * headerSortKey, fromSortKey, showsSort and headerClickSort build on its answer. The functions
 * about moving columns work on plain positions and do not know which column stands where.
 */
#include "app/tracklist/TrackColumn.h"

namespace moravel::TrackColumns {

namespace {

// identifier, title, width, min, max, right-aligned header, hidden when new
constexpr std::array<Definition, count> definitions{{
    {"cover", "", 120, 56, 320, false, false},
    {"index", "#", 40, 32, 2000, true, false},
    {"artist", "Artist", 180, 40, 2000, false, false},
    {"title", "Title", 300, 40, 2000, false, false},
    {"time", "Time", 56, 40, 2000, true, false},
    {"bpm", "BPM", 56, 40, 2000, true, false},
    {"key", "Key", 56, 40, 2000, true, false},
    {"format", "Format", 56, 40, 2000, false, false},
    {"bitrate", "Bitrate", 60, 40, 2000, true, false},
    {"sampleRate", "kHz", 56, 40, 2000, true, false},
    {"size", "Size", 72, 40, 2000, true, false},
    {"genre", "Genre", 120, 40, 2000, false, false},
    {"album", "Album", 180, 40, 2000, false, true},
    {"year", "Year", 48, 40, 2000, true, true},
    {"fileName", "File name", 240, 40, 2000, false, true},
    {"dateAdded", "Date added", 88, 40, 2000, true, true},
    {"comment", "Comment", 200, 40, 2000, false, true},
    {"loudness", "LUFS", 56, 40, 2000, true, true},
    {"cutoff", "Cutoff", 72, 40, 2000, true, true},
    {"rating", "Rating", 72, 40, 2000, false, true},
    {"rowCover", "", 24, 16, 48, false, false},
}};

} // namespace

const std::array<TrackColumn, count> &allCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::array<TrackColumn, count> columns = [] {
        std::array<TrackColumn, count> all{};
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = TrackColumn(i);
        return all;
    }();
    return columns;
}

const Definition &definition(TrackColumn column)
{
    return definitions[size_t(column)];
}

QString rawValue(TrackColumn column)
{
    // Saved layouts hold these identifiers and sortKey looks them up as key names, so renaming one
    // affects both.
    return QString::fromLatin1(definition(column).identifier);
}

std::optional<TrackColumn> fromRawValue(QStringView identifier)
{
    for (size_t i = 0; i < definitions.size(); ++i)
        if (identifier == QLatin1String(definitions[i].identifier))
            return TrackColumn(i);
    return std::nullopt;
}

QString title(TrackColumn column)
{
    return QString::fromLatin1(definition(column).title);
}

std::optional<TrackSortKey> sortKey(TrackColumn column)
{
    switch (column) {
    case TrackColumn::cover:
    case TrackColumn::rowCover:
        return std::nullopt;
    // Mapped by hand, because "#" does not get its key through its identifier.
    case TrackColumn::index:
        return TrackSortKey::folderOrder;
    default:
        // Every other column is named after its key.
        return TrackSortKeys::fromRawValue(rawValue(column));
    }
}

TrackSortKey headerSortKey(TrackColumn column)
{
    return sortKey(column).value_or(TrackSortKey::album);
}

std::optional<TrackColumn> fromSortKey(TrackSortKey key)
{
    // A cover column cannot match, since its empty sortKey differs from every key; for album the
    // answer is therefore the album column.
    for (TrackColumn column : allCases())
        if (sortKey(column) == key)
            return column;
    return std::nullopt;
}

SortDirection firstClickDirection(TrackColumn column)
{
    return column == TrackColumn::rating ? SortDirection::descending : SortDirection::ascending;
}

bool showsSort(TrackColumn column, TrackSortKey key)
{
    // rowCover answers false for every key: fromSortKey does not return it, and the second test
    // names cover alone.
    return fromSortKey(key) == column || (column == TrackColumn::cover && key == TrackSortKey::album);
}

TrackSort headerClickSort(TrackColumn column, const TrackSort &current)
{
    // With the list sorted by album ascending, a click on cover gives album descending. A click on
    // rating then gives rating descending, and a second one rating ascending.
    const TrackSortKey key = headerSortKey(column);
    if (key == current.key)
        return {key, current.direction == SortDirection::ascending ? SortDirection::descending : SortDirection::ascending};
    return {key, firstClickDirection(column)};
}

bool mayReorder(int from, int to, int coverPosition, int rowCoverPosition)
{
    // With the covers at 0 and 1, a move from 3 to 1 is refused and one from 3 to 2 allowed.
    for (const int fixed : {coverPosition, rowCoverPosition})
        if (fixed >= 0 && (from == fixed || to == fixed))
            return false;
    return true;
}

int positionBeforeMove(int now, int from, int to)
{
    if (now == to)
        return from;
    // Moving 1 to 3 turns A B C D into A C D B: places 1 and 2 now hold what stood at 2 and 3.
    if (from < to && now >= from && now < to)
        return now + 1;
    // The mirror case: moving 3 to 1 gives A D B C, so places 2 and 3 came from 1 and 2.
    if (from > to && now > to && now <= from)
        return now - 1;
    return now;
}

std::optional<QString> headerToolTip(TrackColumn column)
{
    switch (column) {
    case TrackColumn::cover:
        return QStringLiteral("Click to sort by album. Drag the edge to resize the covers");
    case TrackColumn::rowCover:
        return QStringLiteral("Click to sort by album");
    default:
        return std::nullopt;
    }
}

bool isNumeric(TrackColumn column)
{
    // These are the same columns whose definition right-aligns the header; a new numeric column
    // has to be entered in both places for header and cells to agree.
    switch (column) {
    case TrackColumn::index:
    case TrackColumn::time:
    case TrackColumn::bpm:
    case TrackColumn::key:
    case TrackColumn::bitrate:
    case TrackColumn::sampleRate:
    case TrackColumn::size:
    case TrackColumn::year:
    case TrackColumn::dateAdded:
    case TrackColumn::loudness:
    case TrackColumn::cutoff:
        return true;
    default:
        return false;
    }
}

bool isCover(TrackColumn column)
{
    return column == TrackColumn::cover || column == TrackColumn::rowCover;
}

} // namespace moravel::TrackColumns
