#pragma once

#include "app/tracklist/TrackTableState.h"
#include "core/tags/CoverLoads.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

// What the track list asks the cover cache for, and which cells a delivered cover redraws, as
// plain rules on the row model.
//
// Two key spaces that never meet: an album cover (the "cover" column of a grouped list) is kept
// under the path of the album's first track; the small cover of a track row ("rowCover", an
// ungrouped list) under "row", a line feed and the track's album key, so that all tracks of
// one album share it.
namespace TrackCovers {

// Pixel sizes are asked in steps of this many pixels.
inline constexpr int pixelStep = 80;
// The size asked for without a cover column to measure.
inline constexpr int defaultPixels = 240;
// Small covers further than this many rows from the screen are not redrawn when their cover
// arrives: they take it from the cache when they are next drawn.
inline constexpr int rowCoverReloadMargin = 20;

// The pixel size for a cover column `width` points wide on a screen of `scale`: rounded up to
// the next multiple of `pixelStep`; `defaultPixels` without a column.
int pixels(std::optional<double> columnWidth, double scale);

// The key of album `group`'s cover: its first track's path; none for an album without tracks.
// Read from the URLs of the list as last drawn, as are an album's files below.
std::optional<QString> albumKey(const TrackTableState &state, int group);
// The key of a track's small cover, and the same from the track's album key.
QString rowKey(const Track &track);
QString rowKeyOfAlbum(const QString &albumKey);

// The files an album's cover is looked up from: its tracks in the album's order.
std::vector<QUrl> albumSources(const TrackTableState &state, int group);

// The same, one list per album kept until the visible list is stored anew: a cover is asked for
// on every paint of its rows.
class AlbumSourceLists {
public:
    CoverLoads::Sources of(const TrackTableState &state, int group) const;

private:
    mutable std::optional<quint64> m_generation;
    mutable QHash<int, CoverLoads::Sources> m_lists;
};

// The files each small cover is looked up from: the visible tracks of its album key
// (AlbumGrouper::defaultGroupKey) in folder order, equal folder places keeping their list
// order, whatever the list's sort. Kept beside the table and brought up to date from its
// changes: tags merged into a few rows move a few tracks between albums, and the whole list is
// looked at only when its rows were built anew.
class RowCoverFiles {
public:
    // Made anew after changes to every place, else the changed places moved to their albums.
    void update(const TrackTableState &state, const TrackTableState::TrackChanges &changes);
    // The album key of the track at a place; empty out of range.
    QString keyOf(const TrackTableState &state, size_t place) const;
    // The files of the album of the track at a place; none out of range. The same list for
    // every track of the album until it changes.
    CoverLoads::Sources files(const TrackTableState &state, size_t place) const;

private:
    struct Album {
        // In no order. A list of one costs a few bytes where a set costs hundreds, and a folder
        // of untagged tracks makes an album of each.
        std::vector<int> places;
        // Made when first asked for after the album changed.
        mutable std::optional<CoverLoads::Sources> files;
    };
    using Albums = QHash<QString, Album>;
    // `near` is looked at first: neighbours mostly share their album (the tracks of a folder not
    // read yet all do), and a run of one key is then looked up once.
    Albums::iterator add(int place, const QString &key, Albums::iterator near);
    void remove(int place);

    // Empty for a track on its own (AlbumGrouper::isOnItsOwn), whose key holds its whole path
    // and whose album is itself: a folder of untagged tracks would keep each path twice more.
    std::vector<QString> m_keyOfPlace;
    std::vector<int> m_atInAlbum; // where each place stands in its album's places; -1 in none
    Albums m_albums;
};

// The rows within `visible` (first, last) widened by `rowCoverReloadMargin` rows each way that
// show album cover `key`: header, track and filler rows of the albums whose first track has
// that path. Rows further off are drawn with the cover once scrolled to.
std::vector<int> albumCoverRows(const TrackTableState &state, const QString &key,
                                std::optional<std::pair<int, int>> visible);
// The track rows within `visible` (first, last) widened by `rowCoverReloadMargin` rows each way
// whose small cover is `key`.
std::vector<int> rowCoverRows(const TrackTableState &state, const QString &key,
                              std::optional<std::pair<int, int>> visible);

} // namespace TrackCovers

} // namespace moravel
