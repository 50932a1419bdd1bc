/*
 * Decides for chosen tracks whether their folder can travel as a whole, and works out file
 * locations after a folder has moved. Tracks are first gathered by parent folder; each folder then
 * passes cheap path checks before its contents are walked on disk, and any doubt leaves its tracks
 * to travel one by one. The answers hold only for the moment of the call, since they come from the
 * file system as it is then. Moving a URL to its new place is pure path work and touches no disk.
 */
#include "core/tracks/AlbumFolder.h"

#include "core/base/FileName.h"
#include "core/tracks/AudioFormats.h"
#include "platform/FileStatus.h"
#include "platform/FileSystem.h"
#include "platform/FolderListing.h"
#include "platform/LocalPath.h"

#include <QDir>
#include <QHash>

#include <memory>
#include <utility>

namespace moravel::AlbumFolder {

namespace {

// The standardized path of the folder that holds the item.
QString parentPath(const QString &path)
{
    return FileName::standardizedPath(path + QStringLiteral("/.."));
}

QUrl folderOf(const QUrl &url)
{
    return QUrl::fromLocalFile(parentPath(FileName::pathOf(url)));
}

// Symbolic links resolved; a path that does not exist is kept as it is, standardized.
QString resolvedPath(const QString &path)
{
    const QString canonical = FileSystem::resolvedPath(path);
    return canonical.isEmpty() ? FileName::standardizedPath(path) : canonical;
}

// Empty parts from leading or doubled slashes do not count, so "/" gives 1 and "/data/music" gives
// 3.
int componentCount(const QString &path)
{
    int count = 1; // the root
    for (const QStringView part : QStringView(path).split(u'/'))
        if (!part.isEmpty())
            ++count;
    return count;
}

enum class Verdict { goesOn, rulesOut };

// Looks at every regular file under the folder, at any depth, hidden ones and their
// folders excepted. Subfolders that cannot be read are passed over. Stops at the first file
// that rules the folder out; false when the folder itself cannot be listed.
template<typename Judge>
std::optional<Verdict> walk(const QString &folder, Judge &&judge)
{
    // A list of folders still to visit takes the place of recursion, so deep nesting does not use
    // up the call stack.
    std::vector<QString> pending{folder};
    bool first = true;
    while (!pending.empty()) {
        const QString current = std::move(pending.back());
        pending.pop_back();
        FolderListing listing(LocalPath::encode(current));
        if (!listing.isOpen()) {
            // Still true only while no folder has been opened, so this failure is that of the
            // starting folder itself.
            if (first)
                return std::nullopt;
            continue;
        }
        first = false;
        // Without this, paths under the root would begin with two slashes and not match the
        // standardized paths they are compared with.
        const QString prefix = current == QLatin1String("/") ? QString() : current;
        while (const FolderListing::Entry *e = listing.next()) {
            if (e->isHidden())
                continue;
            const auto type = listing.typeOf(*e);
            if (!type)
                continue;
            const QString path = prefix + u'/' + LocalPath::decode(QByteArray(e->name, qsizetype(e->length)));
            // Entries that are neither directories nor regular files are not entered or judged, so
            // they cannot rule the folder out.
            if (*type == FolderListing::Entry::Type::directory)
                pending.push_back(path);
            else if (*type == FolderListing::Entry::Type::regular && judge(path) == Verdict::rulesOut)
                return Verdict::rulesOut;
        }
    }
    return Verdict::goesOn;
}

} // namespace

const QSet<QString> &companionExtensions()
{
    static const QSet<QString> set{
        "jpg", "jpeg", "png", "gif", "webp", "bmp", "tif", "tiff", "heic", "pdf", "txt", "rtf", "md", "nfo",
        "diz", "url", "webloc", "log", "cue", "m3u", "m3u8", "pls", "sfv", "md5", "sha1", "sha256", "accurip", "ffp",
    };
    return set;
}

std::vector<QUrl> standardFolders()
{
    const QString home = QDir::homePath();
    std::vector<QUrl> folders{QUrl::fromLocalFile(home)};
    for (const char *name : {"Desktop", "Documents", "Downloads", "Music", "Movies", "Pictures", "Library", "Public"})
        folders.push_back(QUrl::fromLocalFile(home + u'/' + QLatin1String(name)));
    return folders;
}

std::vector<Part> split(const std::vector<Track> &tracks, const std::optional<QUrl> &destination,
                        const std::vector<QUrl> &standardFolders)
{
    std::vector<Part> parts;
    // Holds indices rather than pointers, because parts may move in memory as it grows. Tracks
    // from folders A, B, A give part 0 with two tracks and part 1 with one.
    QHash<QUrl, size_t> partOfFolder;
    for (const Track &t : tracks) {
        const QUrl folder = folderOf(t.url);
        auto found = partOfFolder.constFind(folder);
        if (found == partOfFolder.cend()) {
            found = partOfFolder.insert(folder, parts.size());
            parts.push_back(Part::loose(folder, {}));
        }
        parts[*found].tracks.push_back(t);
    }
    // Judging waits until every track is gathered: a folder judged earlier would count its later
    // chosen tracks as audio that was not chosen.
    for (Part &part : parts) {
        std::vector<QUrl> urls;
        urls.reserve(part.tracks.size());
        for (const Track &t : part.tracks)
            urls.push_back(t.url);
        const auto whole = destination ? folderToTransfer(urls, *destination, standardFolders)
                                       : wholeFolder(urls, standardFolders);
        if (whole) {
            part.kind = Part::Kind::folder;
            part.url = *whole;
        }
    }
    return parts;
}

std::optional<QUrl> wholeFolder(const std::vector<QUrl> &urls, const std::vector<QUrl> &standardFolders)
{
    if (urls.empty())
        return std::nullopt;
    const QUrl folder = folderOf(urls.front());
    QSet<QString> chosen;
    for (const QUrl &url : urls) {
        // Only direct children of one folder qualify, so an album with its audio in two disc
        // subfolders is not taken as one folder; split() makes a part of each disc.
        if (folderOf(url) != folder)
            return std::nullopt; // tracks of more than one folder
        chosen.insert(FileName::standardizedPath(FileName::pathOf(url)));
    }
    if (isReservedFolder(folder, standardFolders))
        return std::nullopt;

    const QSet<QString> &audio = AudioFormats::extensions();
    const QSet<QString> &companions = companionExtensions();
    const auto verdict = walk(FileName::pathOf(folder), [&](const QString &path) {
        // Comes before the extension tests, as a chosen file is itself audio and would otherwise
        // rule out its own folder.
        if (chosen.contains(path))
            return Verdict::goesOn;
        const QString extension = FileName::extension(path).toLower();
        if (audio.contains(extension))
            return Verdict::rulesOut; // an audio file that was not chosen
        return companions.contains(extension) ? Verdict::goesOn : Verdict::rulesOut;
    });
    // An empty verdict, from a folder that could not be listed, also differs from goesOn and so
    // counts as not whole.
    if (verdict != Verdict::goesOn)
        return std::nullopt;
    return folder;
}

std::optional<QUrl> folderToTransfer(const std::vector<QUrl> &urls, const QUrl &destination,
                                     const std::vector<QUrl> &standardFolders)
{
    if (urls.empty())
        return std::nullopt;
    // Both sides have their links resolved, so a destination reached through a symbolic link is
    // still recognised as the same folder.
    const QString folderPath = resolvedPath(parentPath(FileName::pathOf(urls.front())));
    const QString destinationPath = resolvedPath(FileName::standardizedPath(FileName::pathOf(destination)));
    if (destinationPath == folderPath)
        return std::nullopt; // the destination is the folder itself
    // The added slash keeps a sibling apart: "/m/Album 2" starts with "/m/Album" but does not lie
    // inside it.
    if (destinationPath.startsWith(folderPath + u'/'))
        return std::nullopt; // the destination lies inside the folder
    if (parentPath(folderPath) == destinationPath)
        return std::nullopt; // the folder already lies in the destination
    return wholeFolder(urls, standardFolders);
}

bool isReservedFolder(const QUrl &folder, const std::vector<QUrl> &standardFolders)
{
    const QString path = FileName::pathOf(folder);
    const QString resolved = resolvedPath(path);
    for (const QUrl &standard : standardFolders)
        if (FileName::standardizedPath(resolvedPath(FileName::pathOf(standard))) == resolved)
            return true;
    // The count includes the root, so "/data" has 2 and is reserved, while "/data/music" has 3 and
    // goes on to the device check.
    if (componentCount(path) < 3)
        return true; // the root, or a folder directly under it
    if (resolved == QLatin1String("/"))
        return true;
    // The root of a mounted volume lies on another device than the folder holding it.
    const auto status = FileStatus::of(resolved);
    const auto parentStatus = FileStatus::of(parentPath(resolved));
    // If either status cannot be read, the device check does not reserve the folder.
    return status && parentStatus && status->device != parentStatus->device;
}

QUrl rebase(const QUrl &url, const QUrl &oldFolder, const QUrl &newFolder)
{
    const QString prefix = FileName::standardizedPath(FileName::pathOf(oldFolder)) + u'/';
    const QString path = FileName::standardizedPath(FileName::pathOf(url));
    // The prefix ends in a slash, so the old folder's own URL and files in similarly named
    // siblings come back unchanged.
    if (!path.startsWith(prefix))
        return url;
    // Trailing slashes go and the root becomes empty, so the join below adds exactly one slash.
    // With "/a/Album" moved to "/b/", "/a/Album/CD1/x.mp3" becomes "/b/CD1/x.mp3"; with "/" as the
    // new folder it becomes "/CD1/x.mp3".
    QString base = FileName::pathOf(newFolder);
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (base == QLatin1String("/"))
        base.clear();
    return QUrl::fromLocalFile(base + u'/' + path.mid(prefix.size()));
}

} // namespace moravel::AlbumFolder
