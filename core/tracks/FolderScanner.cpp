#include "core/tracks/FolderScanner.h"

#include "core/base/FileName.h"
#include "core/base/Text.h"
#include "core/tracks/AudioFormats.h"
#include "platform/FileStatus.h"
#include "platform/SystemError.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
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

// Names that cannot be decoded and encoded back unchanged could not be opened again from
// their text form, so they are passed over.
std::optional<QString> decodedName(const char *name, size_t length)
{
    const QByteArray bytes = QByteArray::fromRawData(name, qsizetype(length));
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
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

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

// Lists one folder (and, when deep, its subfolders) into `out`. Paths are `prefix` + the
// names met. Returns false when the folder itself could not be opened.
bool listFolder(const std::string &fsPath, const QString &prefix, bool deep, std::vector<Entry> &out)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(fsPath.c_str()));
    if (!dir)
        return false;
    const int fd = dirfd(dir.get());
    std::vector<std::pair<std::string, QString>> subfolders;
    while (const dirent *e = readdir(dir.get())) {
        const char *name = e->d_name;
        if (name[0] == '.')
            continue; // hidden, and "." and ".."
        const size_t length = strlen(name);
        unsigned char type = e->d_type;
        const bool candidate = hasAudioExtension(name, length);
        if (!candidate && !(deep && (type == DT_DIR || type == DT_UNKNOWN)))
            continue;

        // Symlinks are followed to files but never entered as folders, which also keeps
        // the walk out of symlink loops.
        auto status = FileStatus::at(fd, name, type == DT_LNK);
        if (status && status->type == FileStatus::Type::symlink) {
            type = DT_LNK;
            status = FileStatus::at(fd, name, true);
        }
        if (!status)
            continue; // vanished, a broken link or a loop
        if (status->isDirectory()) {
            if (deep && type != DT_LNK) {
                if (auto decoded = decodedName(name, length))
                    subfolders.emplace_back(fsPath + '/' + name, prefix + '/' + *decoded);
            }
            continue;
        }
        if (!status->isRegular() || !candidate)
            continue;
        const auto decoded = decodedName(name, length);
        if (!decoded)
            continue;
        QString path = prefix + '/' + *decoded;
        if (type == DT_LNK) {
            // A linked file counts under its real path, so that it is taken only once.
            char resolved[PATH_MAX];
            if (!realpath((fsPath + '/' + name).c_str(), resolved))
                continue;
            path = QFile::decodeName(resolved);
        }
        out.push_back({std::move(path), factsOf(*status)});
    }
    dir.reset();
    for (const auto &[fsSub, sub] : subfolders)
        listFolder(fsSub, sub, true, out);
    return true;
}

// The folder's entries; throws when it cannot be listed and subfolders are off.
std::vector<Entry> folderEntries(const QString &folderPath, bool includeSubfolders)
{
    std::vector<Entry> entries;
    const QString prefix = folderPath == QLatin1String("/") ? QString() : folderPath;
    if (!listFolder(QFile::encodeName(folderPath).toStdString(), prefix, includeSubfolders, entries)) {
        const int code = errno;
        if (!includeSubfolders)
            throw SystemError(code, folderPath);
    }
    return entries;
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
    if (!realpath(QFile::encodeName(path).constData(), resolved))
        return std::nullopt;
    return QFile::decodeName(resolved);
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

std::vector<Track> folderTracks(const QUrl &folder, bool includeSubfolders)
{
    return tracksInFolderOrder(folderEntries(FileName::standardizedPath(folder.toLocalFile()), includeSubfolders));
}

std::vector<Track> scan(const QList<QUrl> &urls, bool includeSubfolders)
{
    std::vector<Entry> collected;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = FileName::standardizedPath(url.toLocalFile());
        const auto status = FileStatus::of(path);
        if (status && status->isDirectory()) {
            // Listing under the folder's real path gives every file its resolved path at once.
            const auto real = resolvedPath(path);
            if (!real)
                continue;
            std::vector<Entry> found = folderEntries(*real, includeSubfolders);
            std::move(found.begin(), found.end(), std::back_inserter(collected));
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
