/*
 * Orders tracks by one chosen key. sortValue turns a track's field into a number or a text, or
 * into nothing when the field is absent or unusable; compareValues ranks two such values, and
 * goesFirst adds the direction, the place of tracks without a value and the folder index as
 * tie-breaker. sorted works on indices and copies the tracks once at the end, while precedes
 * derives both values anew on each call.
 */
#include "core/TrackSorter.h"

#include "core/FiniteNumber.h"
#include "core/Text.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace moravel::TrackSorter {

namespace {

// Blank text counts as no value, so such tracks go after the ones with a value instead of sorting
// as an empty string.
std::optional<SortValue> textValue(const std::optional<QString> &text)
{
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

// Whole numbers are compared as doubles, exact up to a magnitude of 2^53; beyond that,
// neighbouring values can tie and fall back to folder order.
template<typename Int>
std::optional<SortValue> numberValue(const std::optional<Int> &number)
{
    if (!number)
        return std::nullopt;
    return SortValue::ofNumber(double(*number));
}

QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
}

// The whole text as a floating-point literal, the same in every locale; "2019-05-01",
// " 2019" and "nan" have no value.
std::optional<double> yearNumber(const std::optional<QString> &year)
{
    // The length limit keeps the copy below within its buffer.
    if (!year || year->isEmpty() || year->size() > 64)
        return std::nullopt;
    char buffer[65];
    qsizetype length = 0;
    for (const QChar ch : *year) {
        // Without this check the cast to char could turn another character into a digit: U+0131
        // would become 0x31, which is "1".
        if (ch.unicode() >= 0x80)
            return std::nullopt;
        buffer[length++] = char(ch.unicode());
    }
    const char *begin = buffer;
    const char *end = buffer + length;
    // The plus is skipped only when no minus follows, since "+-5" would otherwise parse as -5. A
    // lone "+" stays in place and fails to parse.
    if (*begin == '+' && length > 1 && begin[1] != '-')
        ++begin; // from_chars takes no plus sign
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars also accepts "inf" and "nan", so a parse that succeeds still needs the finite
    // check.
    if (error != std::errc() || stop != end || !std::isfinite(value))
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
    case TrackSortKey::fileName: return SortValue::ofText(FileName::lastComponent(pathOf(t.url)));
    case TrackSortKey::dateAdded:
        if (!t.dateAdded || !t.dateAdded->isValid())
            return std::nullopt;
        // Milliseconds since 1970 become seconds since the 2001 reference: 978307201500 gives 1.5,
        // and earlier dates give negative numbers.
        return SortValue::ofNumber(double(t.dateAdded->toMSecsSinceEpoch()) / 1000 - referenceEpochSeconds);
    case TrackSortKey::comment: return textValue(t.comment);
    case TrackSortKey::loudness: return numberValue(t.loudness);
    case TrackSortKey::cutoff: return numberValue(t.cutoff);
    case TrackSortKey::rating: return numberValue(t.rating);
    }
    return std::nullopt;
}

// Gives -1, 0 or 1. Values of different kinds count as equal, which does not arise within one sort
// because each key yields a single kind.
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
    return (c > 0) - (c < 0);
}

namespace {

// The one rule both `precedes` and `sorted` follow.
bool goesFirst(const std::optional<SortValue> &va, int folderA, const std::optional<SortValue> &vb, int folderB,
               SortDirection direction)
{
    if (!va || !vb) {
        if (!va && !vb)
            return folderA < folderB;
        return bool(va); // the track with a value goes first, in both directions
    }
    const int c = compareValues(*va, *vb);
    // Ties are settled before the direction is applied, so equal values keep ascending folder
    // order in a descending sort too.
    if (c == 0)
        return folderA < folderB;
    return direction == SortDirection::ascending ? c < 0 : c > 0;
}

} // namespace

bool precedes(const Track &a, const Track &b, TrackSortKey key, SortDirection direction)
{
    return goesFirst(sortValue(a, key), a.folderIndex, sortValue(b, key), b.folderIndex, direction);
}

std::vector<Track> sorted(const std::vector<Track> &tracks, TrackSortKey key, SortDirection direction)
{
    // Each track's value is worked out once, not once per comparison.
    std::vector<std::optional<SortValue>> values;
    values.reserve(tracks.size());
    for (const Track &t : tracks)
        values.push_back(sortValue(t, key));
    std::vector<size_t> order(tracks.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Tracks with equal values and equal folder indices are unordered for goesFirst; the stable
    // sort leaves them in their input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return goesFirst(values[a], tracks[a].folderIndex, values[b], tracks[b].folderIndex, direction);
    });
    std::vector<Track> result;
    result.reserve(tracks.size());
    for (size_t i : order)
        result.push_back(tracks[i]);
    return result;
}

} // namespace moravel::TrackSorter
