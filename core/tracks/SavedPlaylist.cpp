#include "core/tracks/SavedPlaylist.h"

#include "core/base/FileName.h"
#include "core/base/FileStore.h"
#include "core/base/SameURL.h"
#include "core/tracks/AudioFormats.h"
#include "core/tracks/FolderScanner.h"
#include "core/tracks/Playlist.h"
#include "platform/FileStatus.h"
#include "platform/LocalPath.h"
#include "platform/StateFile.h"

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
    char resolved[PATH_MAX];
    if (!realpath(LocalPath::encode(path).constData(), resolved))
        return path; // nothing there to resolve: the regular-file test drops it anyway
    return LocalPath::decode(resolved);
}

} // namespace

SavedPlaylist SavedPlaylist::capture(const std::vector<Track> &playlist, const std::optional<QUrl> &playing)
{
    return PlaylistCapture::of(playlist, playing).saved();
}

PlaylistCapture PlaylistCapture::of(const std::vector<Track> &playlist, const std::optional<QUrl> &playing)
{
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
    if (a.playing.has_value() != b.playing.has_value() || (a.playing && !sameURL(*a.playing, *b.playing)))
        return false;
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
    if (!paths.isArray())
        return std::nullopt;
    SavedPlaylist saved;
    const QJsonArray array = paths.toArray();
    saved.paths.reserve(size_t(array.size()));
    for (const QJsonValue &path : array) {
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

std::vector<Track> SavedPlaylist::makeTracks(const std::vector<QUrl> &urls)
{
    std::vector<Track> tracks;
    QSet<QString> seen;
    int index = 0;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile() || !AudioFormats::isAudioFile(url))
            continue;
        const QString path = url.toLocalFile();
        const QString real = resolvedPath(path);
        if (seen.contains(real))
            continue;
        seen.insert(real);
        const auto status = FileStatus::of(path);
        if (!status || !status->isRegular())
            continue;
        const FolderScanner::FileFacts facts = FolderScanner::fileFacts(url);
        tracks.emplace_back(url, index++, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            facts.size, facts.dateAdded);
    }
    return tracks;
}

} // namespace moravel
