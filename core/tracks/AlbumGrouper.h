#pragma once

#include "core/tracks/AlbumGroup.h"
#include "core/tracks/AlbumGrouping.h"
#include "core/tracks/Track.h"
#include "core/tracks/TrackIndices.h"
#include "core/tracks/TrackSortKey.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace moravel {

// Gathers the tracks of the list into album groups: by folder and album tag, with untagged
// tracks joining their folder's album, or forming one release when their file names and
// artist show that the folder holds one.
namespace AlbumGrouper {

// What the whole list shows about its folders.
struct ReleaseTables {
    // Folder path → the one normalised album its tagged tracks share, when they are at least
    // as many as its loaded untagged tracks.
    QHash<QString, QString> albumOfFolder;
    // Folders without album tags whose loaded tracks are numbered 1…n without gaps by one artist.
    QSet<QString> releaseFolders;

    friend bool operator==(const ReleaseTables &, const ReleaseTables &) = default;
};

// What grouping reads of each track of a list (its folder, its album tag, and for a loaded
// track without one its file's number and its artist), worked out for every track at once.
// Given to grouping, it saves reading paths and tags again, most of the work, as long as the
// list is unchanged: any change to it, in place or not, calls for new facts.
struct Facts;
std::shared_ptr<const Facts> facts(const std::vector<Track> &tracks);

// The tracks at `positions` (into `tracks`, in the order given: the filtered playlist, say)
// cut into runs of one group key. With a sort key the tracks inside each group are sorted by
// it as TrackSorter::sort does, and the groups ordered by the values of their first tracks,
// groups without a value last in both directions, ties in run order. Without one, groups and
// tracks keep the given order. The release tables are worked out from these tracks alone.
//
// The track list's grouped views: folder order ascending is grouping(…, none, ascending);
// any other key, with the albums kept together and sorted inside, grouping(…, key, direction);
// sorted by album, groupingByAlbum.
AlbumGrouping grouping(const std::vector<Track> &tracks, const TrackIndices &positions,
                       std::optional<TrackSortKey> key, SortDirection direction, const Facts *facts = nullptr);
// One group per key, tracks in folder order, groups ordered by title in the direction;
// untitled groups last in both directions. The tracks are taken in folder order, so the order
// of the positions matters only between tracks that share a folderIndex.
AlbumGrouping groupingByAlbum(const std::vector<Track> &tracks, const TrackIndices &positions,
                              SortDirection direction, const Facts *facts = nullptr);
// The same two over the whole list, with copies of the tracks.
std::vector<AlbumGroup> group(const std::vector<Track> &tracks, std::optional<TrackSortKey> key,
                              SortDirection direction);
std::vector<AlbumGroup> groupByAlbum(const std::vector<Track> &tracks, SortDirection direction);

// The folder path, a line break, then the normalised album; nothing while tags load; U+0001
// for a folder release; U+0000 and the track's path for a track on its own.
QString groupKey(const Track &track, const ReleaseTables *tables = nullptr);
// The key without tables; keys the album covers.
QString defaultGroupKey(const Track &track);
// Whether that key puts the track in a group of its own: a track whose tags are read and hold
// no album.
bool isOnItsOwn(const Track &track);
// The same keys for tracks taken in a row, for a whole list: a track of the same folder and
// album as the one before (a folder not read yet, an album's tracks) takes that track's key,
// the very text, rather than a new one spelled out.
class DefaultGroupKeys {
public:
    QString of(const Track &track);

private:
    QString m_folder;
    std::optional<QString> m_album;
    bool m_loading = false;
    QString m_key;
    bool m_made = false;
};
ReleaseTables releaseTables(const std::vector<Track> &tracks, const std::vector<QString> &standardFolderPaths);
std::vector<QString> standardFolderPaths();

// Folded for case, accents and width; letters and digits in separate tokens, numbers
// without leading zeros: "The Wall (Remastered)" → "the wall remastered", "Vol. 02" → "vol 2".
QString normalized(QStringView text);
// "01 Intro.flac" → 1, "(03) Intro" → 3, "[12] Intro" → 12; one to three ASCII digits
// followed by a space, ".", "-", "_", ")" or "]".
std::optional<int> leadingTrackNumber(QStringView fileName);
// "01 - Name" and "01. Name" → "Name"; "50 Cent" and "311" stay.
QString strippingTrackNumber(const QString &text);
// The folded artist tag, or the artist in a file name such as "01. Name - Title.mp3".
std::optional<QString> artistKey(const Track &track);
// The home folder and its standard folders, the root and folders directly under it, and
// the roots of mounted drives: never one release.
bool isTopFolder(const QString &folderPath, const QSet<QString> &standardFolderPaths);

} // namespace AlbumGrouper
} // namespace moravel
