#include "core/tracks/TrackSortValues.h"

#include "core/base/Text.h"
#include "core/tracks/TrackParts.h"
#include "core/tracks/TrackSorter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

namespace moravel {

namespace {

// Words of a text's sort key held in an entry's head at a time, squeezed to 16 bits each.
constexpr size_t wordsPerHead = 8;

// A key word squeezed to 16 bits: its class (the top byte, 0 to 6) and its value held to 13
// bits. Squeezing keeps the order (a smaller code means a smaller word) but makes the words
// from the limit on one code; the head stops at such a word, so that heads equal up to it
// send the comparison on to the whole keys. Only the end of a key has code 0.
constexpr quint32 squeezedValueLimit = 0x1FFF;

// Squeezes words `from` … `from` + 7 of `key` into the entry's head; what follows the key's end
// (or a word that may stand for others) counts as 0.
template<typename Entry>
void headOf(Entry &e, size_t from)
{
    e.head[0] = e.head[1] = 0;
    e.headKind = Entry::HeadKind::continues;
    const quint32 *key = e.key + from;
    for (size_t i = 0; i < wordsPerHead; ++i) {
        const quint32 word = key[i];
        const quint32 value = word & 0xFFFFFF;
        const quint64 code = quint64((word >> 24) << 13 | std::min(value, squeezedValueLimit));
        e.head[i / 4] |= code << (16 * (3 - i % 4));
        if (word == 0) {
            e.headKind = Entry::HeadKind::ended;
            return;
        }
        if (value >= squeezedValueLimit) {
            e.headKind = Entry::HeadKind::squeezed;
            return;
        }
    }
}

// The bits of a finite number turned so that they order as the number does: negative numbers
// have all bits flipped, the others the sign bit set. Sort values are never NaN or infinite.
quint64 orderedBits(double number)
{
    number += 0.0; // −0 and 0 are the same value
    quint64 bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return bits >> 63 ? ~bits : bits | (quint64(1) << 63);
}

} // namespace

TrackSortValues::TrackSortValues(const std::vector<Track> &tracks, const TrackIndices &positions, TrackSortKey key)
    : m_tracks(tracks)
    , m_key(key)
    , m_entries(positions.size())
{
    // Working the values out reads every track, which for a long list is mostly waiting on
    // memory: parts of it go to several threads, each with a pool of its own.
    const size_t parts = TrackParts::partsFor(positions.size());
    m_pools.resize(parts);
    TrackParts::run(positions.size(), parts, [&](size_t part, size_t begin, size_t end) {
        std::vector<quint32> &pool = m_pools[part];
        std::vector<size_t> keyStarts(end - begin); // where each key lies in the pool while it grows
        for (size_t i = begin; i < end; ++i) {
            const Track &track = tracks[positions[i]];
            Entry &e = m_entries[i];
            e.order = quint32(i);
            e.position = positions[i];
            e.folderIndex = track.folderIndex;
            auto value = TrackSorter::sortValue(track, key);
            if (!value)
                continue;
            if (value->kind == TrackSorter::SortValue::Kind::number) {
                e.state = Entry::State::number;
                e.head[0] = orderedBits(value->number);
            } else {
                e.state = Entry::State::text;
                if (pool.empty())
                    pool.reserve((end - begin) * 24); // room for most titles, so it seldom grows
                keyStarts[i - begin] = pool.size();
                Text::appendSortKey(value->text, pool);
                // ASCII has no accents, the one thing equal sort keys leave to the full
                // comparison: such texts need not be read again to settle a tie.
                const ushort *units = value->text.utf16();
                e.plain = std::all_of(units, units + value->text.size(), [](ushort c) { return c < 0x80; });
                if (!e.plain) {
                    std::call_once(m_textsMade, [&] { m_texts.resize(positions.size()); });
                    m_texts[i] = std::move(value->text);
                }
            }
        }
        for (size_t i = begin; i < end; ++i) {
            if (m_entries[i].state == Entry::State::text) {
                m_entries[i].key = pool.data() + keyStarts[i - begin];
                headOf(m_entries[i], 0);
            }
        }
    });
}

int TrackSortValues::compareValues(const Entry &a, const Entry &b) const
{
    // Whole values, for the few comparisons of album groups and for texts whose heads stop
    // at a squeezed word; the sort otherwise walks the heads.
    if (a.state != b.state)
        return 0; // a number and a text are alike, as compareValues has it
    if (a.state == Entry::State::number)
        return a.head[0] == b.head[0] ? 0 : a.head[0] < b.head[0] ? -1 : 1;
    if (const int c = Text::compareSortKeys(a.key, b.key))
        return c;
    if (a.plain && b.plain)
        return 0;
    return compareTexts(textOf(a), textOf(b));
}

QString TrackSortValues::textOf(const Entry &e) const
{
    if (!e.plain)
        return m_texts[e.order];
    const auto value = TrackSorter::sortValue(m_tracks[e.position], m_key);
    return value ? value->text : QString();
}

int TrackSortValues::compareTexts(const QString &a, const QString &b)
{
    // What equal sort keys leave to the full comparison: the accents.
    const int c = Text::compare(a, b);
    return (c > 0) - (c < 0);
}

void TrackSortValues::sort(size_t begin, size_t end, SortDirection direction)
{
    sortEntries(m_entries.begin() + std::ptrdiff_t(begin), m_entries.begin() + std::ptrdiff_t(end), direction);
}

void TrackSortValues::sortEntries(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last,
                                  SortDirection direction)
{
    // Tracks without a value go last in both directions, in folder order. The entries' first
    // places settle what folder order leaves equal, so every order here is total and an
    // unstable sort gives what a stable one would.
    const auto none = std::partition(first, last, [](const Entry &e) { return e.state != Entry::State::none; });
    std::sort(none, last, [](const Entry &a, const Entry &b) { return tieLess(a, b); });
    sortByHeads(first, none, 0, direction);
}

std::vector<size_t> TrackSortValues::orderOf(const std::vector<size_t> &places, SortDirection direction)
{
    // Copies of the entries, their heads back at the start of their keys and their rank where
    // the folder order would settle ties. Tens of thousands of album groups take several
    // milliseconds to sort, most of it waiting on their keys: in parts on several threads,
    // then merged.
    std::vector<Entry> copies(places.size());
    const size_t parts = TrackParts::partsFor(places.size(), 2048);
    const auto range = [&](size_t part) { return copies.begin() + std::ptrdiff_t(places.size() * part / parts); };
    TrackParts::run(places.size(), parts, [&](size_t, size_t begin, size_t end) {
        for (size_t rank = begin; rank < end; ++rank) {
            Entry &e = copies[rank];
            e = m_entries[places[rank]];
            e.folderIndex = int(rank);
            if (e.state == Entry::State::text)
                headOf(e, 0);
        }
        sortEntries(copies.begin() + std::ptrdiff_t(begin), copies.begin() + std::ptrdiff_t(end), direction);
    });
    if (parts > 1) {
        // The order the parts were sorted in, whole values compared: the ranks are unique, so
        // nothing is left equal.
        const auto goesFirst = [&](const Entry &a, const Entry &b) {
            return trackGoesFirst(
                a.state != Entry::State::none, a.folderIndex, b.state != Entry::State::none, b.folderIndex,
                direction, [&] { return compareValues(a, b); }, [&] { return a.order < b.order; });
        };
        std::vector<Entry> merged(copies.size());
        for (size_t width = 1; width < parts; width *= 2) {
            const size_t merges = (parts + 2 * width - 1) / (2 * width);
            TrackParts::run(merges, merges, [&](size_t m, size_t, size_t) {
                const size_t first = 2 * m * width;
                const size_t middle = std::min(first + width, parts);
                const size_t last = std::min(first + 2 * width, parts);
                std::merge(range(first), range(middle), range(middle), range(last),
                           merged.begin() + (range(first) - copies.begin()), goesFirst);
            });
            copies.swap(merged);
        }
    }
    std::vector<size_t> order(places.size());
    for (size_t i = 0; i < copies.size(); ++i)
        order[i] = size_t(copies[i].folderIndex);
    return order;
}

bool TrackSortValues::tieLess(const Entry &a, const Entry &b)
{
    return a.folderIndex != b.folderIndex ? a.folderIndex < b.folderIndex : a.order < b.order;
}

// Sorts entries whose sort keys agree before word `depth` × wordsPerHead, their heads holding
// the words from there: by the heads, then each run of equal heads by the words after them.
// Comparing a few words held in the entries, rather than whole keys in the pool, keeps the
// sort in the memory it walks anyway; only texts that begin alike go a step deeper.
void TrackSortValues::sortByHeads(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last,
                                  size_t depth, SortDirection direction)
{
    const bool ascending = direction == SortDirection::ascending;
    const auto headLess = [ascending](const Entry &a, const Entry &b) {
        if (a.head[0] != b.head[0])
            return ascending ? a.head[0] < b.head[0] : a.head[0] > b.head[0];
        return ascending ? a.head[1] < b.head[1] : a.head[1] > b.head[1];
    };
    const auto sameHead = [](const Entry &a, const Entry &b) {
        return a.head[0] == b.head[0] && a.head[1] == b.head[1];
    };
    while (last - first > 1) {
        // Keys that all agree here (long texts that begin alike) need no sort at this depth.
        if (std::adjacent_find(first, last, std::not_fn(sameHead)) != last)
            std::sort(first, last, headLess);
        bool deeper = false;
        for (auto run = first; run != last;) {
            const auto runEnd = std::find_if_not(run + 1, last, [&](const Entry &e) { return sameHead(e, *run); });
            if (runEnd - run > 1) {
                // Equal heads are all of one kind: the same words end, or stop at a squeezed word,
                // at the same place.
                if (run->state == Entry::State::number) {
                    std::sort(run, runEnd, [](const Entry &a, const Entry &b) { return tieLess(a, b); });
                } else if (run->headKind == Entry::HeadKind::ended) {
                    sortEqualKeys(run, runEnd, direction);
                } else if (run->headKind == Entry::HeadKind::squeezed) {
                    std::sort(run, runEnd, [&](const Entry &a, const Entry &b) {
                        return trackGoesFirst(
                            true, a.folderIndex, true, b.folderIndex, direction,
                            [&] { return compareValues(a, b); }, [&] { return a.order < b.order; });
                    });
                } else {
                    const size_t from = (depth + 1) * wordsPerHead;
                    for (auto e = run; e != runEnd; ++e) {
                        // The next keys' words are far apart in the pool: ask for them early.
                        if (runEnd - e > 8)
                            __builtin_prefetch((e + 8)->key + from);
                        headOf(*e, from);
                    }
                    if (runEnd - run == last - first) {
                        deeper = true; // one run: go on here, so long equal beginnings cost no stack
                    } else {
                        sortByHeads(run, runEnd, depth + 1, direction);
                    }
                }
            }
            run = runEnd;
        }
        if (!deeper)
            return;
        ++depth;
    }
}

// Texts of equal sort keys: by the full comparison of the texts, then in folder order.
void TrackSortValues::sortEqualKeys(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last,
                                    SortDirection direction) const
{
    if (std::all_of(first, last, [](const Entry &e) { return e.plain; })) {
        std::sort(first, last, [](const Entry &a, const Entry &b) { return tieLess(a, b); });
        return;
    }
    std::vector<std::pair<QString, Entry>> texts;
    texts.reserve(size_t(last - first));
    for (auto e = first; e != last; ++e)
        texts.emplace_back(textOf(*e), *e);
    std::sort(texts.begin(), texts.end(), [direction](const auto &a, const auto &b) {
        if (const int c = compareTexts(a.first, b.first))
            return direction == SortDirection::ascending ? c < 0 : c > 0;
        return tieLess(a.second, b.second);
    });
    for (const auto &text : texts)
        *first++ = text.second;
}

} // namespace moravel
