#pragma once

#include "app/tracklist/ListFonts.h"
#include "app/tracklist/TrackColumn.h"
#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"

#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

// The width that fits a column of the track list to its content, as a double click on the
// column's edge in the header asks: the widest of its title and every track's cell, measured
// with the fonts the cells are drawn in.
namespace TrackColumnFit {

// The header titles' font: the interface font at 11 points, semibold.
ListFont headerFont();

// The width the content of a column's cell needs for a track, in the cell's own box: the text
// in the column's font (semibold on the playing row); a title with its bracketed version part
// at regular weight; a key chip's width where the track has a key to show; the format badge, or
// "Can't play"; five stars for the rating. At least 12 for "#".
double contentWidth(TrackColumn column, const Track &track, bool playing, const ListFonts &fonts,
                    const TextMetrics &metrics, const KeyChipWidths &chipWidths);

// The fitted width of a column over the rows' tracks: the title's width and room for the sort
// arrow (20), or the widest cell with the space between columns (8), whichever is larger, plus
// 4, rounded up and kept within the column's limits. None for the two cover columns, which are
// never fitted.
std::optional<int> fittedWidth(TrackColumn column, const TrackRows &tracks, const std::optional<QUrl> &playingID,
                               const ListFonts &fonts, const TextMetrics &metrics);

// The widest cells the Format column can show: for every audio extension the list takes, a
// lossless file of 32 bits at 384 kHz and a lossy one of 320 kbit/s, variable; and a track
// that cannot be played.
std::vector<Track> widestFormatCells();
// The Format column's width on a new table: fitted, as above, to the widest cells it can show,
// so that no badge is cut in the fonts the cells are drawn in.
int standardFormatWidth(const ListFonts &fonts, const TextMetrics &metrics);

} // namespace TrackColumnFit

} // namespace moravel
