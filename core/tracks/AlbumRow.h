#pragma once

#include "core/base/Hashing.h"

#include <QHashFunctions>

namespace moravel {

// One row of the grouped track list: a group's header, one of its tracks, or an empty row
// that only carries a strip of the group's cover.
struct AlbumRow {
    struct Kind {
        enum class Type { header, track, filler };

        Type type = Type::header;
        int trackIndex = 0; // the position in the group's tracks, for a track row

        static Kind header() { return {Type::header, 0}; }
        static Kind track(int index) { return {Type::track, index}; }
        static Kind filler() { return {Type::filler, 0}; }

        friend bool operator==(const Kind &, const Kind &) = default;
    };

    Kind kind;
    int group = 0; // the group's position in the list of groups
    int slice = 0; // the row's position in its group's block: the cover strip it carries

    friend bool operator==(const AlbumRow &, const AlbumRow &) = default;
};

inline size_t qHash(const AlbumRow::Kind &kind, size_t seed = 0)
{
    Hasher h(seed);
    h.add(int(kind.type));
    if (kind.type == AlbumRow::Kind::Type::track)
        h.add(kind.trackIndex);
    return h.result();
}

inline size_t qHash(const AlbumRow &row, size_t seed = 0)
{
    return Hasher(seed).add(row.kind).add(row.group).add(row.slice).result();
}

} // namespace moravel

MORAVEL_STD_HASH(moravel::AlbumRow)
