#pragma once

#include "app/tracklist/TrackColumn.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace moravel {

// The track list's column layout as it is kept between runs: every column in the order shown,
// with its width and whether it is hidden. Stored in the user defaults under
// `trackListAutosaveName` as compact JSON: {"columns":[{"id":"cover","width":120,"hidden":false},…]}.
struct TrackColumnLayout {
    struct Column {
        TrackColumn column = TrackColumn::cover;
        int width = 0;
        bool hidden = false;
        friend bool operator==(const Column &, const Column &) = default;
    };

    // Left to right, each of the 21 columns once.
    std::vector<Column> columns;

    // A new table's layout: the columns in their fixed order at their first widths, "Album"
    // through "Rating" hidden.
    static TrackColumnLayout standard();

    QByteArray encoded() const;
    // A stored layout: unknown and repeated identifiers are dropped; a column it lacks keeps
    // its place and state of the standard layout; every width is brought within its column's
    // limits. None when the text is not such a layout at all.
    static std::optional<TrackColumnLayout> decoded(const QByteArray &text);

    // The small cover column never stands further right than second: from the third place on
    // it is moved to the second; first and second stay.
    void keepRowCoverNearFront();

    int position(TrackColumn column) const;

    friend bool operator==(const TrackColumnLayout &, const TrackColumnLayout &) = default;
};

// A width brought within the column's minimum and maximum.
int clampedColumnWidth(TrackColumn column, double width);

} // namespace moravel
