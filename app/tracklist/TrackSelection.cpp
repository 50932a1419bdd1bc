/*
 * Turns clicks on the track table into selections, a cursor, an anchor and play or rating
 * requests, by free functions that keep nothing between calls. A click runs from clickKind through
 * proposal, which works on bare row numbers, to resolve, which swaps header, filler and cover
 * clicks for whole albums. The rows resolve returns are ascending and unique, the form that cursor
 * and proposal expect back as the selection. Tracks leave as URLs and not as rows, so they still
 * mean the same track after the rows are rebuilt.
 */
#include "app/tracklist/TrackSelection.h"

#include "app/tracklist/TrackCells.h"

#include <algorithm>

namespace moravel::TrackSelection {

namespace {

// Needs ascending rows: the binary search can miss a row that is present in an unsorted list.
bool contains(std::span<const int> sorted, int row)
{
    return std::binary_search(sorted.begin(), sorted.end(), row);
}

// Both ends are included and may come in either order, so a shift click above the anchor works
// too: 7 to 4 adds 4, 5, 6 and 7.
void addRange(std::vector<int> &rows, int from, int to)
{
    if (from > to)
        std::swap(from, to);
    for (int row = from; row <= to; ++row)
        rows.push_back(row);
}

std::vector<int> sortedUnique(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void addAlbum(std::vector<int> &out, const TrackTableRows &rows, int group)
{
    // The sign is tested before the cast, since -1 (no album) would become a huge size_t.
    if (group < 0 || size_t(group) >= rows.rowsByGroup.size())
        return;
    const TrackTableRows::Span &span = rows.rowsByGroup[size_t(group)];
    addRange(out, span.first, span.first + span.count - 1);
}

} // namespace

SelectionClick clickKind(Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    if (shift)
        return control ? SelectionClick::extendAdding : SelectionClick::extend;
    return control ? SelectionClick::toggle : SelectionClick::plain;
}

std::vector<int> proposal(SelectionClick click, int row, std::optional<int> anchor, std::span<const int> selected,
                          int rowCount)
{
    const bool inRows = row >= 0 && row < rowCount;
    std::vector<int> rows;
    switch (click) {
    case SelectionClick::plain:
        if (inRows)
            rows.push_back(row);
        break;
    // With 2 and 5 selected, a click on 5 leaves 2, and a click on 3 gives 2, 5, 3, put in order
    // at the end.
    case SelectionClick::toggle:
        rows.assign(selected.begin(), selected.end());
        if (inRows) {
            if (contains(selected, row))
                std::erase(rows, row);
            else
                rows.push_back(row);
        }
        break;
    case SelectionClick::extend:
    case SelectionClick::extendAdding:
        if (click == SelectionClick::extendAdding)
            rows.assign(selected.begin(), selected.end());
        if (inRows) {
            // An anchor outside the present rows counts as none, so the range shrinks to the
            // clicked row.
            const bool anchored = anchor && *anchor >= 0 && *anchor < rowCount;
            addRange(rows, anchored ? *anchor : row, row);
        }
        break;
    }
    // The clicked row was checked above, but rows copied from the selection were not; those past
    // the end of a list that has shrunk go here.
    std::erase_if(rows, [rowCount](int r) { return r < 0 || r >= rowCount; });
    // An added range may overlap the selection: 3 and 4 selected, anchor 4 and a click on 6 give
    // 3, 4, 4, 5, 6, which becomes 3 to 6.
    return sortedUnique(std::move(rows));
}

Resolved resolve(const TrackTableRows &rows, std::span<const int> proposed, bool coverClicked)
{
    Resolved resolved;
    const auto count = int(rows.entries.size());
    for (const int row : proposed) {
        if (row < 0 || row >= count)
            continue;
        const TrackTableEntry &entry = rows.entries[size_t(row)];
        // A cover click counts for the whole proposal, so a shift range ending in the cover column
        // takes every album it touches. A track without an album has group -1 and still adds
        // itself.
        const bool wholeAlbum = entry.kind != TrackTableEntry::Kind::track || (coverClicked && entry.group >= 0);
        if (wholeAlbum) {
            addAlbum(resolved.rows, rows, entry.group);
            resolved.pickedAlbum = true;
        } else {
            resolved.rows.push_back(row);
        }
    }
    // An album is added once for each of its rows proposed. With a header at row 0 and tracks at 1
    // to 3, proposing 0 and 1 in the cover column collects 1, 2, 3, 1, 2, 3; this leaves 1, 2, 3.
    resolved.rows = sortedUnique(std::move(resolved.rows));
    return resolved;
}

bool settlesOnRelease(SelectionClick click, int row, bool rowSelected)
{
    return click == SelectionClick::plain && row >= 0 && rowSelected;
}

QSet<QUrl> trackURLs(const TrackTableState &state, std::span<const int> rows)
{
    QSet<QUrl> urls;
    urls.reserve(qsizetype(rows.size()));
    for (const int row : rows)
        if (const Track *track = state.trackAt(row))
            urls.insert(track->url);
    return urls;
}

std::optional<QUrl> cursor(const TrackTableState &state, std::optional<int> clickedRow, std::span<const int> selected)
{
    if (clickedRow && contains(selected, *clickedRow))
        if (const Track *track = state.trackAt(*clickedRow))
            return track->url;
    if (!selected.empty())
        if (const Track *track = state.trackAt(selected.front()))
            return track->url;
    return std::nullopt;
}

std::optional<QUrl> anchorAfterClick(const TrackTableState &state, SelectionClick click, int row,
                                     std::span<const int> selected, const std::optional<QUrl> &anchor)
{
    if (click == SelectionClick::extend || click == SelectionClick::extendAdding)
        return anchor;
    // The selection is not asked here: a toggle that takes the row out still puts the anchor on
    // it.
    if (const Track *track = state.trackAt(row))
        return track->url;
    if (!selected.empty())
        if (const Track *track = state.trackAt(selected.front()))
            return track->url;
    // Reached when neither the click nor the selection gives a track, as for a plain click below
    // the last row; the old anchor stays.
    return anchor;
}

DoubleClick doubleClick(const TrackTableState &state, int row, bool coverClicked)
{
    const auto &entries = state.entries();
    if (row < 0 || size_t(row) >= entries.size())
        return {};
    const TrackTableEntry &entry = entries[size_t(row)];
    // The group test lets a cover click in an ungrouped list fall through to the track.
    if (entry.group >= 0 && (entry.kind != TrackTableEntry::Kind::track || coverClicked))
        return {std::nullopt, entry.group};
    if (const Track *track = state.trackAt(row))
        return {track->url, std::nullopt};
    return {};
}

std::optional<StarClick> starClick(const TrackTableState &state, int row, int stars)
{
    const Track *track = state.trackAt(row);
    if (!track)
        return std::nullopt;
    return StarClick{track->url, TrackCells::ratingAfterStarClick(track->rating, stars)};
}

int hoverRow(bool windowActive, bool pointerInView, int rowAtPointer)
{
    return windowActive && pointerInView ? rowAtPointer : -1;
}

} // namespace moravel::TrackSelection
