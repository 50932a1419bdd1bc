#pragma once

#include "core/tracks/AlbumGrouping.h"
#include "core/tracks/Track.h"

#include <QUrl>

#include <optional>
#include <span>
#include <vector>

namespace moravel {

// One row of the track table: a track, an album's header, or an empty row that lengthens a
// short album so that its cover fits.
struct TrackTableEntry {
    enum class Kind : quint8 { track, header, filler };

    Kind kind = Kind::track;
    // The album's index in the groups; -1 for a track of an ungrouped list.
    int group = -1;
    // The row's place in its album's block (0 for the header, 1 for the first track), which
    // decides the strip of the cover it carries; 0 in an ungrouped list.
    int slice = 0;
    // For a track: its place in the visible list.
    int track = -1;

    friend bool operator==(const TrackTableEntry &, const TrackTableEntry &) = default;
};

// The rows of the table and the maps that find them again.
struct TrackTableRows {
    std::vector<TrackTableEntry> entries;
    // Each track's row, by its place in the visible list: found by position, so that a new
    // list costs a walk over integers and not a hash of every URL.
    std::vector<int> rowOfTrack;
    // Per album, the rows of its tracks: `count` rows from `first` (headers and fillers are
    // never among them).
    struct Span {
        int first = 0;
        int count = 0;
        friend bool operator==(const Span &, const Span &) = default;
    };
    std::vector<Span> rowsByGroup;
    // How many rows one album cover spans in these rows.
    int rowsPerCover = 1;

    // The rows of a visible list of `trackCount` tracks: in a grouped list each album's header,
    // its tracks, then filler rows until its block has `rowsPerCover` rows; otherwise one row
    // per track. `groups` must be runs of the list (a group past its end makes it ungrouped).
    static TrackTableRows build(size_t trackCount, const std::vector<AlbumGrouping::Group> &groups, int rowsPerCover);
    // The same made in place, keeping the room these rows had: a list rebuilt at about its size
    // (a regroup while tags load) writes into memory already there.
    void rebuild(size_t trackCount, const std::vector<AlbumGrouping::Group> &groups, int perCover);

    // The row of the track at a place in the visible list; none out of range.
    std::optional<int> rowOfPlace(int place) const
    {
        if (place < 0 || size_t(place) >= rowOfTrack.size() || rowOfTrack[size_t(place)] < 0)
            return std::nullopt;
        return rowOfTrack[size_t(place)];
    }
};

namespace TrackTableLayout {

// No album cover spans more rows than this, whatever width and row height it is given: the
// widest cover column at the lowest rows spans 16.
inline constexpr int maximumRowsPerCover = 64;

// Rows one album cover spans: the cover column's width over the row height, rounded up, at
// least 1; 1 when there is no cover column showing (`coverWidth` none) or the rows have no
// height; never more than `maximumRowsPerCover`.
int rowsPerCover(std::optional<double> coverWidth, double rowHeight);

// The table's row height: the density's, or the text size plus 8 when that is taller; rounded up
// to whole pixels.
double rowHeight(double densityRowHeight, double textSize);

// Whether a new visible list lays out in the same rows as the stored one (its tracks' URLs, in
// order, and its albums): the same URLs in the same order and the same albums (id, title,
// artist and runs of tracks); other track fields and the albums' folder release names may
// differ. A position past the playlist's end is no track, so never the same.
bool hasSameLayout(const std::vector<QUrl> &storedURLs, const std::vector<AlbumGrouping::Group> &storedGroups,
                   std::span<const Track> playlist, std::span<const TrackIndex> order,
                   std::span<const AlbumGrouping::Group> groups);
// The album fields that decide the rows (id, title, artist and the run of tracks).
bool sameAlbumRows(const AlbumGrouping::Group &a, const AlbumGrouping::Group &b);

} // namespace TrackTableLayout

} // namespace moravel
