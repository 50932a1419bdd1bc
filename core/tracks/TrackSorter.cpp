/*
 * Works out the value a track is sorted on under a key and orders tracks by it. sortValue turns a
 * field into a text or a number, or into nothing when the field cannot be ordered; compareValues
 * ranks two such values, and precedes joins both with the rule in trackGoesFirst. sort rearranges
 * positions and leaves the tracks where they are, with TrackSortValues doing the comparing in
 * bulk, and sorted builds on it to return copies in order. No state is kept between calls.
 */
#include "core/tracks/TrackSorter.h"

#include "core/base/FileName.h"
#include "core/base/FiniteNumber.h"
#include "core/base/Text.h"
#include "core/tracks/TrackSortValues.h"

#include <algorithm>
#include <cmath>

namespace moravel::TrackSorter {

namespace {

std::optional<SortValue> textValue(const std::optional<QString> &text)
{
    // Without this a blank text would head an ascending list; as no value it goes to the end in
    // both directions.
    if (!text || Text::isBlank(*text))
        return std::nullopt;
    return SortValue::ofText(*text);
}

std::optional<SortValue> numberValue(std::optional<double> number)
{
    if (const auto finite = finiteValue(number))
        return SortValue::ofNumber(*finite);
    return std::nullopt;
}

template<typename Int>
std::optional<SortValue> numberValue(const std::optional<Int> &number)
{
    if (!number)
        return std::nullopt;
    // A double holds integers exactly up to 2^53; two larger neighbours may compare equal and fall
    // back to folder order.
    return SortValue::ofNumber(double(*number));
}

// The whole text as a floating-point literal, the same in every locale; "2019-05-01",
// " 2019" and "nan" have no value.
std::optional<double> yearNumber(const std::optional<QString> &year)
{
    // The length is checked before the parse, so a text of more than 64 characters costs nothing.
    if (!year || year->isEmpty() || year->size() > 64)
        return std::nullopt;
    const auto value = Text::plainNumber<double>(*year);
    // A NaN is neither less nor greater than another number, so it would tie with all of them and
    // break the order.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// Seconds since 1 January 2001, 00:00 UTC.
constexpr double referenceEpochSeconds = 978'307'200;

} // namespace

std::optional<SortValue> sortValue(const Track &t, TrackSortKey key)
{
    switch (key) {
    case TrackSortKey::folderOrder: return SortValue::ofNumber(t.folderIndex);
    case TrackSortKey::artist: return textValue(t.artist);
    // The title and the file name bypass textValue, so they count as values even when blank.
    case TrackSortKey::title: return SortValue::ofText(t.displayTitle());
    case TrackSortKey::time: return numberValue(t.duration);
    case TrackSortKey::bpm: return numberValue(t.effectiveBPM());
    case TrackSortKey::key: {
        const auto camelot = t.camelotKey();
        return camelot ? std::optional(SortValue::ofNumber(camelot->index())) : std::nullopt;
    }
    case TrackSortKey::format: return textValue(t.formatName());
    case TrackSortKey::bitrate: return numberValue(t.bitrate);
    case TrackSortKey::sampleRate: return numberValue(t.sampleRate);
    case TrackSortKey::size: return numberValue(t.size);
    case TrackSortKey::genre: return textValue(t.genre);
    case TrackSortKey::album: return textValue(t.album);
    case TrackSortKey::year: return numberValue(yearNumber(t.year));
    case TrackSortKey::fileName: return SortValue::ofText(FileName::lastComponent(FileName::pathOf(t.url)));
    case TrackSortKey::dateAdded:
        if (!t.dateAdded || !t.dateAdded->isValid())
            return std::nullopt;
        // The division is done in doubles and keeps the milliseconds: half past the first second
        // of 2001 UTC, 978307201500 ms, gives 1.5. Earlier dates come out negative.
        return SortValue::ofNumber(double(t.dateAdded->toMSecsSinceEpoch()) / 1000 - referenceEpochSeconds);
    case TrackSortKey::comment: return textValue(t.comment);
    case TrackSortKey::loudness: return numberValue(t.loudness);
    case TrackSortKey::cutoff: return numberValue(t.cutoff);
    case TrackSortKey::rating: return numberValue(t.rating);
    }
    return std::nullopt;
}

int compareValues(const SortValue &a, const SortValue &b)
{
    if (a.kind != b.kind)
        return 0;
    if (a.kind == SortValue::Kind::number) {
        if (a.number < b.number)
            return -1;
        if (a.number > b.number)
            return 1;
        return 0;
    }
    const int c = Text::compare(a.text, b.text);
    // Reduces the result to its sign: 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
    return (c > 0) - (c < 0);
}

bool precedes(const Track &a, const Track &b, TrackSortKey key, SortDirection direction)
{
    const auto va = sortValue(a, key);
    const auto vb = sortValue(b, key);
    // The values are dereferenced inside the lambda because trackGoesFirst calls it only when both
    // exist. Answering false on a full tie keeps the order strict, so a track never precedes
    // itself.
    return trackGoesFirst(
        bool(va), a.folderIndex, bool(vb), b.folderIndex, direction, [&] { return compareValues(*va, *vb); },
        [] { return false; });
}

void sort(const std::vector<Track> &tracks, TrackIndices &positions, TrackSortKey key, SortDirection direction)
{
    // A folder as scanned is in folder order already: a look at each track instead of a sort.
    if (key == TrackSortKey::folderOrder && direction == SortDirection::ascending
        && std::is_sorted(positions.begin(), positions.end(),
                          [&](TrackIndex a, TrackIndex b) { return tracks[a].folderIndex < tracks[b].folderIndex; }))
        return;
    TrackSortValues values(tracks, positions, key);
    values.sort(0, values.size(), direction);
    // The entries carry their own positions, so the list can be overwritten while it is being read
    // back.
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = values.positionAt(i);
}

std::vector<Track> sorted(const std::vector<Track> &tracks, TrackSortKey key, SortDirection direction)
{
    TrackIndices positions = allTrackIndices(tracks.size());
    sort(tracks, positions, key, direction);
    return tracksAt(tracks, positions);
}

} // namespace moravel::TrackSorter
