#include "core/tracks/TrackSorter.h"

#include "core/base/FileName.h"
#include "core/base/FiniteNumber.h"
#include "core/base/Text.h"

#include <algorithm>
#include <numeric>

namespace moravel::TrackSorter {

namespace {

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

template<typename Int>
std::optional<SortValue> numberValue(const std::optional<Int> &number)
{
    if (!number)
        return std::nullopt;
    return SortValue::ofNumber(double(*number));
}

// The whole text as a floating-point literal, the same in every locale; "2019-05-01",
// " 2019" and "nan" have no value.
std::optional<double> yearNumber(const std::optional<QString> &year)
{
    if (!year || year->isEmpty() || year->size() > 64)
        return std::nullopt;
    const auto value = Text::plainNumber<double>(*year);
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
    return (c > 0) - (c < 0);
}

namespace {

// The one rule both `precedes` and `sorted` follow: a track with a value goes before one
// without in both directions, values compare in the direction, and ties go by folder order.
// `compare` is asked only when both tracks have a value.
template<typename Compare>
bool goesFirst(bool hasA, int folderA, bool hasB, int folderB, SortDirection direction, Compare &&compare)
{
    if (!hasA || !hasB) {
        if (!hasA && !hasB)
            return folderA < folderB;
        return hasA;
    }
    const int c = compare();
    if (c == 0)
        return folderA < folderB;
    return direction == SortDirection::ascending ? c < 0 : c > 0;
}

} // namespace

bool precedes(const Track &a, const Track &b, TrackSortKey key, SortDirection direction)
{
    const auto va = sortValue(a, key);
    const auto vb = sortValue(b, key);
    return goesFirst(bool(va), a.folderIndex, bool(vb), b.folderIndex, direction,
                     [&] { return compareValues(*va, *vb); });
}

namespace {

// One track's place in a sort: its value in a form that compares quickly, kept close
// together so the sort walks little memory.
struct Entry {
    enum class State : quint8 { none, number, text };

    State state = State::none;
    int folderIndex = 0;
    double number = 0;
    // The key's first eight words squeezed to 16 bits each, which settle most comparisons
    // without reaching into the pool (see headOf).
    quint64 head[2] = {0, 0};
    quint32 keyStart = 0; // the whole key in the shared pool
    quint32 index = 0;    // the track's position in the input
};

// A key word squeezed to 16 bits: its class (the top byte, 0 to 6) and its value held to 13
// bits. Squeezing keeps the order (a smaller code means a smaller word) but may make
// different words equal; the head stops at such a word, so that equal heads always send the
// comparison on to the whole keys.
constexpr quint32 squeezedValueLimit = 0x1FFF;

void headOf(const quint32 *key, quint64 (&head)[2])
{
    for (int i = 0; i < 8; ++i) {
        const quint32 word = key[i];
        const quint32 value = word & 0xFFFFFF;
        const quint64 code = quint64((word >> 24) << 13 | std::min(value, squeezedValueLimit));
        head[i / 4] |= code << (16 * (3 - i % 4));
        if (word == 0 || value >= squeezedValueLimit)
            break; // the end of the key, or a word whose code may stand for others
    }
}

} // namespace

std::vector<Track> sorted(const std::vector<Track> &tracks, TrackSortKey key, SortDirection direction)
{
    // Each track's value is worked out once, not once per comparison; texts are turned into
    // sort keys so that most comparisons are a few integer compares.
    std::vector<Entry> entries(tracks.size());
    std::vector<QString> texts(tracks.size());
    std::vector<quint32> pool;
    for (size_t i = 0; i < tracks.size(); ++i) {
        Entry &e = entries[i];
        e.index = quint32(i);
        e.folderIndex = tracks[i].folderIndex;
        auto value = sortValue(tracks[i], key);
        if (!value)
            continue;
        if (value->kind == SortValue::Kind::number) {
            e.state = Entry::State::number;
            e.number = value->number;
        } else {
            e.state = Entry::State::text;
            e.keyStart = quint32(pool.size());
            Text::appendSortKey(value->text, pool);
            headOf(pool.data() + e.keyStart, e.head);
            texts[i] = std::move(value->text);
        }
    }
    // Values compared as compareValues would: a number and a text are alike, texts by their
    // sort keys and, when those are equal, by the full comparison.
    auto compareEntries = [&](const Entry &a, const Entry &b) {
        if (a.state != b.state)
            return 0;
        if (a.state == Entry::State::number)
            return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        int c = 0;
        if (a.head[0] != b.head[0])
            c = a.head[0] < b.head[0] ? -1 : 1;
        else if (a.head[1] != b.head[1])
            c = a.head[1] < b.head[1] ? -1 : 1;
        else
            c = Text::compareSortKeys(pool.data() + a.keyStart, pool.data() + b.keyStart);
        if (c == 0) {
            const int accents = Text::compare(texts[a.index], texts[b.index]);
            c = (accents > 0) - (accents < 0);
        }
        return c;
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        return goesFirst(a.state != Entry::State::none, a.folderIndex, b.state != Entry::State::none, b.folderIndex,
                         direction, [&] { return compareEntries(a, b); });
    });
    std::vector<Track> result;
    result.reserve(tracks.size());
    for (const Entry &e : entries)
        result.push_back(tracks[e.index]);
    return result;
}

} // namespace moravel::TrackSorter
