#pragma once

#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"
#include "core/tracks/TrackSortKey.h"

#include <QString>

#include <vector>

namespace moravel {

// The one rule of the track order: a track with a value goes before one without in both
// directions, values compare in the direction, and ties go by folder order. `compare` (<0, 0
// or >0) is asked only when both tracks have a value; `sameFolderIndex` settles what folder
// order leaves equal.
template<typename Compare, typename Tie>
bool trackGoesFirst(bool hasA, int folderA, bool hasB, int folderB, SortDirection direction, Compare &&compare,
                    Tie &&sameFolderIndex)
{
    if (!hasA || !hasB) {
        if (hasA != hasB)
            return hasA;
    } else if (const int c = compare(); c != 0) {
        return direction == SortDirection::ascending ? c < 0 : c > 0;
    }
    if (folderA != folderB)
        return folderA < folderB;
    return sameFolderIndex();
}

// The sort values of many tracks under one key, worked out once and kept in a form that
// compares quickly: sorting tens of thousands of tracks compares each some twenty times, and
// working a value out (or collating two texts) on every comparison would cost far more than
// the sort itself. Entries stand for the given positions; they are sorted in place, range by
// range, and read back by their place.
class TrackSortValues {
public:
    // Reads `tracks` only while it is made; `positions` index into it.
    TrackSortValues(const std::vector<Track> &tracks, const TrackIndices &positions, TrackSortKey key);

    size_t size() const { return m_entries.size(); }
    // Orders the entries at places [begin, end) as TrackSorter::precedes orders their tracks;
    // entries it leaves equal (tracks sharing a folderIndex and a value) keep their order.
    void sort(size_t begin, size_t end, SortDirection direction);
    // The track position of the entry now at `place`.
    TrackIndex positionAt(size_t place) const { return m_entries[place].position; }
    bool hasValueAt(size_t place) const { return m_entries[place].state != Entry::State::none; }
    // TrackSorter::compareValues of the values at two places that both have one.
    int compareAt(size_t a, size_t b) const { return compareValues(m_entries[a], m_entries[b]); }

private:
    struct Entry {
        enum class State : quint8 { none, number, text };

        // A number as 64 bits that order as the number does; for a text, the first eight words
        // of its sort key squeezed to 16 bits each, which settle most comparisons without
        // reaching into the pool.
        quint64 head[2] = {0, 0};
        quint32 keyStart = 0; // a text's whole sort key in the pool
        quint32 order = 0;    // the entry's place when made: its text, and the last tie-break
        TrackIndex position = 0;
        int folderIndex = 0;
        State state = State::none;
    };

    int compareValues(const Entry &a, const Entry &b) const;

    std::vector<Entry> m_entries;
    std::vector<quint32> m_pool;
    std::vector<QString> m_texts; // by the entries' first places, for ties of the sort keys
};

} // namespace moravel
