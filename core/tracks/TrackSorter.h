#pragma once

#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"
#include "core/tracks/TrackSortKey.h"

#include <QString>

#include <optional>
#include <vector>

namespace moravel {

// The order of the track list under one key. Tracks without a value for the key come after
// all others in both directions, and ties fall back to folder order in both directions, so
// the order is strict and does not depend on the order the tracks came in.
namespace TrackSorter {

// What a track is sorted on for a key.
struct SortValue {
    enum class Kind { text, number };

    Kind kind = Kind::number;
    QString text;
    double number = 0;

    static SortValue ofText(QString text) { return {Kind::text, std::move(text), 0}; }
    static SortValue ofNumber(double number) { return {Kind::number, {}, number}; }

    friend bool operator==(const SortValue &, const SortValue &) = default;
};

// None when the track has no value for the key: a blank text, a missing or non-finite
// number, a key tag that names no key, a year that is not a plain number.
std::optional<SortValue> sortValue(const Track &track, TrackSortKey key);
// <0, 0 or >0. Texts compare like names in the file browser; a number and a text are equal.
int compareValues(const SortValue &a, const SortValue &b);
bool precedes(const Track &a, const Track &b, TrackSortKey key, SortDirection direction);
// Puts the positions (into `tracks`) in the order `precedes` gives their tracks. Stable:
// positions whose tracks compare equal (only tracks that share a folderIndex can) keep their
// order. A filtered list's positions sort as they are, with no copy of a track.
void sort(const std::vector<Track> &tracks, TrackIndices &positions, TrackSortKey key, SortDirection direction);
// The tracks themselves in that order.
std::vector<Track> sorted(const std::vector<Track> &tracks, TrackSortKey key, SortDirection direction);

} // namespace TrackSorter
} // namespace moravel
