/*
 * Lays a visible track list out as table rows and tells whether a stored layout still fits a new
 * list. One pass fills the entries, the row of each track and the row span of each album together,
 * so the three agree; changing one alone would break lookups. The layout functions supply the
 * numbers the pass depends on and the comparison that can spare a rebuild.
 */
#include "app/tracklist/TrackTableRows.h"

#include "core/base/SameURL.h"
#include "core/tracks/AlbumRowLayout.h"

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

// Whether every group is a run inside a list of `count` tracks.
bool groupsFit(const std::vector<AlbumGrouping::Group> &groups, size_t count)
{
    // Compared by subtraction, so that no sum of first and count can overflow; testing first
    // beforehand keeps the difference from going below zero. In a list of 10, a group of 3 from
    // place 8 fails, as only 2 remain.
    return std::all_of(groups.begin(), groups.end(), [count](const AlbumGrouping::Group &g) {
        return g.first <= count && g.count <= count - g.first;
    });
}

} // namespace

TrackTableRows TrackTableRows::build(size_t trackCount, const std::vector<AlbumGrouping::Group> &groups,
                                     int rowsPerCover)
{
    TrackTableRows rows;
    rows.rebuild(trackCount, groups, rowsPerCover);
    return rows;
}

void TrackTableRows::rebuild(size_t trackCount, const std::vector<AlbumGrouping::Group> &groups, int perCover)
{
    rowsPerCover = std::clamp(perCover, 1, TrackTableLayout::maximumRowsPerCover);
    entries.clear();
    rowsByGroup.clear();
    // A track that no group covers keeps -1, which rowOfPlace reports as none.
    rowOfTrack.assign(trackCount, -1);
    // The fit check also guards the writes below: a group running past the end would index
    // rowOfTrack out of bounds.
    if (!groups.empty() && groupsFit(groups, trackCount)) {
        const auto countOf = [](const AlbumGrouping::Group &g) { return g.count; };
        entries.reserve(AlbumRowLayout::rowCount(groups, countOf, rowsPerCover));
        rowsByGroup.resize(groups.size());
        AlbumRowLayout::eachRow(groups, countOf, rowsPerCover, [&](const AlbumRow &r) {
            TrackTableEntry entry;
            entry.group = r.group;
            entry.slice = r.slice;
            switch (r.kind.type) {
            case AlbumRow::Kind::Type::header:
                entry.kind = TrackTableEntry::Kind::header;
                break;
            case AlbumRow::Kind::Type::filler:
                entry.kind = TrackTableEntry::Kind::filler;
                break;
            case AlbumRow::Kind::Type::track: {
                entry.kind = TrackTableEntry::Kind::track;
                entry.track = int(groups[size_t(r.group)].first) + r.kind.trackIndex;
                // The entry is pushed only after the switch, so the present size is the row it
                // will get.
                const int row = int(entries.size());
                Span &span = rowsByGroup[size_t(r.group)];
                // A first row and a count suffice because an album's tracks sit in neighbouring
                // rows. With 5 rows per cover and two albums of 2 tracks, the second header is row
                // 5 and its span starts at 6 with a count of 2.
                if (span.count == 0)
                    span.first = row;
                ++span.count;
                rowOfTrack[size_t(entry.track)] = row;
                break;
            }
            }
            entries.push_back(entry);
        });
        return;
    }
    // Without usable groups, row and place are the same number and rowsByGroup stays empty.
    entries.reserve(trackCount);
    for (size_t i = 0; i < trackCount; ++i) {
        entries.push_back({TrackTableEntry::Kind::track, -1, 0, int(i)});
        rowOfTrack[i] = int(i);
    }
}

namespace TrackTableLayout {

int rowsPerCover(std::optional<double> coverWidth, double rowHeight)
{
    // Written as a negation so that a height that is not a number also gives 1.
    if (!coverWidth || !(rowHeight > 0))
        return 1;
    return std::min(AlbumRowLayout::rowsPerCover(*coverWidth, rowHeight), maximumRowsPerCover);
}

double rowHeight(double densityRowHeight, double textSize)
{
    // Rows are whole pixels high.
    return std::ceil(std::max(densityRowHeight, textSize + 8));
}

bool hasSameLayout(const std::vector<QUrl> &storedURLs, const std::vector<AlbumGrouping::Group> &storedGroups,
                   std::span<const Track> playlist, std::span<const TrackIndex> order,
                   std::span<const AlbumGrouping::Group> groups)
{
    // The sizes must match before the comparisons below, which read the stored lists as far as the
    // new ones reach.
    if (storedURLs.size() != order.size() || storedGroups.size() != groups.size())
        return false;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] >= playlist.size() || !sameURL(storedURLs[i], playlist[order[i]].url))
            return false;
    // With the same URLs in the same order, the same run holds the same tracks.
    return std::equal(groups.begin(), groups.end(), storedGroups.begin(), sameAlbumRows);
}

bool sameAlbumRows(const AlbumGrouping::Group &a, const AlbumGrouping::Group &b)
{
    // The artist moves no row, but the header's label is made from it, so a changed artist must
    // count as a different layout.
    return a.id == b.id && a.title == b.title && a.artist == b.artist && a.first == b.first && a.count == b.count;
}

} // namespace TrackTableLayout

} // namespace moravel
