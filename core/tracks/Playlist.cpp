/*
 * Works out playlist orders and the next track to play as functions over lists of tracks: each
 * takes its lists by const reference and returns a new list or a choice. A track's folderIndex
 * carries the folder order, which may differ from its place in the vector, so several functions
 * first sort by it. Moving and applying an order renumber from 0, while appending and restoring
 * leave the numbers of tracks already in the playlist alone. Shuffling never touches folderIndex.
 */
#include "core/tracks/Playlist.h"

#include "core/base/FileName.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <limits>

namespace moravel {

namespace {

// The positions of the tracks in folder order (stable by folderIndex). Sorting positions
// rather than tracks keeps the work off the tracks themselves: a playlist is usually in
// folder order already, and a track is some hundred bytes to move.
std::vector<std::size_t> folderOrderPositions(const std::vector<Track> &tracks)
{
    std::vector<std::size_t> positions(tracks.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    const auto before = [&](std::size_t a, std::size_t b) { return tracks[a].folderIndex < tracks[b].folderIndex; };
    // The linear check spares the usual case a sort. The sort must be stable so that tracks with
    // equal folderIndex keep their vector order.
    if (!std::is_sorted(positions.begin(), positions.end(), before))
        std::stable_sort(positions.begin(), positions.end(), before);
    return positions;
}

std::vector<Track> inFolderOrder(const std::vector<Track> &tracks)
{
    std::vector<Track> ordered;
    ordered.reserve(tracks.size());
    for (const std::size_t i : folderOrderPositions(tracks))
        ordered.push_back(tracks[i]);
    return ordered;
}

// Makes the present vector order the folder order, so call it only once the tracks stand in their
// final places.
void renumber(std::vector<Track> &tracks)
{
    for (std::size_t i = 0; i < tracks.size(); ++i)
        tracks[i].folderIndex = int(i);
}

// The first position holding the URL, or −1.
std::ptrdiff_t positionOf(const std::vector<Track> &tracks, const QUrl &url)
{
    const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const Track &t) { return t.url == url; });
    return found == tracks.end() ? -1 : found - tracks.begin();
}

// The first playable row from `start`, moving by `step` while inside the order.
template<typename Rows>
std::optional<std::size_t> firstPlayableRow(const Rows &order, std::ptrdiff_t start, int step)
{
    // The position is signed so that stepping back from row 0 gives -1 and ends the loop. A start
    // outside the order finds nothing.
    for (std::ptrdiff_t p = start; p >= 0 && p < std::ptrdiff_t(order.size()); p += step)
        if (!order[std::size_t(p)].isUnplayable)
            return std::size_t(p);
    return std::nullopt;
}

// The row of the track to play next in `order`; both forms of adjacentTrack follow it.
template<typename Rows>
std::optional<std::size_t> adjacentRow(const std::optional<QUrl> &current, const Rows &order, int offset,
                                       RepeatMode repeat, bool automatic)
{
    const int step = offset > 0 ? 1 : -1;
    std::ptrdiff_t at = -1;
    if (current) {
        // The first row with the URL wins; a current track that is not in the order leaves -1.
        for (std::size_t row = 0; row < order.size() && at < 0; ++row)
            if (order[row].url == *current)
                at = std::ptrdiff_t(row);
    }

    // Repeating one track applies only when playback moves on by itself; a manual skip still
    // leaves the track. It is tested before the offset, so it holds for an offset of 0 too. An
    // unplayable track falls through to its neighbours.
    if (repeat == RepeatMode::one && automatic && at >= 0 && !order[std::size_t(at)].isUnplayable)
        return std::size_t(at);

    if (offset == 0 || order.size() == 0)
        return std::nullopt;

    const std::ptrdiff_t last = std::ptrdiff_t(order.size()) - 1;
    // With the last of 5 rows current and offset 1, the start is 5, outside the order, so the
    // search finds nothing and only RepeatMode::all goes on to row 0. Without a current row,
    // forward starts at the first row and backward at the last.
    const std::ptrdiff_t start = at >= 0 ? at + offset : (offset > 0 ? 0 : last);
    if (auto found = firstPlayableRow(order, start, step))
        return found;

    if (repeat != RepeatMode::all)
        return std::nullopt;
    // Searches the whole order again from its far end, the current row included, so a single
    // playable track can come round to itself.
    auto wrapped = firstPlayableRow(order, offset > 0 ? 0 : last, step);
    if (!wrapped)
        return std::nullopt;
    // Coming round to the track that is playing only makes sense when it has just ended.
    if (current && order[*wrapped].url == *current && !automatic)
        return std::nullopt;
    return wrapped;
}

// The same file reached through "." or ".." parts, or doubled slashes, has one key.
QString appendKey(const Track &track)
{
    return FileName::standardizedFileUrl(track.url).path();
}

} // namespace

namespace ShuffleOrder {

// Draws evenly from 0 to count - 1. The count must not be 0, since it is used as a divisor; the
// shuffle below asks for 2 or more.
quint64 uniformBelow(quint64 count, const RandomSource &random)
{
    // 2^64 mod count: the draws below it would make the low values come up once more often.
    const quint64 threshold = (0 - count) % count;
    for (;;) {
        const quint64 draw = random();
        // For a count of 10 the threshold is 6: draws 0 to 5 are thrown away, and the number of
        // draws left is a multiple of 10, so each remainder is equally likely.
        if (draw >= threshold)
            return draw % count;
    }
}

std::vector<Track> make(const std::vector<Track> &tracks, const std::optional<QUrl> &playing)
{
    return make(tracks, playing, [] { return QRandomGenerator::system()->generate64(); });
}

std::vector<Track> make(const std::vector<Track> &tracks, const std::optional<QUrl> &playing,
                        const RandomSource &random)
{
    // The playing track stays out of the shuffle and is put in front afterwards. All entries with
    // its URL are left out and one comes back; if the list does not hold it, the result is a plain
    // shuffle.
    std::vector<Track> rest;
    rest.reserve(tracks.size());
    for (const Track &track : tracks)
        if (!playing || track.url != *playing)
            rest.push_back(track);
    // Each place takes one of the tracks not yet placed, itself included. For 4 tracks the draws
    // are below 4, 3 and 2; leaving out the track's own place would make some orders impossible.
    for (std::size_t p = 0; p + 1 < rest.size(); ++p) {
        const std::size_t j = p + std::size_t(uniformBelow(rest.size() - p, random));
        std::swap(rest[p], rest[j]);
    }
    if (playing) {
        const std::ptrdiff_t at = positionOf(tracks, *playing);
        if (at >= 0)
            rest.insert(rest.begin(), tracks[std::size_t(at)]);
    }
    return rest;
}

} // namespace ShuffleOrder

namespace Playlist {

std::optional<Track> adjacentTrack(const std::optional<QUrl> &current, const std::vector<Track> &order, int offset,
                                   RepeatMode repeat, bool automatic)
{
    const auto row = adjacentRow(current, order, offset, repeat, automatic);
    return row ? std::optional(order[*row]) : std::nullopt;
}

std::optional<TrackIndex> adjacentTrack(const std::optional<QUrl> &current, const std::vector<Track> &tracks,
                                        const TrackIndices &order, int offset, RepeatMode repeat, bool automatic)
{
    const auto row = adjacentRow(current, TrackRows{tracks, order}, offset, repeat, automatic);
    // The row is a place in the play order; the value handed back is the index stored there.
    return row ? std::optional(order[*row]) : std::nullopt;
}

std::vector<Track> appendingNew(const std::vector<Track> &playlist, const std::vector<Track> &newTracks)
{
    QSet<QString> keys;
    keys.reserve(qsizetype(playlist.size() + newTracks.size()));
    // New numbers start above the highest in use and gaps stay open: after 0, 2 and 5 the next is
    // 6. An empty playlist starts at 0.
    int nextIndex = 0;
    for (const Track &track : playlist) {
        keys.insert(appendKey(track));
        nextIndex = std::max(nextIndex, track.folderIndex + 1);
    }
    std::vector<Track> result = playlist;
    for (Track track : inFolderOrder(newTracks)) {
        const QString key = appendKey(track);
        if (keys.contains(key))
            continue;
        // Recording the key here also drops repeats within the new tracks, of which the first in
        // folder order is kept.
        keys.insert(key);
        track.folderIndex = nextIndex++;
        result.push_back(std::move(track));
    }
    return result;
}

std::vector<Track> restore(const std::vector<Track> &removed, const std::vector<Track> &playlist)
{
    QSet<int> taken;
    int highestTaken = -1;
    for (const Track &track : playlist) {
        taken.insert(track.folderIndex);
        highestTaken = std::max(highestTaken, track.folderIndex);
    }
    int highestRemoved = -1;
    for (const Track &track : removed)
        highestRemoved = std::max(highestRemoved, track.folderIndex);
    // Lies above the removed numbers as well, so a fresh number cannot take one that a later
    // removed track still wants. With 0, 1, 3 in the playlist and 1, 4 coming back, the returning
    // 1 becomes 5 at the end, and 4 then goes in before it.
    int fresh = std::max(highestTaken, highestRemoved) + 1;

    std::vector<Track> result = playlist;
    for (Track track : inFolderOrder(removed)) {
        if (taken.contains(track.folderIndex)) {
            track.folderIndex = fresh++;
            taken.insert(track.folderIndex);
            result.push_back(std::move(track));
            continue;
        }
        taken.insert(track.folderIndex);
        // Goes in before the first higher number, which gives the right place only when the
        // playlist itself stands in folder order.
        const auto before = std::find_if(result.begin(), result.end(),
                                         [&](const Track &t) { return t.folderIndex > track.folderIndex; });
        result.insert(before, std::move(track));
    }
    return result;
}

std::vector<Track> move(const QSet<QUrl> &urls, const std::optional<QUrl> &target, const std::vector<Track> &playlist)
{
    const std::vector<Track> sorted = inFolderOrder(playlist);
    std::vector<Track> moving, rest;
    for (const Track &track : sorted)
        (urls.contains(track.url) ? moving : rest).push_back(track);
    // Nothing to move returns the playlist as it came, neither sorted nor renumbered.
    if (moving.empty())
        return playlist;

    // Without a target, or with one not in the playlist, the moved tracks go to the end.
    std::size_t insertion = rest.size();
    if (target) {
        const std::ptrdiff_t at = positionOf(sorted, *target);
        if (at >= 0) {
            // The anchor is the first track from the target on that stays; counting the tracks
            // before it that stay gives its place among the rest.
            std::size_t staying = 0;
            for (std::ptrdiff_t p = 0; p < at; ++p)
                if (!urls.contains(sorted[std::size_t(p)].url))
                    ++staying;
            // Moving B and D to D in A B C D E: A and C stay before the target, so the place is 2
            // and the result is A C B D E.
            insertion = staying;
        }
    }
    rest.insert(rest.begin() + std::ptrdiff_t(insertion), moving.begin(), moving.end());
    renumber(rest);
    return rest;
}

std::vector<Track> applyOrder(const std::vector<Track> &playlist, const std::vector<QUrl> &urls)
{
    QHash<QUrl, std::size_t> positions;
    positions.reserve(qsizetype(urls.size()));
    // Inserting replaces: walking backwards leaves each URL at its first place.
    for (std::size_t i = urls.size(); i-- > 0;)
        positions.insert(urls[i], i);

    // As the largest value it sorts unlisted tracks after all listed ones, where folderIndex
    // orders them. With a, b, c and the list c, a the result is c, a, b.
    constexpr std::size_t unlisted = std::numeric_limits<std::size_t>::max();
    std::vector<Track> result = playlist;
    std::stable_sort(result.begin(), result.end(), [&](const Track &a, const Track &b) {
        const std::size_t pa = positions.value(a.url, unlisted);
        const std::size_t pb = positions.value(b.url, unlisted);
        if (pa != unlisted || pb != unlisted)
            return pa < pb;
        return a.folderIndex < b.folderIndex;
    });
    // Must follow the sort, which still compares the old numbers.
    renumber(result);
    return result;
}

std::vector<QUrl> orderedURLs(const std::vector<Track> &playlist)
{
    std::vector<QUrl> urls;
    urls.reserve(playlist.size());
    // Goes by folderIndex, unlike `urls` below, which keeps the vector's own order.
    for (const std::size_t i : folderOrderPositions(playlist))
        urls.push_back(playlist[i].url);
    return urls;
}

std::vector<QUrl> urls(const std::vector<Track> &playlist)
{
    std::vector<QUrl> result;
    result.reserve(playlist.size());
    for (const Track &t : playlist)
        result.push_back(t.url);
    return result;
}

} // namespace Playlist
} // namespace moravel
