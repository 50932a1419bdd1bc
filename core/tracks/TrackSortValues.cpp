#include "core/tracks/TrackSortValues.h"

#include "core/base/Text.h"
#include "core/tracks/TrackSorter.h"

#include <algorithm>
#include <cstring>

namespace moravel {

namespace {

// A sort key word squeezed to 16 bits: its class (the top byte, 0 to 6) and its value held to
// 13 bits. Squeezing keeps the order (a smaller code means a smaller word) but may make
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
    : m_entries(positions.size())
    , m_texts(positions.size())
{
    for (size_t i = 0; i < positions.size(); ++i) {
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
            e.keyStart = quint32(m_pool.size());
            Text::appendSortKey(value->text, m_pool);
            headOf(m_pool.data() + e.keyStart, e.head);
            m_texts[i] = std::move(value->text);
        }
    }
}

int TrackSortValues::compareValues(const Entry &a, const Entry &b) const
{
    if (a.state != b.state)
        return 0; // a number and a text are alike, as compareValues has it
    if (a.head[0] != b.head[0])
        return a.head[0] < b.head[0] ? -1 : 1;
    if (a.head[1] != b.head[1])
        return a.head[1] < b.head[1] ? -1 : 1;
    if (a.state == Entry::State::number)
        return 0;
    if (const int c = Text::compareSortKeys(m_pool.data() + a.keyStart, m_pool.data() + b.keyStart))
        return c;
    // Equal keys leave the order to the full comparison (accents, then case).
    const int c = Text::compare(m_texts[a.order], m_texts[b.order]);
    return (c > 0) - (c < 0);
}

void TrackSortValues::sort(size_t begin, size_t end, SortDirection direction)
{
    // The entries' first places settle every tie, so the order is total and an unstable sort
    // gives what a stable one would.
    std::sort(m_entries.begin() + std::ptrdiff_t(begin), m_entries.begin() + std::ptrdiff_t(end),
              [&](const Entry &a, const Entry &b) {
                  return trackGoesFirst(
                      a.state != Entry::State::none, a.folderIndex, b.state != Entry::State::none, b.folderIndex,
                      direction, [&] { return compareValues(a, b); }, [&] { return a.order < b.order; });
              });
}

} // namespace moravel
