#pragma once

#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace moravel {

// Which tracks a filter text keeps. Every word of the text must occur, ignoring case and
// accents, in one of the track's texts (artist, title, album, genre, year, key as tagged,
// Camelot key, format, file name, comment), or be the track's tempo rounded to a whole
// number.
namespace TrackFilter {

// The positions of the matching tracks, ascending; every position for a text of blanks.
// With `among` (ascending), only those positions are looked at.
TrackIndices matching(const std::vector<Track> &tracks, QStringView text, const TrackIndices *among = nullptr);
// Whether every track `text` keeps is kept by `broader` too: each word of `broader` lies
// within a word of `text` ("riv" within "river"), the same word when it could be a tempo.
bool narrows(QStringView text, QStringView broader);

// Matching as the user types: a text that narrows the one before looks only at the tracks
// that one kept, and a text typed before (a letter taken back) finds its result again. Holds
// a few results for one list of tracks; `forget` them when the list changes in any way.
class Narrowing {
public:
    TrackIndices matching(const std::vector<Track> &tracks, QStringView text);
    void forget();

private:
    // Texts each narrowing the one before, with the positions they kept.
    std::vector<std::pair<QString, TrackIndices>> m_steps;
    static constexpr size_t maxSteps = 32;
};
// The matching tracks themselves, in their given order; a text of blanks keeps the list as it is.
std::vector<Track> apply(const std::vector<Track> &tracks, QStringView text);
bool matches(const Track &track, QStringView text);

} // namespace TrackFilter
} // namespace moravel
