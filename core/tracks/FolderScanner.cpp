#include "core/tracks/FolderScanner.h"

#include "core/base/Cancellation.h"
#include "core/base/FileName.h"
#include "core/base/Text.h"
#include "core/tracks/AudioFormats.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <string>

namespace moravel::FolderScanner {

namespace {

struct Entry {
    QString path;
    FileFacts facts;
};

FileFacts factsOf(const FileStatus &status)
{
    return {status.size, status.dateAdded()};
}

bool hasAudioExtension(const char *name, size_t length)
{
    const char *dot = static_cast<const char *>(memrchr(name, '.', length));
    if (!dot || dot == name || dot == name + length - 1)
        return false;
    const size_t extLength = size_t(name + length - dot - 1);
    if (extLength > 8)
        return false;
    char lower[9] = {};
    for (size_t i = 0; i < extLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(dot[1 + i]);
        if (c >= 0x80)
            return false;
        lower[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return AudioFormats::extensions().contains(QString::fromLatin1(lower, qsizetype(extLength)));
}

// One scan's settings and what it has found so far.
struct Walk {
    bool deep;
    const Progress &progress;
    const std::stop_token &stop;
    std::vector<Entry> &out;
    int foldersRead = 0;

    void folderRead()
    {
        ++foldersRead;
        if (progress)
            progress({foldersRead, int(out.size())});
    }
};

// `folder`/`name`, made at its exact size: a track's URL keeps its path for the whole run, and
// joined texts keep room to grow, at times as much again as the path.
QString childPath(const QString &folder, QByteArrayView name)
{
    const QString decoded = LocalPath::decode(name);
    QString path;
    path.reserve(folder.size() + 1 + decoded.size());
    path += folder;
    path += u'/';
    path += decoded;
    return path;
}

// How many entries of one folder are looked at between two looks at the stop token.
constexpr int entriesBetweenStopChecks = 1024;

// Lists one folder (and, when deep, its subfolders) into the walk's entries. Paths are
// `prefix` + the names met. Returns 0, or the error that kept the folder itself from being
// read.
int listFolder(const QByteArray &fsPath, const QString &prefix, Walk &walk)
{
    using Type = FolderListing::Entry::Type;
    throwIfStopped(walk.stop);
    FolderListing listing(fsPath);
    if (!listing.isOpen())
        return listing.error();
    std::vector<std::pair<QByteArray, QString>> subfolders;
    int sinceStopCheck = 0;
    while (const FolderListing::Entry *e = listing.next()) {
        if (++sinceStopCheck == entriesBetweenStopChecks) {
            sinceStopCheck = 0;
            throwIfStopped(walk.stop);
        }
        if (e->isHidden())
            continue;
        const char *name = e->name;
        const size_t length = e->length;
        Type type = e->type;
        const bool candidate = hasAudioExtension(name, length);
        if (!candidate && !(walk.deep && (type == Type::directory || type == Type::unknown)))
            continue;

        // Symlinks are followed to files but never entered as folders, which also keeps
        // the walk out of symlink loops.
        auto status = listing.status(*e, type == Type::symlink);
        if (status && status->type == FileStatus::Type::symlink) {
            type = Type::symlink;
            status = listing.status(*e, true);
        }
        if (!status)
            continue; // vanished, a broken link or a loop
        if (status->isDirectory()) {
            if (walk.deep && type != Type::symlink) {
                subfolders.emplace_back(fsPath + '/' + QByteArray(name, qsizetype(length)),
                                        childPath(prefix, QByteArrayView(name, qsizetype(length))));
            }
            continue;
        }
        if (!status->isRegular() || !candidate)
            continue;
        // A name that is not UTF-8 keeps its bytes (LocalPath), so that it opens again.
        QString path = childPath(prefix, QByteArrayView(name, qsizetype(length)));
        if (type == Type::symlink) {
            // A linked file counts under its real path, so that it is taken only once.
            char resolved[PATH_MAX];
            if (!realpath((fsPath + '/' + QByteArray(name, qsizetype(length))).constData(), resolved))
                continue;
            path = LocalPath::decode(resolved);
        }
        walk.out.push_back({std::move(path), factsOf(*status)});
    }
    listing.close();
    walk.folderRead();
    for (const auto &[fsSub, sub] : subfolders)
        listFolder(fsSub, sub, walk);
    return 0;
}

// The folder's entries, added to the walk's; throws when the folder itself cannot be listed
// and `mustList` (folders met below it that cannot be listed are passed over).
void folderEntries(const QString &folderPath, Walk &walk, bool mustList)
{
    const QString prefix = folderPath == QLatin1String("/") ? QString() : folderPath;
    if (const int error = listFolder(LocalPath::encode(folderPath), prefix, walk); error != 0 && mustList)
        throw SystemError(error, folderPath);
}

std::vector<Track> tracksInFolderOrder(std::vector<Entry> entries)
{
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&entries](size_t a, size_t b) {
        return folderOrderLess(entries[a].path, entries[b].path);
    });
    std::vector<Track> tracks;
    tracks.reserve(entries.size());
    int index = 0;
    for (size_t i : order) {
        Entry &e = entries[i];
        tracks.emplace_back(QUrl::fromLocalFile(e.path), index++, std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt, std::nullopt, e.facts.size, std::move(e.facts.dateAdded));
    }
    return tracks;
}

std::optional<QString> resolvedPath(const QString &path)
{
    char resolved[PATH_MAX];
    if (!realpath(LocalPath::encode(path).constData(), resolved))
        return std::nullopt;
    return LocalPath::decode(resolved);
}

} // namespace

bool folderOrderLess(const QString &pathA, const QString &pathB)
{
    return Text::compare(pathA, pathB) < 0;
}

FileFacts fileFacts(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    const auto status = FileStatus::of(url.toLocalFile());
    if (!status)
        return {};
    return factsOf(*status);
}

std::vector<Track> makeTracks(const QList<QUrl> &urls)
{
    std::vector<Entry> entries;
    entries.reserve(size_t(urls.size()));
    for (const QUrl &url : urls)
        entries.push_back({url.toLocalFile(), fileFacts(url)});
    return tracksInFolderOrder(std::move(entries));
}

std::vector<Track> folderTracks(const QUrl &folder, bool includeSubfolders, const Progress &progress,
                                std::stop_token stop)
{
    std::vector<Entry> entries;
    Walk walk{includeSubfolders, progress, stop, entries};
    folderEntries(FileName::standardizedPath(FileName::pathOf(folder)), walk, !includeSubfolders);
    return tracksInFolderOrder(std::move(entries));
}

std::vector<Track> scan(const QList<QUrl> &urls, bool includeSubfolders, const Progress &progress,
                        std::stop_token stop)
{
    std::vector<Entry> collected;
    Walk walk{includeSubfolders, progress, stop, collected};
    for (const QUrl &url : urls) {
        throwIfStopped(stop);
        if (!url.isLocalFile())
            continue;
        // FileName::pathOf also reads a URL made outside by its bytes (LocalPath).
        const QString path = FileName::standardizedPath(FileName::pathOf(url));
        const auto status = FileStatus::of(path);
        if (status && status->isDirectory()) {
            // Listing under the folder's real path gives every file its resolved path at once.
            const auto real = resolvedPath(path);
            if (!real)
                continue;
            // A folder the user handed over that cannot be read is an error, subfolders or not.
            folderEntries(*real, walk, true);
            continue;
        }
        if (!status || !status->isRegular() || !AudioFormats::isAudioFileName(path))
            continue;
        if (const auto real = resolvedPath(path))
            collected.push_back({*real, factsOf(*status)});
    }

    QSet<QString> seen;
    seen.reserve(qsizetype(collected.size()));
    std::vector<Entry> unique;
    unique.reserve(collected.size());
    for (Entry &e : collected) {
        if (seen.contains(e.path))
            continue;
        seen.insert(e.path);
        unique.push_back(std::move(e));
    }
    return tracksInFolderOrder(std::move(unique));
}

} // namespace moravel::FolderScanner
