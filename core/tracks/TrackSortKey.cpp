/*
 * Converts sort keys to and from their stored names by using the enum's value as an index into one
 * table, and tells which key starts out descending.
 */
#include "core/tracks/TrackSortKey.h"

namespace moravel::TrackSortKeys {

namespace {
// In the enum's order: a key added or moved there must be added or moved here too, or names would
// stand for other keys.
constexpr std::array<const char *, 19> names{
    "folderOrder", "artist", "title",    "time",      "bpm",     "key",      "format",
    "bitrate",     "sampleRate", "size", "genre",     "album",   "year",     "fileName",
    "dateAdded",   "comment", "loudness", "cutoff",   "rating",
};
} // namespace

const std::array<TrackSortKey, 19> &allCases()
{
    static const std::array<TrackSortKey, 19> keys = [] {
        std::array<TrackSortKey, 19> all{};
        // Relies on the enum's values running from 0 without gaps.
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = TrackSortKey(i);
        return all;
    }();
    return keys;
}

QString rawValue(TrackSortKey key)
{
    return QString::fromLatin1(names[size_t(key)]);
}

std::optional<TrackSortKey> fromRawValue(QStringView text)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (text == QLatin1String(names[i]))
            return TrackSortKey(i);
    return std::nullopt;
}

bool startsDescending(TrackSortKey key)
{
    return key == TrackSortKey::rating;
}

} // namespace moravel::TrackSortKeys
