/*
 * Decides for the two cover columns what size to load, which key a cover goes by, which files can
 * supply it and which rows near the visible ones show it. Large covers follow the list's groups,
 * whose file lists AlbumSourceLists holds for one list generation. Small covers follow
 * RowCoverFiles, which gathers places into albums by key and relies on update being called after
 * the list changes. Its key and spot for each place must stay in step with the albums' lists of
 * places.
 */
#include "app/tracklist/TrackCovers.h"

#include "core/base/FileName.h"
#include "core/tracks/AlbumGrouper.h"
#include "core/tracks/TrackParts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace moravel::TrackCovers {

int pixels(std::optional<double> columnWidth, double scale)
{
    // Written as a negated comparison so that NaN also takes the default; a test for <= 0 would
    // let it through.
    if (!columnWidth || !(*columnWidth > 0) || !(scale > 0))
        return defaultPixels;
    // Rounding up to whole steps lets nearby widths share one size. If the step were 50, a width
    // of 120 at scale 2 would need 240 / 50, so 5 steps and 250 pixels.
    const double steps = std::ceil(*columnWidth * scale / pixelStep);
    return std::max(1, int(steps)) * pixelStep;
}

std::optional<QString> albumKey(const TrackTableState &state, int group)
{
    const auto &groups = state.groups();
    if (group < 0 || size_t(group) >= groups.size())
        return std::nullopt;
    const AlbumGrouping::Group &g = groups[size_t(group)];
    if (g.count == 0 || g.first >= state.urls().size())
        return std::nullopt;
    // The group's first shown track names it, so the key changes when another track comes first.
    return FileName::pathOf(state.urls()[g.first]);
}

QString rowKey(const Track &track)
{
    return rowKeyOfAlbum(AlbumGrouper::defaultGroupKey(track));
}

QString rowKeyOfAlbum(const QString &albumKey)
{
    // The prefix sets these keys apart from the bare paths that albumKey returns.
    return QStringLiteral("row\n") + albumKey;
}

std::vector<QUrl> albumSources(const TrackTableState &state, int group)
{
    std::vector<QUrl> urls;
    const auto &groups = state.groups();
    if (group < 0 || size_t(group) >= groups.size())
        return urls;
    const AlbumGrouping::Group &g = groups[size_t(group)];
    const std::vector<QUrl> &shown = state.urls();
    // Cuts off a group that reaches past the shown files: first 8 and count 5 among 10 files give
    // places 8 and 9.
    const size_t end = std::min(g.first + g.count, shown.size());
    if (g.first < end)
        urls.assign(shown.begin() + std::ptrdiff_t(g.first), shown.begin() + std::ptrdiff_t(end));
    return urls;
}

CoverLoads::Sources AlbumSourceLists::of(const TrackTableState &state, int group) const
{
    // A group number means something within one list generation only, so a new generation drops
    // every held list.
    if (m_generation != state.listGeneration()) {
        m_lists.clear();
        m_generation = state.listGeneration();
    }
    const auto held = m_lists.constFind(group);
    if (held != m_lists.cend())
        return *held;
    // An empty list is held as well, so a group without files is not looked up again.
    return *m_lists.insert(group, albumSources(state, group));
}

void RowCoverFiles::update(const TrackTableState &state, const TrackTableState::TrackChanges &changes)
{
    const size_t count = state.trackCount();
    // A differing size means the stored places no longer match the list, so everything is rebuilt
    // even if only some places were reported.
    if (changes.all || m_keyOfPlace.size() != count) {
        // Every track's key: the work of a whole list, shared out over the processors.
        m_keyOfPlace.assign(count, QString());
        m_atInAlbum.assign(count, -1);
        // Each part writes only to the places of its own range and has its own keys object, so the
        // parts need no lock. A place without a track, or with one on its own, keeps an empty key.
        TrackParts::run(count, TrackParts::partsFor(count), [&](size_t, size_t begin, size_t end) {
            AlbumGrouper::DefaultGroupKeys keys;
            for (size_t place = begin; place < end; ++place)
                if (const Track *track = state.trackOfPlace(place); track && !AlbumGrouper::isOnItsOwn(*track))
                    m_keyOfPlace[place] = keys.of(*track);
        });
        m_albums.clear();
        // Neighbours mostly share their album (the tracks of a folder not read yet all do): a
        // run of one key is looked up once.
        Albums::iterator album = m_albums.end();
        // Runs after the parts have finished and on one thread, because add changes the shared
        // albums.
        for (size_t place = 0; place < count; ++place)
            if (!m_keyOfPlace[place].isEmpty())
                album = add(int(place), m_keyOfPlace[place], album);
        return;
    }
    for (const int place : changes.places) {
        const Track *track = state.trackOfPlace(size_t(place));
        if (!track)
            continue;
        // As in the rebuild, an empty key marks a track that belongs to no album.
        const QString key = AlbumGrouper::isOnItsOwn(*track) ? QString() : AlbumGrouper::defaultGroupKey(*track);
        if (key == m_keyOfPlace[size_t(place)])
            continue;
        // Must come before the new key is written, since remove finds the old album through
        // m_keyOfPlace.
        remove(place);
        if (key.isEmpty())
            m_keyOfPlace[size_t(place)] = QString();
        else
            add(place, key, m_albums.end());
    }
}

RowCoverFiles::Albums::iterator RowCoverFiles::add(int place, const QString &key, Albums::iterator near)
{
    // near is a guess tried before the lookup; the end iterator means there is none.
    auto album = near != m_albums.end() && near.key() == key ? near : m_albums.find(key);
    if (album == m_albums.end())
        album = m_albums.insert(key, Album());
    // The album's own copy of the key: one text per album, where a text per track would hold
    // the same folder and album tens of thousands of times.
    m_keyOfPlace[size_t(place)] = album.key();
    // Taken before the push, so it is the index the place is about to get.
    m_atInAlbum[size_t(place)] = int(album->places.size());
    album->places.push_back(place);
    // The collected files lack the new place, so files() has to gather them again.
    album->files.reset();
    return album;
}

void RowCoverFiles::remove(int place)
{
    // An empty key finds nothing, as no album is kept under one. The place's key itself is left
    // for update to overwrite.
    const auto album = m_albums.find(m_keyOfPlace[size_t(place)]);
    if (album == m_albums.end())
        return;
    // The last of the album's places takes this one's spot: a load's first merges take tracks
    // one by one out of an album of the whole folder, which a search of its places made a
    // fifth of a second's stall at 50,000 tracks.
    std::vector<int> &places = album->places;
    const int at = m_atInAlbum[size_t(place)];
    if (at >= 0 && size_t(at) < places.size() && places[size_t(at)] == place) {
        // When 4 leaves 4, 7, 9, the 9 moves to spot 0 and 9, 7 remain. If the leaving place is
        // itself the last, its spot is written here once more, so the -1 has to follow.
        places[size_t(at)] = places.back();
        m_atInAlbum[size_t(places.back())] = at;
        places.pop_back();
        m_atInAlbum[size_t(place)] = -1;
    }
    album->files.reset();
    // places refers into the album and must not be used after the erase.
    if (places.empty())
        m_albums.erase(album);
}

QString RowCoverFiles::keyOf(const TrackTableState &state, size_t place) const
{
    if (place >= m_keyOfPlace.size())
        return QString();
    if (!m_keyOfPlace[place].isEmpty())
        return m_keyOfPlace[place];
    // A track on its own has no stored key, so its group key is worked out on each call.
    const Track *track = state.trackOfPlace(place);
    return track ? AlbumGrouper::defaultGroupKey(*track) : QString();
}

CoverLoads::Sources RowCoverFiles::files(const TrackTableState &state, size_t place) const
{
    if (place >= m_keyOfPlace.size() || !state.trackOfPlace(place))
        return {};
    // A track on its own can take its cover from its own file only.
    if (m_keyOfPlace[place].isEmpty())
        return std::vector<QUrl>{state.urls()[place]};
    const auto album = m_albums.constFind(m_keyOfPlace[place]);
    if (album == m_albums.cend())
        return {};
    // Gathered on the first request and kept until a place joins or leaves the album or the whole
    // list is rebuilt.
    if (!album->files) {
        std::vector<std::pair<int, int>> byFolder; // folder place, then list place
        byFolder.reserve(size_t(album->places.size()));
        for (const int p : album->places) {
            const Track *track = state.trackOfPlace(size_t(p));
            byFolder.emplace_back(track ? track->folderIndex : std::numeric_limits<int>::max(), p);
        }
        // Folder place decides and list place breaks ties, so the result does not depend on the
        // order that remove leaves in places. A place without a track goes last.
        std::sort(byFolder.begin(), byFolder.end());
        std::vector<QUrl> files;
        files.reserve(byFolder.size());
        for (const auto &[folderPlace, p] : byFolder)
            files.push_back(state.urls()[size_t(p)]);
        album->files = std::move(files);
    }
    return *album->files;
}

std::vector<int> albumCoverRows(const TrackTableState &state, const QString &key,
                                std::optional<std::pair<int, int>> visible)
{
    // A cover arrives for every album scrolled past: looking at every album of a big list
    // for each would cost more than drawing them.
    std::vector<int> rows;
    const auto &entries = state.entries();
    const int count = int(entries.size());
    if (!visible || count == 0)
        return rows;
    // Both ends of visible are included. With 100 rows, 10 to 20 visible and a margin of 5, rows 5
    // to 25 are looked at.
    const int first = std::max(0, visible->first - rowCoverReloadMargin);
    const int last = std::min(count - 1, visible->second + rowCoverReloadMargin);
    int lastGroup = -1;
    bool lastMatches = false;
    for (int row = first; row <= last; ++row) {
        const int g = entries[size_t(row)].group;
        if (g < 0)
            continue;
        // The key is compared once for a run of rows in the same group. The starting -1 matches no
        // row, since negative groups were skipped above.
        if (g != lastGroup) {
            lastGroup = g;
            lastMatches = albumKey(state, g) == key;
        }
        if (lastMatches)
            rows.push_back(row);
    }
    return rows;
}

std::vector<int> rowCoverRows(const TrackTableState &state, const QString &key,
                              std::optional<std::pair<int, int>> visible)
{
    std::vector<int> rows;
    const int count = int(state.entries().size());
    if (!visible || count == 0)
        return rows;
    const int first = std::max(0, visible->first - rowCoverReloadMargin);
    const int last = std::min(count - 1, visible->second + rowCoverReloadMargin);
    // Small covers go by each track's own key and not by group, so every row is compared for
    // itself; rows without a track are passed over.
    for (int row = first; row <= last; ++row)
        if (const Track *track = state.trackAt(row); track && rowKey(*track) == key)
            rows.push_back(row);
    return rows;
}

} // namespace moravel::TrackCovers
