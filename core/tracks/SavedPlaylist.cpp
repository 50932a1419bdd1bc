/*
 * Turns the playlist into a small JSON document and back into tracks. Saving goes from a capture
 * of URLs in folder order, through plain paths, to an atomic write. Loading only reads and checks
 * the JSON; the listed files are first looked at when tracks are made from the result, so a
 * playlist loads even if some of its files are gone.
 */
#include "core/tracks/SavedPlaylist.h"

#include "core/base/FileName.h"
#include "core/base/FileStore.h"
#include "core/base/SameURL.h"
#include "core/tracks/AudioFormats.h"
#include "core/tracks/Playlist.h"
#include "core/tracks/TrackParts.h"
#include "platform/FileStatus.h"
#include "platform/LocalPath.h"
#include "platform/StateFile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace moravel {

namespace {

QString resolvedPath(const QString &path)
{
    // realpath writes into this buffer instead of allocating one, so there is nothing to free.
    char resolved[PATH_MAX];
    if (!realpath(LocalPath::encode(path).constData(), resolved))
        return path; // nothing there to resolve: the regular-file test drops it anyway
    return LocalPath::decode(resolved);
}

// A file that is not a link itself lies in its folder's real path: the folder is resolved once,
// where resolving every path would look at each of its folders again.
QString resolvedPath(const QString &path, const FileStatus &ownStatus, QHash<QString, QString> &realFolders)
{
    // For "/music/a.mp3" the folder is "/music"; if that resolves to "/data/music", the result is
    // "/data/music/a.mp3". For "/a.mp3" the slash is at 0 and the folder is "/" itself, which
    // already ends in a slash, so none is added.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (ownStatus.type == FileStatus::Type::symlink || slash < 0)
        return resolvedPath(path);
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    auto real = realFolders.constFind(folder);
    if (real == realFolders.cend())
        real = realFolders.insert(folder, resolvedPath(folder));
    return (real->endsWith(u'/') ? *real : *real + u'/') + path.mid(slash + 1);
}

} // namespace

SavedPlaylist SavedPlaylist::capture(const std::vector<Track> &playlist, const std::optional<QUrl> &playing)
{
    return PlaylistCapture::of(playlist, playing).saved();
}

PlaylistCapture PlaylistCapture::of(const std::vector<Track> &playlist, const std::optional<QUrl> &playing)
{
    // With distinct indexes, two playlists that differ only in how their vectors are sorted give
    // equal captures.
    return {Playlist::orderedURLs(playlist), playing};
}

SavedPlaylist PlaylistCapture::saved() const
{
    SavedPlaylist saved;
    saved.paths.reserve(urls.size());
    for (const QUrl &url : urls)
        saved.paths.push_back(FileName::pathOf(url));
    if (playing)
        saved.playingPath = FileName::pathOf(*playing);
    return saved;
}

bool operator==(const PlaylistCapture &a, const PlaylistCapture &b)
{
    // Once both agree on having a value, testing `a.playing` alone is enough to dereference both.
    if (a.playing.has_value() != b.playing.has_value() || (a.playing && !sameURL(*a.playing, *b.playing)))
        return false;
    // Given both ends, std::equal returns false for lists of different lengths instead of reading
    // past the shorter one.
    return std::equal(a.urls.begin(), a.urls.end(), b.urls.begin(), b.urls.end(), sameURL);
}

QUrl SavedPlaylist::fileURL()
{
    return applicationSupportFolder().resolved(QUrl(QStringLiteral("playlist.json")));
}

QByteArray SavedPlaylist::encoded() const
{
    QJsonArray array;
    for (const QString &path : paths)
        array.append(path);
    // The two keys happen to be in the order the encoder writes them anyway.
    QJsonObject object{{QStringLiteral("paths"), array}};
    // Left out when nothing plays; `decoded` reads a missing key as no playing path.
    if (playingPath)
        object.insert(QStringLiteral("playingPath"), *playingPath);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SavedPlaylist> SavedPlaylist::decoded(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue paths = object.value(QStringLiteral("paths"));
    // A missing key gives an undefined value, which is not an array either, so it is refused here
    // too.
    if (!paths.isArray())
        return std::nullopt;
    SavedPlaylist saved;
    const QJsonArray array = paths.toArray();
    saved.paths.reserve(size_t(array.size()));
    for (const QJsonValue &path : array) {
        // One wrong entry refuses the whole list, so a damaged file is not taken for a shorter
        // playlist.
        if (!path.isString())
            return std::nullopt;
        saved.paths.push_back(path.toString());
    }
    const QJsonValue playing = object.value(QStringLiteral("playingPath"));
    if (playing.isString())
        saved.playingPath = playing.toString();
    else if (!playing.isUndefined() && !playing.isNull())
        return std::nullopt;
    return saved;
}

void SavedPlaylist::save(const QUrl &file) const
{
    const QString path = FileName::standardizedPath(file.toLocalFile());
    FileStore::makeFolder(FileName::parentPath(path));
    FileStore::writeAtomically(path, encoded());
}

std::optional<SavedPlaylist> SavedPlaylist::load(const QUrl &file)
{
    const std::optional<QByteArray> data = FileStore::readWhole(file.toLocalFile());
    if (!data)
        return std::nullopt;
    auto playlist = decoded(*data);
    // A file that cannot be decoded is kept beside the new one when the next save comes.
    if (!playlist)
        StateFile::keepBeforeNextWrite(file.toLocalFile());
    return playlist;
}

std::vector<Track> SavedPlaylist::tracks() const
{
    std::vector<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &path : paths)
        urls.push_back(QUrl::fromLocalFile(path));
    return makeTracks(urls);
}

// Works in two passes: the threads gather each file's status and real path, then a single loop in
// list order drops duplicates and numbers the rest.
std::vector<Track> SavedPlaylist::makeTracks(const std::vector<QUrl> &urls)
{
    // Each file looked at on several threads: at tens of thousands of files the system calls
    // are most of the wait for a restored playlist.
    struct Found {
        // Serves only to recognise duplicates; the track keeps the URL it was given.
        QString real;
        std::optional<FileStatus> status;
    };
    std::vector<Found> found(urls.size());
    // The vector has its full size beforehand and each index belongs to one part, so the threads
    // write without a lock.
    TrackParts::run(urls.size(), TrackParts::partsFor(urls.size()), [&](size_t, size_t begin, size_t end) {
        // One cache for each part, so it needs no lock; a folder met by two parts is resolved
        // twice.
        QHash<QString, QString> realFolders;
        for (size_t i = begin; i < end; ++i) {
            const QUrl &url = urls[i];
            // A skipped entry keeps its empty status, which the second pass takes as a file to
            // drop.
            if (!url.isLocalFile() || !AudioFormats::isAudioFile(url))
                continue;
            const QString path = url.toLocalFile();
            // The path's own status, links not followed: resolvedPath needs to know whether the
            // last component is a link, and only a link costs a second look.
            const std::optional<FileStatus> own = FileStatus::of(path, false);
            if (!own)
                continue;
            found[i].status = own->type == FileStatus::Type::symlink ? FileStatus::of(path) : own;
            if (found[i].status && found[i].status->isRegular())
                found[i].real = resolvedPath(path, *own, realFolders);
        }
    });
    std::vector<Track> tracks;
    QSet<QString> seen;
    int index = 0;
    for (size_t i = 0; i < urls.size(); ++i) {
        const std::optional<FileStatus> &status = found[i].status;
        // The first URL of a real file wins. For a.mp3, a missing file, b.mp3 and a link to a.mp3,
        // the result is a.mp3 as 0 and b.mp3 as 1.
        if (!status || !status->isRegular() || seen.contains(found[i].real))
            continue;
        seen.insert(found[i].real);
        // Artist, title, duration, tempo and key start out empty.
        tracks.emplace_back(urls[i], index++, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            status->size, status->dateAdded());
    }
    return tracks;
}

} // namespace moravel
