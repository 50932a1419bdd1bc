#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace moravel {

// The picture to show for an album in the grouped track list: the front cover embedded in one
// of the album's first eight files, else an image file beside the first track chosen by its
// name and size. The bytes come back exactly as stored (JPEG, PNG, HEIC …); decoding, scaling
// and caching are the caller's.
namespace AlbumCover {

// At most this many files are opened for an embedded cover, however large the album.
inline constexpr int embeddedProbeLimit = 8;
// A larger image file is passed over, so a stray huge file can neither stall the list nor
// exhaust memory.
inline constexpr qint64 largestImageSize = 32LL * 1024 * 1024;

// Lower-case extensions, without the dot, of the files that may be a cover.
const QSet<QString> &imageExtensions();
// The perfect cover names, best first: "cover", "folder", "front", "albumart", "album".
const std::vector<QString> &preferredNames();
// Words that mark a name as a cover picture ("album" is not one of them).
const QSet<QString> &coverWords();
// Words that mark a picture as another part of a release: back, inlay, tray, booklet …
const std::vector<QString> &nonFrontWords();

// One regular file of the searched folder.
struct Candidate {
    QString name; // the last path component, with its extension
    qint64 size = 0; // 0 when no size could be read

    friend bool operator==(const Candidate &, const Candidate &) = default;
};

// The embedded front cover of one audio file, or none; never throws.
using ArtworkReader = std::function<std::optional<QByteArray>(const QUrl &file)>;

// The cover of the album whose track files are given, in list order, or none; never throws.
// Runs on a background thread. A stop request is looked at before each embedded probe, before
// the folder search and before the chosen file is read; a stopped lookup gives nothing, except
// a picture that a probe already delivered.
std::optional<QByteArray> load(const std::vector<QUrl> &tracks, const ArtworkReader &artwork, std::stop_token stop = {});

// The same with the files' own embedded pictures, as the tag reader finds them.
std::optional<QByteArray> load(const std::vector<QUrl> &tracks, std::stop_token stop = {});

// The image file in `folder` that best serves as the cover of the album, or none. Only the
// folder's own visible regular files count; a folder that is never an album's (a standard
// folder such as Music, the root, a folder directly under it, a volume's root) is not listed.
std::optional<QUrl> folderImage(const QUrl &folder, const std::vector<QUrl> &tracks,
                                const std::vector<QUrl> &standardFolders);

// 0–4 for the preferred names, 5 for a name with a cover word and no non-front word, 6 for a
// name with neither, 7 for a name with a non-front word. Lower is better.
int nameRank(const QString &fileName);

// The winning name among a folder's files: images of 1 byte to `largestImageSize` only, and,
// when the folder holds audio files of other albums, only names ranked below 6. Lowest rank,
// then the larger file, then the name first in code-point order.
std::optional<QString> bestImage(const std::vector<Candidate> &candidates, bool folderBelongsToAlbum);

} // namespace AlbumCover
} // namespace moravel
