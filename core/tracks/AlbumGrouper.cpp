#include "core/tracks/AlbumGrouper.h"

#include "core/base/FileName.h"
#include "core/base/Text.h"
#include "core/base/TextFolding.h"
#include "core/tracks/AlbumFolder.h"
#include "core/tracks/TrackSorter.h"

#include <QChar>

#include <algorithm>
#include <numeric>

namespace moravel::AlbumGrouper {

namespace {

// The folder of a path as written, not standardized: "/a/b/c.mp3" → "/a/b". A plain loop,
// since it runs for every track of every grouping.
QStringView folderOfPath(QStringView path)
{
    const char16_t *units = path.utf16();
    qsizetype end = path.size();
    while (end > 1 && units[end - 1] == u'/')
        --end;
    qsizetype slash = end - 1;
    while (slash >= 0 && units[slash] != u'/')
        --slash;
    if (slash < 0)
        return {};
    if (slash == 0)
        return u"/";
    return path.left(slash);
}

bool isNotBlank(const std::optional<QString> &text)
{
    return text && !Text::isBlank(*text);
}

// The artist key of a track whose path is known already.
std::optional<QString> artistKeyOf(const Track &track, QStringView path)
{
    auto keyOfText = [](QStringView text) { return Text::trimmedBlanks(TextFolding::folded(text)); };
    if (isNotBlank(track.artist))
        return keyOfText(strippingTrackNumber(*track.artist));

    const QStringView stem = FileName::nameParts(path).stem;
    if (!leadingTrackNumber(QString(stem.toString() + u' ')))
        return std::nullopt;
    const qsizetype dash = stem.indexOf(u" - ");
    if (dash < 0)
        return std::nullopt;
    QStringView before = stem.left(dash);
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

// What grouping needs of each track and its folder, worked out once per grouping. Folders
// and normalised albums are numbered, so the tables and keys compare numbers, not texts.
struct TrackInfo {
    QString path;
    int folder = 0;
    int album = -1; // the normalised album; -1 when the tag is blank
};

struct Analysis {
    std::vector<QString> folders;
    std::vector<QString> albums;
    std::vector<TrackInfo> infos;
};

Analysis analyse(const std::vector<Track> &tracks)
{
    Analysis a;
    a.infos.reserve(tracks.size());
    QHash<QString, int> idOfFolder;
    QHash<QString, int> idOfAlbum;
    const QString *lastAlbumTag = nullptr;
    int lastAlbum = -1;
    for (const Track &t : tracks) {
        TrackInfo info;
        info.path = FileName::pathOf(t.url);
        const QStringView folder = folderOfPath(info.path);
        // Tracks of one folder mostly come together: only a new folder costs a lookup.
        const QString *previous = a.infos.empty() ? nullptr : &a.folders[size_t(a.infos.back().folder)];
        if (previous && QStringView(*previous) == folder) {
            info.folder = a.infos.back().folder;
        } else {
            const QString name = folder.toString();
            auto found = idOfFolder.constFind(name);
            if (found == idOfFolder.cend()) {
                found = idOfFolder.insert(name, int(a.folders.size()));
                a.folders.push_back(name);
            }
            info.folder = *found;
        }
        if (isNotBlank(t.album)) {
            if (!lastAlbumTag || *lastAlbumTag != *t.album) {
                const QString album = normalized(*t.album);
                auto found = idOfAlbum.constFind(album);
                if (found == idOfAlbum.cend()) {
                    found = idOfAlbum.insert(album, int(a.albums.size()));
                    a.albums.push_back(album);
                }
                lastAlbum = *found;
            }
            lastAlbumTag = &*t.album;
            info.album = lastAlbum;
        }
        a.infos.push_back(std::move(info));
    }
    return a;
}

// The release tables by folder number.
struct FolderTables {
    std::vector<int> albumOf; // -1 for none
    std::vector<bool> isRelease;
};

struct FolderStats {
    int album = -1;
    bool severalAlbums = false;
    int tagged = 0;
    int untagged = 0;
    std::vector<std::optional<int>> numbers;
    std::optional<QString> artist;
    bool severalArtists = false;
    bool artistMissing = false;
};

bool numbersMakeOneRun(const std::vector<std::optional<int>> &entries)
{
    if (entries.size() < 2)
        return false;
    std::vector<int> numbers;
    numbers.reserve(entries.size());
    for (const auto &n : entries) {
        if (!n)
            return false;
        numbers.push_back(*n);
    }
    std::sort(numbers.begin(), numbers.end());
    if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end())
        return false; // two files carry the same number
    return numbers.back() - numbers.front() == int(numbers.size()) - 1; // no gaps
}

FolderTables tablesOf(const std::vector<Track> &tracks, const Analysis &a, const QSet<QString> &standardPaths)
{
    std::vector<FolderStats> stats(a.folders.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track &t = tracks[i];
        const TrackInfo &info = a.infos[i];
        FolderStats &s = stats[size_t(info.folder)];
        if (info.album >= 0) {
            if (s.album < 0)
                s.album = info.album;
            else if (s.album != info.album)
                s.severalAlbums = true;
            ++s.tagged;
        } else if (t.tagsLoaded) {
            ++s.untagged;
            s.numbers.push_back(leadingTrackNumber(FileName::nameParts(info.path).name));
            const auto artist = artistKeyOf(t, info.path);
            if (!artist)
                s.artistMissing = true;
            else if (!s.artist)
                s.artist = artist;
            else if (*s.artist != *artist)
                s.severalArtists = true;
        }
    }
    FolderTables tables;
    tables.albumOf.resize(stats.size(), -1);
    tables.isRelease.resize(stats.size());
    for (size_t f = 0; f < stats.size(); ++f) {
        const FolderStats &s = stats[f];
        if (s.album >= 0 && !s.severalAlbums && s.tagged >= s.untagged)
            tables.albumOf[f] = s.album;
        tables.isRelease[f] = !s.numbers.empty() && s.tagged == 0 && s.artist && !s.severalArtists
            && !s.artistMissing && numbersMakeOneRun(s.numbers) && !isTopFolder(a.folders[f], standardPaths);
    }
    return tables;
}

// A group key in parts, valid while its analysis lives; `keyText` spells it out.
struct KeyParts {
    enum class Kind { album, loading, release, single };

    int folder = 0;
    Kind kind = Kind::single;
    int album = -1;                 // for an album key
    const QString *path = nullptr;  // for a track on its own

    friend bool operator==(const KeyParts &x, const KeyParts &y)
    {
        return x.folder == y.folder && x.kind == y.kind && x.album == y.album
            && (x.kind != Kind::single || *x.path == *y.path);
    }
};

size_t qHash(const KeyParts &k, size_t seed = 0)
{
    if (k.kind == KeyParts::Kind::single)
        return qHashMulti(seed, k.folder, int(k.kind), *k.path);
    return qHashMulti(seed, k.folder, int(k.kind), k.album);
}

KeyParts keyPartsOf(const Track &t, const TrackInfo &info, const FolderTables &tables)
{
    if (info.album >= 0)
        return {info.folder, KeyParts::Kind::album, info.album, nullptr};
    if (!t.tagsLoaded)
        return {info.folder, KeyParts::Kind::loading, -1, nullptr}; // the folder's loading tracks stay together
    if (const int album = tables.albumOf[size_t(info.folder)]; album >= 0)
        return {info.folder, KeyParts::Kind::album, album, nullptr};
    if (tables.isRelease[size_t(info.folder)])
        return {info.folder, KeyParts::Kind::release, -1, nullptr};
    return {info.folder, KeyParts::Kind::single, -1, &info.path};
}

const QChar keySeparator = u'\n';

QString spelled(const QString &folder, KeyParts::Kind kind, const QString &rest)
{
    QString key;
    key.reserve(folder.size() + rest.size() + 2);
    key += folder;
    key += keySeparator;
    switch (kind) {
    case KeyParts::Kind::album: key += rest; break;
    case KeyParts::Kind::loading: break;
    case KeyParts::Kind::release: key += QChar(0x0001); break;
    case KeyParts::Kind::single: key += QChar(0x0000); key += rest; break;
    }
    return key;
}

QString keyText(const KeyParts &k, const Analysis &a)
{
    const QString rest = k.kind == KeyParts::Kind::album ? a.albums[size_t(k.album)]
        : k.kind == KeyParts::Kind::single                ? *k.path
                                                           : QString();
    return spelled(a.folders[size_t(k.folder)], k.kind, rest);
}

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

// Groups the tracks in the order `order` gives (positions in `tracks`).
std::vector<AlbumGroup> groupWith(const std::vector<Track> &tracks, const std::vector<size_t> &order, const Analysis &a,
                                  const FolderTables &tables, std::optional<TrackSortKey> key, SortDirection direction)
{
    // Runs of one key: [begin, end) of `order`.
    std::vector<std::pair<size_t, size_t>> runs;
    std::vector<KeyParts> runKeys;
    for (size_t o = 0; o < order.size(); ++o) {
        const size_t i = order[o];
        KeyParts k = keyPartsOf(tracks[i], a.infos[i], tables);
        if (runs.empty() || !(k == runKeys.back())) {
            runs.emplace_back(o, o);
            runKeys.push_back(std::move(k));
        }
        runs.back().second = o + 1;
    }

    std::vector<AlbumGroup> groups(runs.size());
    QHash<QString, int> runsOfKey;
    runsOfKey.reserve(qsizetype(runs.size()));
    for (size_t r = 0; r < runs.size(); ++r) {
        AlbumGroup &g = groups[r];
        const QString k = keyText(runKeys[r], a);
        const int run = ++runsOfKey[k];
        g.id = run == 1 ? k : k + keySeparator + u'#' + QString::number(run);
        const auto [begin, end] = runs[r];
        g.tracks.reserve(end - begin);
        for (size_t o = begin; o < end; ++o) {
            const Track &t = tracks[order[o]];
            if (!g.title && isNotBlank(t.album))
                g.title = t.album;
            g.tracks.push_back(t);
        }
        const Track &first = tracks[order[begin]];
        const int folder = a.infos[order[begin]].folder;
        if (!g.title && first.tagsLoaded && tables.isRelease[size_t(folder)])
            g.folderRelease = FileName::lastComponent(a.folders[size_t(folder)]);
        g.artist = artistOf(g.tracks);
        if (key)
            g.tracks = TrackSorter::sorted(g.tracks, *key, direction);
    }
    if (!key)
        return groups;

    std::vector<std::optional<TrackSorter::SortValue>> values;
    values.reserve(groups.size());
    for (const AlbumGroup &g : groups)
        values.push_back(g.tracks.empty() ? std::nullopt : TrackSorter::sortValue(g.tracks.front(), *key));
    std::vector<size_t> groupOrder(groups.size());
    std::iota(groupOrder.begin(), groupOrder.end(), size_t(0));
    std::stable_sort(groupOrder.begin(), groupOrder.end(), [&](size_t x, size_t y) {
        if (!values[x] || !values[y])
            return values[x] && !values[y];
        const int c = TrackSorter::compareValues(*values[x], *values[y]);
        return direction == SortDirection::ascending ? c < 0 : c > 0;
    });
    std::vector<AlbumGroup> ordered;
    ordered.reserve(groups.size());
    for (size_t i : groupOrder)
        ordered.push_back(std::move(groups[i]));
    return ordered;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::vector<AlbumGroup> group(const std::vector<Track> &tracks, std::optional<TrackSortKey> key,
                              SortDirection direction)
{
    const Analysis a = analyse(tracks);
    const FolderTables tables = tablesOf(tracks, a, standardPathSet());
    std::vector<size_t> order(tracks.size());
    std::iota(order.begin(), order.end(), size_t(0));
    return groupWith(tracks, order, a, tables, key, direction);
}

std::vector<AlbumGroup> groupByAlbum(const std::vector<Track> &tracks, SortDirection direction)
{
    const Analysis a = analyse(tracks);
    const FolderTables tables = tablesOf(tracks, a, standardPathSet());

    // Folder order; a list in it already (the usual case) is left as it is.
    std::vector<size_t> byFolder(tracks.size());
    std::iota(byFolder.begin(), byFolder.end(), size_t(0));
    const auto folderLess = [&](size_t x, size_t y) { return tracks[x].folderIndex < tracks[y].folderIndex; };
    if (!std::is_sorted(byFolder.begin(), byFolder.end(), folderLess))
        std::stable_sort(byFolder.begin(), byFolder.end(), folderLess);

    // Each key's tracks gathered in folder order, keys in the order they first occur.
    QHash<KeyParts, size_t> runOfKey;
    runOfKey.reserve(qsizetype(tracks.size() / 4));
    std::vector<std::vector<size_t>> keyRuns;
    std::optional<KeyParts> previous;
    size_t previousRun = 0;
    for (size_t i : byFolder) {
        KeyParts k = keyPartsOf(tracks[i], a.infos[i], tables);
        if (!previous || !(k == *previous)) {
            auto found = runOfKey.constFind(k);
            if (found == runOfKey.cend()) {
                found = runOfKey.insert(k, keyRuns.size());
                keyRuns.emplace_back();
            }
            previousRun = *found;
            previous = std::move(k);
        }
        keyRuns[previousRun].push_back(i);
    }
    std::vector<size_t> gathered;
    gathered.reserve(tracks.size());
    for (const auto &run : keyRuns)
        gathered.insert(gathered.end(), run.begin(), run.end());
    std::vector<AlbumGroup> groups = groupWith(tracks, gathered, a, tables, std::nullopt, direction);

    const auto untitled = std::stable_partition(groups.begin(), groups.end(), [](const AlbumGroup &g) { return bool(g.title); });
    // Titles compare lower-cased in the file browser's order; sort keys settle most pairs.
    const size_t titled = size_t(untitled - groups.begin());
    std::vector<QString> lowered(titled);
    std::vector<size_t> keyStart(titled);
    std::vector<quint32> keys;
    for (size_t i = 0; i < titled; ++i) {
        lowered[i] = groups[i].title->toLower();
        keyStart[i] = keys.size();
        Text::appendSortKey(lowered[i], keys);
    }
    std::vector<size_t> order(titled);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        int c = Text::compareSortKeys(keys.data() + keyStart[x], keys.data() + keyStart[y]);
        if (c == 0)
            c = Text::compare(lowered[x], lowered[y]);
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

QString groupKey(const Track &track, const ReleaseTables *tables)
{
    const QString path = FileName::pathOf(track.url);
    const QString folder = folderOfPath(path).toString();
    if (isNotBlank(track.album))
        return spelled(folder, KeyParts::Kind::album, normalized(*track.album));
    if (!track.tagsLoaded)
        return spelled(folder, KeyParts::Kind::loading, {});
    if (tables) {
        if (const auto album = tables->albumOfFolder.constFind(folder); album != tables->albumOfFolder.cend())
            return spelled(folder, KeyParts::Kind::album, *album);
        if (tables->releaseFolders.contains(folder))
            return spelled(folder, KeyParts::Kind::release, {});
    }
    return spelled(folder, KeyParts::Kind::single, path);
}

QString defaultGroupKey(const Track &track)
{
    return groupKey(track, nullptr);
}

ReleaseTables releaseTables(const std::vector<Track> &tracks, const std::vector<QString> &standardFolderPaths)
{
    const Analysis a = analyse(tracks);
    const FolderTables byNumber =
        tablesOf(tracks, a, QSet<QString>(standardFolderPaths.begin(), standardFolderPaths.end()));
    ReleaseTables tables;
    for (size_t f = 0; f < a.folders.size(); ++f) {
        if (byNumber.albumOf[f] >= 0)
            tables.albumOfFolder.insert(a.folders[f], a.albums[size_t(byNumber.albumOf[f])]);
        if (byNumber.isRelease[f])
            tables.releaseFolders.insert(a.folders[f]);
    }
    return tables;
}

std::vector<QString> standardFolderPaths()
{
    std::vector<QString> paths;
    for (const QUrl &url : AlbumFolder::standardFolders())
        paths.push_back(FileName::standardizedPath(url.toLocalFile()));
    return paths;
}

QString normalized(QStringView text)
{
    std::u16string folded;
    folded.reserve(size_t(text.size()));
    TextFolding::appendFolded(folded, text, true);
    // Tokens are written straight into the result: letters and numbers apart, numbers
    // without their leading zeros, one space between tokens.
    std::u16string result;
    result.reserve(folded.size() * 2);
    enum class Token { none, letters, number } token = Token::none;
    bool onlyZeros = false; // a number token whose digits so far were all zeros, left out
    auto endToken = [&] {
        if (token == Token::number && onlyZeros)
            result += u'0';
        token = Token::none;
    };
    const size_t n = folded.size();
    for (size_t i = 0; i < n; ++i) {
        char32_t c = folded[i];
        size_t units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(folded[i + 1])) {
            c = QChar::surrogateToUcs4(char16_t(c), folded[i + 1]);
            units = 2;
        }
        const size_t at = i;
        i += units - 1;
        enum class Class { other, letter, number, mark } cls;
        if (c < 0x80) {
            cls = c >= 'a' && c <= 'z' ? Class::letter : c >= '0' && c <= '9' ? Class::number : Class::other;
        } else {
            const auto category = QChar::category(c);
            if (category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing
                || category == QChar::Mark_NonSpacing)
                cls = Class::mark;
            else
                cls = QChar::isNumber(c) ? Class::number : QChar::isLetter(c) ? Class::letter : Class::other;
        }
        if (cls == Class::mark && token != Token::none) {
            result.append(folded, at, units); // vowel signs belong to their letter
            onlyZeros = false;
            continue;
        }
        const bool number = cls == Class::number;
        if (cls != Class::letter && !number) {
            endToken();
            continue;
        }
        const Token kind = number ? Token::number : Token::letters;
        if (token != kind) {
            endToken();
            if (!result.empty())
                result += u' ';
            token = kind;
            onlyZeros = number;
        }
        if (number && onlyZeros && c == U'0')
            continue;
        onlyZeros = false;
        result.append(folded, at, units);
    }
    endToken();
    if (result.empty())
        return text.toString().toLower();
    return QString::fromUtf16(result.data(), qsizetype(result.size()));
}

std::optional<int> leadingTrackNumber(QStringView name)
{
    qsizetype i = 0;
    while (i < name.size() && (name[i] == u' ' || name[i] == u'(' || name[i] == u'['))
        ++i;
    const qsizetype start = i;
    int value = 0;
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
    return rest.isEmpty() ? text : rest.toString();
}

std::optional<QString> artistKey(const Track &track)
{
    return artistKeyOf(track, FileName::pathOf(track.url));
}

bool isTopFolder(const QString &folderPath, const QSet<QString> &standardFolderPaths)
{
    const QString path = FileName::standardizedPath(folderPath);
    if (standardFolderPaths.contains(path))
        return true;
    QStringList parts;
    for (const QStringView part : QStringView(path).split(u'/'))
        if (!part.isEmpty())
            parts << part.toString();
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
    if (components == 5 && parts[0] == QLatin1String("run") && parts[1] == QLatin1String("media"))
        return true;
    return false;
}

} // namespace moravel::AlbumGrouper
