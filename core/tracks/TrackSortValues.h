#pragma once

#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"
#include "core/tracks/TrackSortKey.h"

#include <QString>

#include <mutex>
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
    // `positions` index into `tracks`, which must outlive the values unchanged.
    TrackSortValues(const std::vector<Track> &tracks, const TrackIndices &positions, TrackSortKey key);

    size_t size() const { return m_entries.size(); }
    // Orders the entries at places [begin, end) as TrackSorter::precedes orders their tracks;
    // entries it leaves equal (tracks sharing a folderIndex and a value) keep the order they
    // were made in. Each entry is sorted once: the sort reuses the room its key words held.
    void sort(size_t begin, size_t end, SortDirection direction);
    // The indices into `places` ordered by the values at those places as `sort` orders
    // entries, ties (and the places without a value, last) in the order given: how album
    // groups are ordered by their first tracks. The entries themselves stay where they are.
    std::vector<size_t> orderOf(const std::vector<size_t> &places, SortDirection direction);
    // The track position of the entry now at `place`.
    TrackIndex positionAt(size_t place) const { return m_entries[place].position; }
    bool hasValueAt(size_t place) const { return m_entries[place].state != Entry::State::none; }
    // TrackSorter::compareValues of the values at two places that both have one.
    int compareAt(size_t a, size_t b) const { return compareValues(m_entries[a], m_entries[b]); }

private:
    struct Entry {
        enum class State : quint8 { none, number, text };
        // What a text's head holds of its key: eight words and more to come, the end of the
        // key, or words up to one that stands for others as well.
        enum class HeadKind : quint8 { continues, ended, squeezed };

        // A number as 64 bits that order as the number does (head[1] unused); for a text, eight
        // words of its sort key from the depth being sorted, squeezed to 16 bits each.
        quint64 head[2] = {0, 0};
        const quint32 *key = nullptr; // a text's whole sort key, in a pool
        quint32 order = 0;            // the entry's place when made: the last tie-break
        TrackIndex position = 0;
        int folderIndex = 0;
        State state = State::none;
        HeadKind headKind = HeadKind::continues;
        bool plain = true; // a number, or a text of ASCII alone
    };

    int compareValues(const Entry &a, const Entry &b) const;
    QString textOf(const Entry &e) const;
    static int compareTexts(const QString &a, const QString &b);
    static bool tieLess(const Entry &a, const Entry &b);
    void sortEntries(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last, SortDirection direction);
    void sortByHeads(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last, size_t depth,
                     SortDirection direction);
    void sortEqualKeys(std::vector<Entry>::iterator first, std::vector<Entry>::iterator last,
                       SortDirection direction) const;

    const std::vector<Track> &m_tracks;
    TrackSortKey m_key;
    std::vector<Entry> m_entries;
    std::vector<std::vector<quint32>> m_pools;
    std::vector<QString> m_texts; // by the entries' first places: the texts that are not plain
    std::once_flag m_textsMade;
};

} // namespace moravel
