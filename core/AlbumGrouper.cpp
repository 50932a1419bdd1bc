/*
 * Splits a track list into album groups by comparing text keys that begin with the track's folder.
 * Paths, folders and normalised albums are worked out once per track, in a list that runs parallel
 * to the tracks and must keep the same order. The whole list is then surveyed for folders whose
 * untagged tracks can share a group, and only after that can keys be made, since they depend on
 * those tables. Consecutive tracks with equal keys form a group. Grouping by album first gathers
 * tracks of equal key, while plain grouping leaves the list order alone.
 */
#include "core/AlbumGrouper.h"

#include "core/AlbumFolder.h"
#include "core/Text.h"
#include "core/TextFolding.h"
#include "core/TrackSorter.h"

#include <QChar>

#include <algorithm>
#include <numeric>

namespace moravel::AlbumGrouper {

namespace {

// Parts the folder from the rest of a key, and a repeated key from its run number.
const QChar keySeparator = u'\n';

// For a URL that is not local only the decoded path counts, so scheme and host play no part in the
// grouping.
QString pathOf(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
}

// The folder of a path as written, not standardized: "/a/b/c.mp3" → "/a/b".
QString folderOfPath(QStringView path)
{
    // Trailing slashes go first, so "/a/b/" is treated like "/a/b" and yields "/a". The size check
    // keeps a lone "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    // Cutting at the slash would leave nothing for "/c.mp3", so the root is returned by name.
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash).toString();
}

bool isNotBlank(const std::optional<QString> &text)
{
    return text && !Text::isBlank(*text);
}

// What grouping needs of each track, worked out once.
struct TrackInfo {
    QString path;
    QString folder;
    std::optional<QString> album; // normalised; none when the tag is blank
};

TrackInfo infoOf(const Track &t)
{
    TrackInfo info;
    info.path = pathOf(t.url);
    info.folder = folderOfPath(info.path);
    if (isNotBlank(t.album))
        info.album = normalized(*t.album);
    return info;
}

// What is known of one folder. The numbers and the artist fields are filled from untagged tracks
// only; tracks still loading without an album are not counted at all, so the verdict on a folder
// can change as tags arrive.
struct FolderStats {
    QSet<QString> albums;
    int tagged = 0;
    int untagged = 0;
    std::vector<std::optional<int>> numbers;
    bool hasNumbers = false;
    QSet<QString> artistKeys;
    bool hasTrackWithoutArtist = false;
};

// Finds two kinds of folder: those with a single album that untagged tracks may join, and those
// without album tags whose numbered files look like one release. A folder cannot be both, because
// one tagged track rules out the second kind.
ReleaseTables tablesOf(const std::vector<Track> &tracks, const std::vector<TrackInfo> &infos,
                       const QSet<QString> &standardPaths)
{
    QHash<QString, FolderStats> stats;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track &t = tracks[i];
        const TrackInfo &info = infos[i];
        if (info.album) {
            FolderStats &s = stats[info.folder];
            s.albums.insert(*info.album);
            ++s.tagged;
        } else if (t.tagsLoaded) {
            FolderStats &s = stats[info.folder];
            ++s.untagged;
            // A missing number is stored too, so that one unnumbered file disqualifies the folder
            // below.
            s.numbers.push_back(leadingTrackNumber(FileName::lastComponent(info.path)));
            s.hasNumbers = true;
            if (const auto artist = artistKey(t))
                s.artistKeys.insert(*artist);
            else
                s.hasTrackWithoutArtist = true;
        }
    }
    ReleaseTables tables;
    for (auto it = stats.cbegin(); it != stats.cend(); ++it) {
        const FolderStats &s = it.value();
        // The tagged tracks must be at least as many as the untagged ones: 4 and 4 is enough,
        // while 3 tagged tracks do not claim 8 untagged ones.
        if (s.albums.size() == 1 && s.tagged >= s.untagged)
            tables.albumOfFolder.insert(it.key(), *s.albums.cbegin());
        if (!s.hasNumbers || s.tagged > 0 || s.numbers.size() < 2)
            continue;
        if (std::any_of(s.numbers.begin(), s.numbers.end(), [](const auto &n) { return !n; }))
            continue;
        std::vector<int> numbers;
        for (const auto &n : s.numbers)
            numbers.push_back(*n);
        // Both the search for duplicates and the gap check rely on sorted numbers.
        std::sort(numbers.begin(), numbers.end());
        if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end())
            continue; // two files carry the same number
        if (s.artistKeys.size() != 1 || s.hasTrackWithoutArtist)
            continue; // several artists, or a track that names none
        // Without duplicates, a span of count minus one means no gaps: 3, 4, 5 passes with 2 = 2,
        // and 1, 2, 4 fails with 3 against 2. The duplicate check must come first, since 1, 1, 3
        // would pass here. The numbers need not start at 1.
        if (numbers.back() - numbers.front() != int(numbers.size()) - 1)
            continue; // a gap in the numbers
        if (isTopFolder(it.key(), standardPaths))
            continue;
        tables.releaseFolders.insert(it.key());
    }
    return tables;
}

// The order of the cases sets their precedence: own album, still loading, the folder's album, the
// folder as a release, and last the track by itself. The folder is part of every key, so the same
// album in two folders makes two groups.
QString keyOf(const Track &t, const TrackInfo &info, const ReleaseTables *tables)
{
    if (info.album)
        return info.folder + keySeparator + *info.album;
    if (!t.tagsLoaded)
        return info.folder + keySeparator; // the folder's loading tracks stay together
    if (tables) {
        // This is the key the tagged tracks of the folder have, so the untagged ones join them.
        if (const auto album = tables->albumOfFolder.constFind(info.folder); album != tables->albumOfFolder.cend())
            return info.folder + keySeparator + *album;
        if (tables->releaseFolders.contains(info.folder))
            return info.folder + keySeparator + QChar(0x0001);
    }
    // The control characters U+0001 and U+0000 keep these keys apart from albums made of ordinary
    // words. With the path appended, tracks from different files do not merge.
    return info.folder + keySeparator + QChar(0x0000) + info.path;
}

// Blank artists are skipped, and without any artist the result is empty. "01. Air" and "02. Air"
// both count as "Air", but the comparison is otherwise exact, so a difference in case already
// gives "Various artists".
std::optional<QString> artistOf(const std::vector<Track> &tracks)
{
    std::optional<QString> artist;
    for (const Track &t : tracks) {
        if (!isNotBlank(t.artist))
            continue;
        const QString stripped = strippingTrackNumber(*t.artist);
        if (!artist)
            artist = stripped;
        else if (*artist != stripped)
            return QStringLiteral("Various artists");
    }
    return artist;
}

QSet<QString> standardPathSet()
{
    const auto paths = standardFolderPaths();
    return QSet<QString>(paths.begin(), paths.end());
}

// Cuts the list wherever the key changes, then sorts the tracks inside each group and finally the
// groups themselves. The infos must match the tracks index by index, and without a sort key the
// list order stands.
std::vector<AlbumGroup> groupWith(const std::vector<Track> &tracks, const std::vector<TrackInfo> &infos,
                                  const ReleaseTables &tables, std::optional<TrackSortKey> key,
                                  SortDirection direction)
{
    std::vector<AlbumGroup> groups;
    QHash<QString, int> runsOfKey;
    QString previousKey;
    for (size_t i = 0; i < tracks.size(); ++i) {
        QString k = keyOf(tracks[i], infos[i], &tables);
        if (groups.empty() || k != previousKey) {
            // A key can return after another album has come between. The keys A, A, B, A give the
            // ids A, B and A with "#2" appended, so that ids stay distinct.
            const int run = ++runsOfKey[k];
            AlbumGroup g;
            g.id = run == 1 ? k : k + keySeparator + u'#' + QString::number(run);
            groups.push_back(std::move(g));
            previousKey = std::move(k);
        }
        AlbumGroup &g = groups.back();
        // Only the first track of a group decides this, before it is added to the group.
        if (g.tracks.empty() && !isNotBlank(tracks[i].album) && tracks[i].tagsLoaded
            && tables.releaseFolders.contains(infos[i].folder))
            g.folderRelease = FileName::lastComponent(infos[i].folder);
        // The first title found is kept as written, even if untagged tracks came before it.
        if (!g.title && isNotBlank(tracks[i].album))
            g.title = tracks[i].album;
        g.tracks.push_back(tracks[i]);
    }
    for (AlbumGroup &g : groups) {
        if (g.title)
            g.folderRelease.reset(); // a release name only stands in for a missing title
        g.artist = artistOf(g.tracks);
        if (key)
            g.tracks = TrackSorter::sorted(g.tracks, *key, direction);
    }
    if (!key)
        return groups;

    std::vector<std::optional<TrackSorter::SortValue>> values;
    values.reserve(groups.size());
    // The tracks are already sorted here, so the front one speaks for the group: with values 1990
    // and 2001 a group is placed by 1990 when ascending and by 2001 when descending.
    for (const AlbumGroup &g : groups)
        values.push_back(g.tracks.empty() ? std::nullopt : TrackSorter::sortValue(g.tracks.front(), *key));
    std::vector<size_t> order(groups.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // Groups without a value go last in both directions. Two such groups compare as equal,
        // which the sort needs for a consistent order.
        if (!values[a] || !values[b])
            return values[a] && !values[b];
        const int c = TrackSorter::compareValues(*values[a], *values[b]);
        // Turning the comparison round, rather than reversing the result, leaves ties in list
        // order when descending too.
        return direction == SortDirection::ascending ? c < 0 : c > 0;
    });
    std::vector<AlbumGroup> ordered;
    ordered.reserve(groups.size());
    for (size_t i : order)
        ordered.push_back(std::move(groups[i]));
    return ordered;
}

std::vector<TrackInfo> infosOf(const std::vector<Track> &tracks)
{
    std::vector<TrackInfo> infos;
    infos.reserve(tracks.size());
    for (const Track &t : tracks)
        infos.push_back(infoOf(t));
    return infos;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

// Keeps the order of the list when no key is given, so an album interrupted by other tracks
// appears as several groups.
std::vector<AlbumGroup> group(const std::vector<Track> &tracks, std::optional<TrackSortKey> key,
                              SortDirection direction)
{
    const auto infos = infosOf(tracks);
    const ReleaseTables tables = tablesOf(tracks, infos, standardPathSet());
    return groupWith(tracks, infos, tables, key, direction);
}

// Gathers tracks of equal key before grouping, so an album scattered over the list becomes one
// group. The direction applies to the titles only; inside a group the tracks stay in folder order.
std::vector<AlbumGroup> groupByAlbum(const std::vector<Track> &tracks, SortDirection direction)
{
    const auto infos = infosOf(tracks);
    const ReleaseTables tables = tablesOf(tracks, infos, standardPathSet());

    std::vector<size_t> byFolder(tracks.size());
    std::iota(byFolder.begin(), byFolder.end(), size_t(0));
    std::stable_sort(byFolder.begin(), byFolder.end(),
                     [&](size_t a, size_t b) { return tracks[a].folderIndex < tracks[b].folderIndex; });

    // Each key's tracks gathered in folder order, keys in the order they first occur.
    QHash<QString, size_t> runOfKey;
    std::vector<std::vector<size_t>> keyRuns;
    for (size_t i : byFolder) {
        const QString k = keyOf(tracks[i], infos[i], &tables);
        auto found = runOfKey.constFind(k);
        if (found == runOfKey.cend()) {
            // The size is read before the new run is added, which makes it that run's index.
            found = runOfKey.insert(k, keyRuns.size());
            keyRuns.emplace_back();
        }
        keyRuns[*found].push_back(i);
    }
    std::vector<Track> gathered;
    std::vector<TrackInfo> gatheredInfos;
    gathered.reserve(tracks.size());
    gatheredInfos.reserve(tracks.size());
    for (const auto &run : keyRuns) {
        for (size_t i : run) {
            gathered.push_back(tracks[i]);
            // Tracks and infos are copied side by side because the grouping pairs them by index.
            gatheredInfos.push_back(infos[i]);
        }
    }
    std::vector<AlbumGroup> groups = groupWith(gathered, gatheredInfos, tables, std::nullopt, direction);

    // With the titled groups moved to the front, a position in the lowered titles is also a
    // position in the groups. Untitled groups keep their order and stay at the end in either
    // direction.
    const auto untitled = std::stable_partition(groups.begin(), groups.end(), [](const AlbumGroup &g) { return bool(g.title); });
    std::vector<QString> lowered;
    lowered.reserve(size_t(untitled - groups.begin()));
    for (auto it = groups.begin(); it != untitled; ++it)
        lowered.push_back(it->title->toLower());
    std::vector<size_t> order(lowered.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = Text::compare(lowered[a], lowered[b]);
        return direction == SortDirection::ascending ? c < 0 : c > 0;
    });
    std::vector<AlbumGroup> result;
    result.reserve(groups.size());
    for (size_t i : order)
        result.push_back(std::move(groups[i]));
    for (auto it = untitled; it != groups.end(); ++it)
        result.push_back(std::move(*it));
    return result;
}

// The key matches that of a grouping only if the tables come from the same list; a group's id may
// also carry a run number. With null tables, an untagged track whose tags are loaded gets a key of
// its own.
QString groupKey(const Track &track, const ReleaseTables *tables)
{
    return keyOf(track, infoOf(track), tables);
}

QString defaultGroupKey(const Track &track)
{
    return groupKey(track, nullptr);
}

// The given paths must be in standardized form, since folders are standardized before being looked
// up among them.
ReleaseTables releaseTables(const std::vector<Track> &tracks, const std::vector<QString> &standardFolderPaths)
{
    return tablesOf(tracks, infosOf(tracks), QSet<QString>(standardFolderPaths.begin(), standardFolderPaths.end()));
}

std::vector<QString> standardFolderPaths()
{
    std::vector<QString> paths;
    for (const QUrl &url : AlbumFolder::standardFolders())
        paths.push_back(Text::standardizedPath(url.toLocalFile()));
    return paths;
}

// Reduces a title to words and numbers joined by single spaces, so that punctuation and leading
// zeros do not split an album: "disc2", "disc 2" and "disc-02" all become "disc 2".
QString normalized(QStringView text)
{
    const QString folded = TextFolding::folded(text, true);
    QString result;
    QString token;
    bool tokenIsNumber = false;
    auto endToken = [&] {
        if (token.isEmpty())
            return;
        if (tokenIsNumber) {
            // "007" becomes "7", and a number of zeros only keeps one, so it does not vanish.
            qsizetype zeros = 0;
            while (zeros < token.size() && token[zeros] == u'0')
                ++zeros;
            token = zeros == token.size() ? QStringLiteral("0") : token.mid(zeros);
        }
        if (!result.isEmpty())
            result += u' ';
        result += token;
        token.clear();
    };
    for (qsizetype i = 0; i < folded.size(); ++i) {
        char32_t c = folded[i].unicode();
        qsizetype units = 1;
        // A character outside the basic plane takes two units; they are joined before its category
        // is asked for, and the second is skipped at the end of the loop.
        if (QChar::isHighSurrogate(c) && i + 1 < folded.size() && folded[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), folded[i + 1].unicode());
            units = 2;
        }
        const auto category = QChar::category(c);
        const bool isMark = category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing
            || category == QChar::Mark_NonSpacing;
        if (isMark && !token.isEmpty()) {
            token += QStringView(folded).mid(i, units); // vowel signs belong to their letter
        } else if (QChar::isLetter(c) || QChar::isNumber(c)) {
            const bool number = QChar::isNumber(c);
            // A change between letters and digits starts a new word even without a space, which
            // lets the zeros of "disc02" be dropped.
            if (!token.isEmpty() && number != tokenIsNumber)
                endToken();
            tokenIsNumber = number;
            token += QStringView(folded).mid(i, units);
        } else {
            endToken();
        }
        i += units - 1;
    }
    endToken();
    if (result.isEmpty())
        return text.toString().toLower();
    return result;
}

// Reads a number of one to three digits, after optional spaces or opening brackets: "(07) Song"
// gives 7. A separator must follow, so "7th Song" and a bare "07" give none.
std::optional<int> leadingTrackNumber(QStringView name)
{
    qsizetype i = 0;
    while (i < name.size() && (name[i] == u' ' || name[i] == u'(' || name[i] == u'['))
        ++i;
    const qsizetype start = i;
    int value = 0;
    // A fourth digit is read only to recognise and reject longer numbers such as "1999"; stopping
    // there also keeps the value from overflowing.
    while (i < name.size() && isAsciiDigit(name[i]) && i - start < 4) {
        value = value * 10 + (name[i].unicode() - u'0');
        ++i;
    }
    const qsizetype digits = i - start;
    if (digits < 1 || digits > 3 || i >= name.size())
        return std::nullopt;
    if (!QStringView(u" .-_)]").contains(name[i]))
        return std::nullopt;
    return value;
}

// Removes a number only when clear punctuation follows: "01. Air" and "01 - Air" become "Air",
// while "50 Cent" stays whole because a space alone does not count.
QString strippingTrackNumber(const QString &text)
{
    qsizetype digits = 0;
    while (digits < text.size() && isAsciiDigit(text[digits]))
        ++digits;
    if (digits < 1 || digits > 3)
        return text;
    const QStringView after = QStringView(text).mid(digits);
    QStringView rest;
    if (!after.isEmpty() && (after[0] == u'.' || after[0] == u'-' || after[0] == u'_'))
        rest = after.mid(1);
    else if (after.startsWith(u" - "))
        rest = after.mid(3);
    else
        return text;
    while (!rest.isEmpty() && Text::isBlankChar(rest[0].unicode()))
        rest = rest.mid(1);
    // A text such as "12." would end up empty, so it is returned unchanged.
    return rest.isEmpty() ? text : rest.toString();
}

// The artist tag comes first; failing that, a numbered file name is read up to its first " - ".
// "03 Air - Song" yields the folded form of "Air", while "03 - Song" has only the number before
// the dash and yields none.
std::optional<QString> artistKey(const Track &track)
{
    auto keyOfText = [](QStringView text) { return Text::trimmedBlanks(TextFolding::folded(text)); };
    if (isNotBlank(track.artist))
        return keyOfText(strippingTrackNumber(*track.artist));

    const QString stem = track.fileStem();
    if (!leadingTrackNumber(QString(stem + u' ')))
        return std::nullopt;
    const qsizetype dash = stem.indexOf(QStringLiteral(" - "));
    if (dash < 0)
        return std::nullopt;
    QStringView before = QStringView(stem).left(dash);
    // The three loops peel off brackets, digits and separators in that order: "(03) Air" becomes
    // "03) Air", then ") Air", then "Air".
    while (!before.isEmpty() && (before[0] == u' ' || before[0] == u'(' || before[0] == u'['))
        before = before.mid(1);
    while (!before.isEmpty() && before[0].isNumber())
        before = before.mid(1);
    while (!before.isEmpty() && QStringView(u" .-_)]").contains(before[0]))
        before = before.mid(1);
    if (Text::isBlank(before))
        return std::nullopt;
    return keyOfText(before);
}

// Tells whether a folder is too general to be taken for a release, such as a standard folder, a
// folder directly below the root or the root of a drive.
bool isTopFolder(const QString &folderPath, const QSet<QString> &standardFolderPaths)
{
    const QString path = Text::standardizedPath(folderPath);
    if (standardFolderPaths.contains(path))
        return true;
    QStringList parts;
    for (const QStringView part : QStringView(path).split(u'/'))
        if (!part.isEmpty())
            parts << part.toString();
    // "/home" counts as two components and is always a top folder; "/home/user" counts as three
    // and needs one of the drive rules below.
    const qsizetype components = parts.size() + 1; // with the root
    if (components <= 2)
        return true;
    // The roots of mounted drives: /Volumes/Backup, and where Linux mounts them:
    // /mnt/Backup, /media/Backup, /media/user/Backup, /run/media/user/Backup.
    if (components == 3 && (parts[0] == QLatin1String("Volumes") || parts[0] == QLatin1String("mnt")
                            || parts[0] == QLatin1String("media")))
        return true;
    if (components == 4 && parts[0] == QLatin1String("media"))
        return true;
    // "/run/media/user/Backup" has four names and so five components; a folder inside it has six
    // and is no longer a top folder.
    if (components == 5 && parts[0] == QLatin1String("run") && parts[1] == QLatin1String("media"))
        return true;
    return false;
}

} // namespace moravel::AlbumGrouper
