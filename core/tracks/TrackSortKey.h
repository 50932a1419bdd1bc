#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace moravel {

// The 19 keys the track list sorts by, stored by their names.
enum class TrackSortKey {
    folderOrder,
    artist,
    title,
    time,
    bpm,
    key,
    format,
    bitrate,
    sampleRate,
    size,
    genre,
    album,
    year,
    fileName,
    dateAdded,
    comment,
    loudness,
    cutoff,
    rating,
};

enum class SortDirection { ascending, descending };

namespace TrackSortKeys {

const std::array<TrackSortKey, 19> &allCases();
// "folderOrder", "artist" …; the stored form.
QString rawValue(TrackSortKey key);
// Exact names only: "rating" is a key, "Rating" and "duration" are not.
std::optional<TrackSortKey> fromRawValue(QStringView text);
// The direction a column sorts in when first picked: ratings start with the most stars.
bool startsDescending(TrackSortKey key);

} // namespace TrackSortKeys

inline size_t qHash(TrackSortKey key, size_t seed = 0)
{
    return qHash(TrackSortKeys::rawValue(key), seed);
}

inline size_t qHash(SortDirection direction, size_t seed = 0)
{
    return ::qHash(int(direction), seed);
}

} // namespace moravel
