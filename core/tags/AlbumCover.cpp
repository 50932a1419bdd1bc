/*
 * Finds an album's cover in two stages. load() first asks the artwork reader about the leading
 * tracks and returns the first picture it gets. Failing that, folderImage() lists the first
 * track's folder, bestImage() picks one candidate by nameRank(), size and name, and readImage()
 * loads its bytes. While listing, folderImage() also finds out whether the folder holds audio from
 * outside the album, which decides how strict bestImage() is about names.
 */
#include "core/tags/AlbumCover.h"

#include "core/base/FileName.h"
#include "core/base/Text.h"
#include "core/tags/TagReader.h"
#include "core/tracks/AlbumFolder.h"
#include "core/tracks/AudioFormats.h"
#include "core/tracks/Track.h"
#include "platform/FileStatus.h"
#include "platform/FolderListing.h"
#include "platform/LocalPath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moravel::AlbumCover {

const QSet<QString> &imageExtensions()
{
    static const QSet<QString> set = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("heic"),
        QStringLiteral("gif"), QStringLiteral("bmp"),  QStringLiteral("tif"), QStringLiteral("tiff"),
    };
    return set;
}

const std::vector<QString> &preferredNames()
{
    // The position in this list is the rank that nameRank() returns, so order matters. A sixth
    // name would get rank 5 and tie with names that merely contain a cover word.
    static const std::vector<QString> names = {
        QStringLiteral("cover"), QStringLiteral("folder"), QStringLiteral("front"), QStringLiteral("albumart"),
        QStringLiteral("album"),
    };
    return names;
}

const QSet<QString> &coverWords()
{
    static const QSet<QString> set = {
        QStringLiteral("cover"), QStringLiteral("folder"), QStringLiteral("front"), QStringLiteral("albumart"),
    };
    return set;
}

const std::vector<QString> &nonFrontWords()
{
    static const std::vector<QString> words = {
        QStringLiteral("back"),    QStringLiteral("inlay"), QStringLiteral("inside"), QStringLiteral("tray"),
        QStringLiteral("booklet"), QStringLiteral("disc"),  QStringLiteral("cd"),     QStringLiteral("label"),
        QStringLiteral("rear"),
    };
    return words;
}

namespace {

// Maximal runs of letters, in any script; a combining mark stays with the letter before it.
std::vector<QString> words(const QString &text)
{
    std::vector<QString> list;
    QString word;
    // Goes by code points, since a letter outside the basic plane would otherwise arrive as two
    // surrogates, neither of them a letter.
    for (char32_t c : text.toUcs4()) {
        const bool letter = QChar::isLetter(c);
        const bool mark = QChar::isMark(c) && !word.isEmpty();
        if (letter || mark) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            list.push_back(word);
            word.clear();
        }
    }
    // A word that ends the text has no separator after it to push it.
    if (!word.isEmpty())
        list.push_back(word);
    return list;
}

bool codePointLess(const QString &a, const QString &b)
{
    // Normalizing first makes an "é" stored as one code point equal to one stored as "e" plus an
    // accent, so the order doesn't depend on how the name was typed or stored.
    return Text::codePointLess(a.normalized(QString::NormalizationForm_C), b.normalized(QString::NormalizationForm_C));
}

// Reads the whole regular file, refusing anything larger than the limit (a file can grow after
// it was chosen) and anything that is no longer a plain file: a link or a pipe put in its place
// meanwhile would otherwise be followed or block the read.
std::optional<QByteArray> readImage(const QString &path)
{
    // O_NOFOLLOW concerns only the last path component; links among the folders above it are still
    // followed. O_NONBLOCK keeps open() itself from waiting for a pipe's writer, so that the type
    // check below gets to refuse the pipe.
    const int fd = ::open(LocalPath::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st{};
    std::optional<QByteArray> result;
    // Asks the open descriptor rather than the path, so the file that is checked is the one that
    // is read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= largestImageSize) {
        QByteArray data;
        // The spare byte lets the end of the file show without growing the buffer: for 1000 bytes
        // the buffer is 1001, the data leaves one byte free, and the next read returns 0.
        data.resize(qsizetype(st.st_size) + 1);
        qsizetype filled = 0;
        bool failed = false;
        while (filled < data.size()) {
            const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            filled += n;
            // A full buffer means the file grew after fstat(). It doubles, but to no more than one
            // byte past the limit; filling that last byte proves the file too large and ends the
            // loop.
            if (filled == data.size() && filled <= largestImageSize)
                data.resize(std::min<qsizetype>(data.size() * 2, largestImageSize + 1));
        }
        // A file that shrank is cut to what was read; one emptied meanwhile gives an empty array,
        // not nullopt.
        if (!failed && filled <= largestImageSize) {
            data.truncate(filled);
            result = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

} // namespace

int nameRank(const QString &fileName)
{
    const QString base = FileName::stem(fileName).toLower();
    const std::vector<QString> &preferred = preferredNames();
    // Only the whole stem counts here: "album.jpg" gets 4, while "album 2.jpg" falls through to
    // the word test and gets 6.
    for (size_t i = 0; i < preferred.size(); ++i) {
        if (base == preferred[i])
            return int(i);
    }
    bool cover = false;
    bool nonFront = false;
    const std::vector<QString> &others = nonFrontWords();
    const std::vector<QString> baseWords = words(base);
    // Whole words are compared, and anything but a letter separates them: "cd1" contains "cd" and
    // ranks 7, "folder2" contains "folder" and ranks 5, but "background" does not count as "back".
    for (const QString &word : baseWords) {
        cover = cover || coverWords().contains(word);
        nonFront = nonFront || std::find(others.begin(), others.end(), word) != others.end();
    }
    // A non-front word outweighs a cover word, so "cover back.jpg" gets 7, not 5.
    if (nonFront)
        return 7;
    return cover ? 5 : 6;
}

std::optional<QString> bestImage(const std::vector<Candidate> &candidates, bool folderBelongsToAlbum)
{
    const Candidate *best = nullptr;
    int bestRank = 0;
    for (const Candidate &c : candidates) {
        if (!imageExtensions().contains(FileName::extension(c.name).toLower()))
            continue;
        if (c.size <= 0 || c.size > largestImageSize)
            continue;
        const int rank = nameRank(c.name);
        // In a folder shared with other albums only a name that says "cover" can be trusted.
        if (!folderBelongsToAlbum && rank >= 6)
            continue;
        // Rank comes before size: a small "cover.png" (0) beats a large "folder.jpg" (1). Size
        // decides only between equal ranks, and the name only between equal sizes, so the result
        // doesn't depend on listing order unless the names compare equal too.
        const bool better = !best || rank < bestRank || (rank == bestRank && c.size > best->size)
                            || (rank == bestRank && c.size == best->size && codePointLess(c.name, best->name));
        if (better) {
            best = &c;
            bestRank = rank;
        }
    }
    if (!best)
        return std::nullopt;
    return best->name;
}

std::optional<QUrl> folderImage(const QUrl &folder, const std::vector<QUrl> &tracks,
                                const std::vector<QUrl> &standardFolders)
{
    if (AlbumFolder::isReservedFolder(folder, standardFolders))
        return std::nullopt;

    const QString folderPath = folder.toLocalFile();
    FolderListing listing(LocalPath::encode(folderPath));
    if (!listing.isOpen())
        return std::nullopt;

    // Track paths and listed paths are both standardized before they are compared; otherwise two
    // spellings of one path would make the album's own track look like a stranger.
    QSet<QString> trackPaths;
    for (const QUrl &track : tracks)
        trackPaths.insert(FileName::standardizedFileUrl(track).path());

    // A folder of thousands of tracks is listed once per album in it: only images are asked
    // for their size, and the other entries' type comes from the listing where it tells it.
    std::vector<Candidate> candidates;
    // Falls to false at the first audio file that is not one of the album's tracks and stays
    // there, because `audio` below is then false for the remaining entries. Images are still
    // collected.
    bool belongsToAlbum = true;
    while (const FolderListing::Entry *entry = listing.next()) {
        if (entry->isHidden())
            continue;
        const QString name = LocalPath::decode(QByteArray(entry->name, qsizetype(entry->length)));
        const bool image = imageExtensions().contains(FileName::extension(name).toLower());
        const bool audio = !image && belongsToAlbum && AudioFormats::isAudioFileName(name);
        if (!image && !audio)
            continue;
        // Links are not followed: a link is not a regular file of this folder.
        if (audio) {
            // A folder or link with an audio name says nothing about other albums, so it leaves
            // the flag alone.
            if (listing.typeOf(*entry) != FolderListing::Entry::Type::regular)
                continue;
            const QString path = FileName::standardizedPath(folderPath + QLatin1Char('/') + name);
            belongsToAlbum = trackPaths.contains(path);
            continue;
        }
        const auto status = listing.status(*entry, false);
        if (status && status->isRegular())
            candidates.push_back({name, status->size});
    }
    listing.close();

    // Must wait until the listing is finished, as a foreign audio file may come after the images.
    const std::optional<QString> best = bestImage(candidates, belongsToAlbum);
    if (!best)
        return std::nullopt;
    return QUrl::fromLocalFile(FileName::childPath(folderPath, *best));
}

std::optional<QByteArray> load(const std::vector<QUrl> &tracks, const ArtworkReader &artwork, std::stop_token stop)
{
    // An album of 3 tracks gets 3 probes, one of 20 gets 8.
    const size_t probes = std::min(tracks.size(), size_t(embeddedProbeLimit));
    for (size_t i = 0; i < probes; ++i) {
        if (stop.stop_requested())
            return std::nullopt;
        // An empty std::function throws when called; without a reader the search goes straight on
        // to the folder.
        if (artwork) {
            if (std::optional<QByteArray> bytes = artwork(tracks[i]))
                return bytes;
        }
    }
    // Also guards tracks.front() below, which needs at least one track. The stop is asked again
    // because it may have come during the last probe.
    if (tracks.empty() || stop.stop_requested())
        return std::nullopt;

    // Only the first track's own folder: not the others', not its parent, not its subfolders.
    // Through the path: QUrl::adjusted loses a name's bytes that are not UTF-8.
    const QUrl folder = QUrl::fromLocalFile(FileName::parentPath(FileName::pathOf(tracks.front())));
    const std::optional<QUrl> image = folderImage(folder, tracks, AlbumFolder::standardFolders());
    if (!image || stop.stop_requested())
        return std::nullopt;
    return readImage(image->toLocalFile());
}

std::optional<QByteArray> load(const std::vector<QUrl> &tracks, std::stop_token stop)
{
    return load(tracks, TagReader::artwork, std::move(stop));
}

} // namespace moravel::AlbumCover
