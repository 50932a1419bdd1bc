#pragma once

#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"

#include <QStringView>

#include <vector>

namespace moravel {

// Which tracks a filter text keeps. Every word of the text must occur, ignoring case and
// accents, in one of the track's texts (artist, title, album, genre, year, key as tagged,
// Camelot key, format, file name, comment), or be the track's tempo rounded to a whole
// number.
namespace TrackFilter {

// The positions of the matching tracks, ascending; every position for a text of blanks.
TrackIndices matching(const std::vector<Track> &tracks, QStringView text);
// The matching tracks themselves, in their given order; a text of blanks keeps the list as it is.
std::vector<Track> apply(const std::vector<Track> &tracks, QStringView text);
bool matches(const Track &track, QStringView text);

} // namespace TrackFilter
} // namespace moravel
