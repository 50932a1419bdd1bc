#pragma once

#include "app/tracklist/TrackTableState.h"

#include <QSet>
#include <QUrl>

#include <optional>
#include <span>
#include <vector>

namespace moravel {

// How a click on a row of the track list asks to change the selection, by the keys held.
enum class SelectionClick {
    // No Shift or Ctrl: the row alone.
    plain,
    // Ctrl: the row added to the selection, or taken out of it.
    toggle,
    // Shift: the rows from the anchor to the row.
    extend,
    // Ctrl and Shift: those rows added to the selection.
    extendAdding,
};

// The track list's selection rules, on rows and the table's row model alone: what a click
// proposes, how albums are picked whole, where the cursor goes, and what a double click or a
// star click asks for. The view only feeds them clicks.
//
// Header and filler rows are never selected themselves: any of them in a proposal stands for
// its album's tracks, and so does a track row clicked in the album cover column.
namespace TrackSelection {

// Shift extends, Ctrl toggles; Alt and Meta do not count.
SelectionClick clickKind(Qt::KeyboardModifiers modifiers);

// The rows a click on `row` proposes, ascending and within `rowCount`, before the album rule:
// plain: the row; toggle: the selection with the row added, or taken out when it is selected;
// extend: the rows from the anchor to the row (the row alone without an anchor); extendAdding:
// the selection and those rows. A click below the last row (`row` -1) proposes nothing for
// plain and extend (the selection empties) and keeps the selection for the others.
std::vector<int> proposal(SelectionClick click, int row, std::optional<int> anchor, std::span<const int> selected,
                          int rowCount);

struct Resolved {
    // Ascending track rows.
    std::vector<int> rows;
    // Whether a whole album was picked (a header or filler row, or a track in the cover column).
    bool pickedAlbum = false;
    friend bool operator==(const Resolved &, const Resolved &) = default;
};

// The rows to select for a proposal: rows outside the entries are skipped; a header or filler
// row adds its album's track rows, and so does a track row of an album when the click was in
// the cover column; any other track row adds itself.
Resolved resolve(const TrackTableRows &rows, std::span<const int> proposed, bool coverClicked);

// Whether a click changes the selection only when the button comes up: a plain press on a row
// that is already selected keeps the selection (a drag takes all of it); released without a
// drag, it settles on that row (or its album in the cover column).
bool settlesOnRelease(SelectionClick click, int row, bool rowSelected);

// The URLs of the tracks among `rows`; header and filler rows give none.
QSet<QUrl> trackURLs(const TrackTableState &state, std::span<const int> rows);

// The cursor once the selection is `selected` (ascending rows): the clicked row's track when it
// is selected, else the first selected row's track, else none.
std::optional<QUrl> cursor(const TrackTableState &state, std::optional<int> clickedRow, std::span<const int> selected);

// Where shift ranges start after a click: plain and toggle clicks start them at the clicked track
// (at the first selected track for a header or filler row); shift clicks keep the anchor.
std::optional<QUrl> anchorAfterClick(const TrackTableState &state, SelectionClick click, int row,
                                     std::span<const int> selected, const std::optional<QUrl> &anchor);

// What a double click plays: an album for its header or filler row, or for a track clicked in the
// cover column; otherwise the track. Nothing for a row outside the entries.
struct DoubleClick {
    std::optional<QUrl> track;
    std::optional<int> group;
    friend bool operator==(const DoubleClick &, const DoubleClick &) = default;
};
DoubleClick doubleClick(const TrackTableState &state, int row, bool coverClicked);

// A click on star `stars` (1 to 5) of a row: the track and the rating it asks for, 0 (none)
// when the track has that rating already; none for a row without a track.
struct StarClick {
    QUrl track;
    int stars = 0;
    friend bool operator==(const StarClick &, const StarClick &) = default;
};
std::optional<StarClick> starClick(const TrackTableState &state, int row, int stars);

// The row under the pointer: -1 unless the table's window is the active one and the pointer is
// within the rows on screen.
int hoverRow(bool windowActive, bool pointerInView, int rowAtPointer);

} // namespace TrackSelection

} // namespace moravel
