#include "core/tracks/AlbumGrouper.h"

#include "core/base/FileName.h"
#include "core/base/Text.h"
#include "core/base/TextFolding.h"
#include "core/tracks/AlbumFolder.h"
#include "core/tracks/TrackParts.h"
#include "core/tracks/TrackSortValues.h"

#include <QChar>

#include <algorithm>
#include <numeric>

namespace moravel::AlbumGrouper {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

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

// A loaded track without album tag, which may be a group of its own: what the release
// tables look at.
struct LooseTrack {
    std::optional<int> number;
    int artist = -1; // the numbered artist key; -1 for none
};

// What grouping needs of each track and its folder. Folders, normalised albums and artist
// keys are numbered, so the tables and keys compare numbers, not texts.
struct TrackInfo {
    int folder = 0;
    int album = -1; // the normalised album; -1 when the tag is blank
    int loose = -1; // for a loaded track without album tag, its entry in Names::loose
};

struct Names {
    std::vector<QString> folders;
    std::vector<QString> albums;
    std::vector<LooseTrack> loose;
};

} // namespace

// The numbered names, and one info per track analysed.
struct Facts {
    Names names;
    std::vector<TrackInfo> infos;
};

namespace {

// What one part of the tracks shows, in the order of their places: where a new folder or
// album tag starts, and the loose tracks with their artist keys.
struct PartFindings {
    size_t begin = 0;
    size_t end = 0;
    std::vector<std::pair<size_t, QString>> folders;
    std::vector<std::pair<size_t, QString>> albums;
    std::vector<std::pair<size_t, std::pair<LooseTrack, std::optional<QString>>>> loose;
};

// infos[p] is of the track at positions[p].
Facts analyse(const std::vector<Track> &tracks, const TrackIndices &positions)
{
    Facts a;
    a.infos.resize(positions.size());
    // First what each track needs on its own, in parts on several threads: for a long list
    // that is most of the work. Tracks of one folder, and of one album tag, mostly come
    // together, so a folder or an album is written down only where it changes.
    const size_t parts = TrackParts::partsFor(positions.size());
    std::vector<PartFindings> findings(parts);
    TrackParts::run(positions.size(), parts, [&](size_t part, size_t begin, size_t end) {
        PartFindings &found = findings[part];
        found.begin = begin;
        found.end = end;
        QString previousPath;
        qsizetype previousFolderSize = -1;
        const QString *previousAlbumTag = nullptr;
        for (size_t p = begin; p < end; ++p) {
            const Track &t = tracks[positions[p]];
            TrackInfo &info = a.infos[p];
            QString path = FileName::pathOf(t.url);
            const QStringView folder = folderOfPath(path);
            if (previousFolderSize < 0 || folder != QStringView(previousPath).left(previousFolderSize))
                found.folders.emplace_back(p, folder.toString());
            previousFolderSize = folder.size();
            if (isNotBlank(t.album)) {
                info.album = 0; // numbered below
                if (!previousAlbumTag || *previousAlbumTag != *t.album)
                    found.albums.emplace_back(p, normalized(*t.album));
                previousAlbumTag = &*t.album;
            } else if (t.tagsLoaded) {
                LooseTrack loose;
                loose.number = leadingTrackNumber(FileName::nameParts(path).name);
                found.loose.emplace_back(p, std::pair(loose, artistKeyOf(t, path)));
            }
            previousPath = std::move(path);
        }
    });
    // Then folders, albums and artists numbered in order.
    size_t folderChanges = 0;
    size_t looseCount = 0;
    for (const PartFindings &found : findings) {
        folderChanges += found.folders.size();
        looseCount += found.loose.size();
    }
    QHash<QString, int> idOfFolder;
    idOfFolder.reserve(qsizetype(folderChanges));
    QHash<QString, int> idOfAlbum;
    QHash<QString, int> idOfArtist;
    std::vector<QString> artists;
    a.names.loose.reserve(looseCount);
    const auto numbered = [](QHash<QString, int> &ids, std::vector<QString> &names, QString &name) {
        auto id = ids.constFind(name);
        if (id == ids.cend()) {
            id = ids.insert(name, int(names.size()));
            names.push_back(std::move(name));
        }
        return *id;
    };
    int folder = 0;
    int album = -1;
    for (PartFindings &found : findings) {
        auto newFolder = found.folders.begin();
        auto newAlbum = found.albums.begin();
        auto loose = found.loose.begin();
        for (size_t p = found.begin; p < found.end; ++p) {
            TrackInfo &info = a.infos[p];
            if (newFolder != found.folders.end() && newFolder->first == p) {
                folder = numbered(idOfFolder, a.names.folders, newFolder->second);
                ++newFolder;
            }
            info.folder = folder;
            if (loose != found.loose.end() && loose->first == p) {
                auto &[entry, artist] = loose->second;
                if (artist)
                    entry.artist = numbered(idOfArtist, artists, *artist);
                info.loose = int(a.names.loose.size());
                a.names.loose.push_back(entry);
                ++loose;
            }
            if (info.album < 0)
                continue;
            if (newAlbum != found.albums.end() && newAlbum->first == p) {
                album = numbered(idOfAlbum, a.names.albums, newAlbum->second);
                ++newAlbum;
            }
            info.album = album;
        }
    }
    return a;
}

// The tracks grouped, as the facts tell of them: infos[p] is of the track at positions[p].
struct Analysis {
    const Names &names;
    std::vector<TrackInfo> infos;
};

// The tracks at `positions` as the facts of the whole list tell of them; without those, worked
// out into `own`.
Analysis analysisOf(const std::vector<Track> &tracks, const TrackIndices &positions, const Facts *facts, Facts &own)
{
    if (!facts || facts->infos.size() != tracks.size()) {
        own = analyse(tracks, positions);
        return {own.names, std::move(own.infos)};
    }
    std::vector<TrackInfo> infos(positions.size());
    for (size_t p = 0; p < positions.size(); ++p)
        infos[p] = facts->infos[positions[p]];
    return {facts->names, std::move(infos)};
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
    int artist = -1;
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

FolderTables tablesOf(const TrackIndices &positions, const Analysis &a, const QSet<QString> &standardPaths)
{
    std::vector<FolderStats> stats(a.names.folders.size());
    for (size_t p = 0; p < positions.size(); ++p) {
        const TrackInfo &info = a.infos[p];
        FolderStats &s = stats[size_t(info.folder)];
        if (info.album >= 0) {
            if (s.album < 0)
                s.album = info.album;
            else if (s.album != info.album)
                s.severalAlbums = true;
            ++s.tagged;
        } else if (info.loose >= 0) {
            ++s.untagged;
            const LooseTrack &loose = a.names.loose[size_t(info.loose)];
            s.numbers.push_back(loose.number);
            if (loose.artist < 0)
                s.artistMissing = true;
            else if (s.artist < 0)
                s.artist = loose.artist;
            else if (s.artist != loose.artist)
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
        tables.isRelease[f] = !s.numbers.empty() && s.tagged == 0 && s.artist >= 0 && !s.severalArtists
            && !s.artistMissing && numbersMakeOneRun(s.numbers) && !isTopFolder(a.names.folders[f], standardPaths);
    }
    return tables;
}

// A group key in parts, valid while its analysis lives; `keyText` spells it out.
struct KeyParts {
    enum class Kind { album, loading, release, single };

    int folder = 0;
    Kind kind = Kind::single;
    // The album of an album key; the entry in Names::loose of a track on its own, which is
    // that track's alone.
    int item = -1;

    friend bool operator==(const KeyParts &, const KeyParts &) = default;
};

size_t qHash(const KeyParts &k, size_t seed = 0)
{
    return qHashMulti(seed, k.folder, int(k.kind), k.item);
}

KeyParts keyPartsOf(const TrackInfo &info, const FolderTables &tables)
{
    if (info.album >= 0)
        return {info.folder, KeyParts::Kind::album, info.album};
    if (info.loose < 0)
        return {info.folder, KeyParts::Kind::loading, -1}; // the folder's loading tracks stay together
    if (const int album = tables.albumOf[size_t(info.folder)]; album >= 0)
        return {info.folder, KeyParts::Kind::album, album};
    if (tables.isRelease[size_t(info.folder)])
        return {info.folder, KeyParts::Kind::release, -1};
    return {info.folder, KeyParts::Kind::single, info.loose};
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

// `track` is the one the key is of: a track on its own is keyed by its path.
QString keyText(const KeyParts &k, const Names &names, const Track &track)
{
    const QString rest = k.kind == KeyParts::Kind::album ? names.albums[size_t(k.item)]
        : k.kind == KeyParts::Kind::single                ? FileName::pathOf(track.url)
                                                           : QString();
    return spelled(names.folders[size_t(k.folder)], k.kind, rest);
}

// The text without a leading track number, as strippingTrackNumber gives it.
QStringView withoutTrackNumber(QStringView text)
{
    qsizetype digits = 0;
    while (digits < text.size() && isAsciiDigit(text[digits]))
        ++digits;
    if (digits < 1 || digits > 3)
        return text;
    const QStringView after = text.mid(digits);
    QStringView rest;
    if (!after.isEmpty() && (after[0] == u'.' || after[0] == u'-' || after[0] == u'_'))
        rest = after.mid(1);
    else if (after.startsWith(u" - "))
        rest = after.mid(3);
    else
        return text;
    while (!rest.isEmpty() && Text::isBlankChar(rest[0].unicode()))
        rest = rest.mid(1);
    return rest.isEmpty() ? text : rest;
}

// The stripped artist of a group's tracks, compared as views into their tags: the one
// artist, "Various artists", or none.
std::optional<QString> artistOf(const std::vector<Track> &tracks, std::span<const TrackIndex> positions)
{
    const QString *first = nullptr;
    QStringView artist;
    for (const TrackIndex position : positions) {
        const Track &t = tracks[position];
        if (!isNotBlank(t.artist))
            continue;
        const QStringView stripped = withoutTrackNumber(*t.artist);
        if (!first) {
            first = &*t.artist;
            artist = stripped;
        } else if (artist != stripped) {
            return QStringLiteral("Various artists");
        }
    }
    if (!first)
        return std::nullopt;
    return artist.size() == first->size() ? *first : artist.toString();
}

QSet<QString> standardPathSet()
{
    const auto paths = standardFolderPaths();
    return QSet<QString>(paths.begin(), paths.end());
}

// A group's title, artist and folder release, from its tracks; `folder` is its first track's.
void name(AlbumGrouping::Group &g, std::span<const TrackIndex> runTracks, const std::vector<Track> &tracks, int folder,
          const Analysis &a, const FolderTables &tables)
{
    for (const TrackIndex position : runTracks) {
        if (isNotBlank(tracks[position].album)) {
            g.title = tracks[position].album;
            break;
        }
    }
    if (!g.title && tracks[runTracks.front()].tagsLoaded && tables.isRelease[size_t(folder)])
        g.folderRelease = FileName::lastComponent(a.names.folders[size_t(folder)]);
    g.artist = artistOf(tracks, runTracks);
}

// Puts the groups in the order given (each an index into them) in place, so that their
// strings need not be copied into a second list.
void reorderGroups(std::vector<AlbumGrouping::Group> &groups, const std::vector<size_t> &order)
{
    std::vector<bool> placed(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        if (placed[i])
            continue;
        AlbumGrouping::Group held = std::move(groups[i]);
        for (size_t j = i;;) {
            placed[j] = true;
            const size_t from = order[j];
            if (from == i) {
                groups[j] = std::move(held);
                break;
            }
            groups[j] = std::move(groups[from]);
            j = from;
        }
    }
}

// Groups the tracks in the order `places` gives (places in `positions`, and so in `a.infos`).
AlbumGrouping groupWith(const std::vector<Track> &tracks, const TrackIndices &positions,
                        const std::vector<size_t> &places, const Analysis &a, const FolderTables &tables,
                        std::optional<TrackSortKey> key, SortDirection direction)
{
    // Runs of one key, each a group whose tracks lie together in the order: found in parts
    // on several threads, each part spelling the keys of the runs that start in it.
    struct RunStart {
        size_t place;
        KeyParts parts;
        QString key;
    };
    AlbumGrouping result;
    result.order.resize(places.size());
    const size_t parts = TrackParts::partsFor(places.size());
    std::vector<std::vector<RunStart>> starts(parts);
    TrackParts::run(places.size(), parts, [&](size_t part, size_t begin, size_t end) {
        std::optional<KeyParts> previous;
        if (begin > 0)
            previous = keyPartsOf(a.infos[places[begin - 1]], tables);
        std::vector<RunStart> found; // handed over at the end, as the parts' lists share cache lines
        for (size_t i = begin; i < end; ++i) {
            const KeyParts k = keyPartsOf(a.infos[places[i]], tables);
            if (!previous || !(k == *previous))
                found.push_back({i, k, keyText(k, a.names, tracks[positions[places[i]]])});
            previous = k;
            result.order[i] = positions[places[i]];
        }
        starts[part] = std::move(found);
    });
    size_t runs = 0;
    for (const auto &partStarts : starts)
        runs += partStarts.size();
    result.groups.reserve(runs);
    // A key met again in a later run gets that run's number. Keys and their parts go one to
    // one, and parts hash far faster than the spelled texts.
    QHash<KeyParts, int> runsOfKey;
    runsOfKey.reserve(qsizetype(runs));
    for (auto &partStarts : starts) {
        for (RunStart &start : partStarts) {
            if (!result.groups.empty())
                result.groups.back().count = start.place - result.groups.back().first;
            const int run = ++runsOfKey[start.parts];
            QString id = run == 1 ? std::move(start.key) : start.key + keySeparator + u'#' + QString::number(run);
            result.groups.push_back({std::move(id), {}, {}, {}, start.place, 0});
        }
    }
    if (!result.groups.empty())
        result.groups.back().count = places.size() - result.groups.back().first;
    // Naming reads every track's tags: in parts on several threads for a long list.
    TrackParts::run(result.groups.size(), parts, [&](size_t, size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            AlbumGrouping::Group &g = result.groups[r];
            name(g, result.tracksOf(g), tracks, a.infos[places[g.first]].folder, a, tables);
        }
    });
    if (!key)
        return result;

    // Each group's tracks sorted by the key, then the groups by the values of their first
    // tracks: groups without one last, ties in run order.
    TrackSortValues values(tracks, result.order, *key);
    TrackParts::run(result.groups.size(), parts, [&](size_t, size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r)
            values.sort(result.groups[r].first, result.groups[r].first + result.groups[r].count, direction);
    });
    std::vector<size_t> firstPlaces(result.groups.size());
    for (size_t r = 0; r < firstPlaces.size(); ++r)
        firstPlaces[r] = result.groups[r].first;
    reorderGroups(result.groups, values.orderOf(firstPlaces, direction));
    // The values hold every track's position, so the order is written over.
    size_t at = 0;
    for (AlbumGrouping::Group &g : result.groups) {
        const size_t first = g.first;
        g.first = at;
        for (size_t place = first; place < first + g.count; ++place)
            result.order[at++] = values.positionAt(place);
    }
    return result;
}

} // namespace

std::shared_ptr<const Facts> facts(const std::vector<Track> &tracks)
{
    return std::make_shared<const Facts>(analyse(tracks, allTrackIndices(tracks.size())));
}

AlbumGrouping grouping(const std::vector<Track> &tracks, const TrackIndices &positions,
                       std::optional<TrackSortKey> key, SortDirection direction, const Facts *facts)
{
    Facts own;
    const Analysis a = analysisOf(tracks, positions, facts, own);
    const FolderTables tables = tablesOf(positions, a, standardPathSet());
    std::vector<size_t> places(positions.size());
    std::iota(places.begin(), places.end(), size_t(0));
    return groupWith(tracks, positions, places, a, tables, key, direction);
}

AlbumGrouping groupingByAlbum(const std::vector<Track> &tracks, const TrackIndices &positions,
                              SortDirection direction, const Facts *facts)
{
    Facts own;
    const Analysis a = analysisOf(tracks, positions, facts, own);
    const FolderTables tables = tablesOf(positions, a, standardPathSet());

    // Folder order; a list in it already (the usual case) is left as it is.
    std::vector<size_t> byFolder(positions.size());
    std::iota(byFolder.begin(), byFolder.end(), size_t(0));
    const auto folderLess = [&](size_t x, size_t y) {
        return tracks[positions[x]].folderIndex < tracks[positions[y]].folderIndex;
    };
    if (!std::is_sorted(byFolder.begin(), byFolder.end(), folderLess))
        std::stable_sort(byFolder.begin(), byFolder.end(), folderLess);

    // Each key's tracks gathered in folder order, keys in the order they first occur: each
    // track's run numbered, then the tracks laid out run after run.
    QHash<KeyParts, size_t> runOfKey;
    runOfKey.reserve(qsizetype(positions.size() / 4));
    std::vector<size_t> runOfStep(byFolder.size());
    std::vector<size_t> runSizes;
    std::optional<KeyParts> previous;
    size_t previousRun = 0;
    for (size_t step = 0; step < byFolder.size(); ++step) {
        const size_t p = byFolder[step];
        KeyParts k = keyPartsOf(a.infos[p], tables);
        if (!previous || !(k == *previous)) {
            auto found = runOfKey.constFind(k);
            if (found == runOfKey.cend()) {
                found = runOfKey.insert(k, runSizes.size());
                runSizes.push_back(0);
            }
            previousRun = *found;
            previous = k;
        }
        runOfStep[step] = previousRun;
        ++runSizes[previousRun];
    }
    std::vector<size_t> nextOfRun(runSizes.size());
    for (size_t r = 1; r < runSizes.size(); ++r)
        nextOfRun[r] = nextOfRun[r - 1] + runSizes[r - 1];
    std::vector<size_t> gathered(positions.size());
    for (size_t step = 0; step < byFolder.size(); ++step)
        gathered[nextOfRun[runOfStep[step]]++] = byFolder[step];
    AlbumGrouping grouped = groupWith(tracks, positions, gathered, a, tables, std::nullopt, direction);

    // Titled groups by title, then the untitled ones in their order. Titles compare
    // lower-cased in the file browser's order; sort keys settle most pairs.
    std::vector<size_t> titled;
    std::vector<size_t> untitled;
    for (size_t g = 0; g < grouped.groups.size(); ++g)
        (grouped.groups[g].title ? titled : untitled).push_back(g);
    std::vector<QString> lowered(grouped.groups.size());
    std::vector<bool> plain(grouped.groups.size());
    std::vector<size_t> keyStart(grouped.groups.size());
    std::vector<quint32> keys;
    for (const size_t g : titled) {
        lowered[g] = grouped.groups[g].title->toLower();
        // Equal sort keys leave only accents to the full comparison, and ASCII has none.
        plain[g] = std::all_of(lowered[g].cbegin(), lowered[g].cend(), [](QChar c) { return c.unicode() < 0x80; });
        keyStart[g] = keys.size();
        Text::appendSortKey(lowered[g], keys);
    }
    std::stable_sort(titled.begin(), titled.end(), [&](size_t x, size_t y) {
        int c = Text::compareSortKeys(keys.data() + keyStart[x], keys.data() + keyStart[y]);
        if (c == 0 && !(plain[x] && plain[y]))
            c = Text::compare(lowered[x], lowered[y]);
        return direction == SortDirection::ascending ? c < 0 : c > 0;
    });
    titled.insert(titled.end(), untitled.begin(), untitled.end());

    TrackIndices order(grouped.order.size());
    size_t at = 0;
    for (const size_t g : titled) {
        AlbumGrouping::Group &group = grouped.groups[g];
        const auto run = grouped.tracksOf(group);
        std::copy(run.begin(), run.end(), order.begin() + std::ptrdiff_t(at));
        group.first = at;
        at += run.size();
    }
    grouped.order = std::move(order);
    reorderGroups(grouped.groups, titled);
    return grouped;
}

std::vector<AlbumGroup> group(const std::vector<Track> &tracks, std::optional<TrackSortKey> key,
                              SortDirection direction)
{
    return grouping(tracks, allTrackIndices(tracks.size()), key, direction).albumGroups(tracks);
}

std::vector<AlbumGroup> groupByAlbum(const std::vector<Track> &tracks, SortDirection direction)
{
    return groupingByAlbum(tracks, allTrackIndices(tracks.size()), direction).albumGroups(tracks);
}

namespace {

// The key of a track whose path is known already.
QString groupKeyAt(const Track &track, const QString &path, const ReleaseTables *tables)
{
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

} // namespace

QString groupKey(const Track &track, const ReleaseTables *tables)
{
    return groupKeyAt(track, FileName::pathOf(track.url), tables);
}

QString defaultGroupKey(const Track &track)
{
    return groupKey(track, nullptr);
}

bool isOnItsOwn(const Track &track)
{
    return !isNotBlank(track.album) && track.tagsLoaded;
}

QString DefaultGroupKeys::of(const Track &track)
{
    const bool hasAlbum = isNotBlank(track.album);
    const bool loading = !hasAlbum && !track.tagsLoaded;
    if (!hasAlbum && !loading)
        return defaultGroupKey(track); // on its own: a key of its path
    const QString path = FileName::pathOf(track.url);
    const QStringView folder = folderOfPath(path);
    if (m_made && folder == m_folder && loading == m_loading && (loading || track.album == m_album))
        return m_key;
    m_key = groupKeyAt(track, path, nullptr);
    m_folder = folder.toString();
    m_album = track.album;
    m_loading = loading;
    m_made = true;
    return m_key;
}

ReleaseTables releaseTables(const std::vector<Track> &tracks, const std::vector<QString> &standardFolderPaths)
{
    const TrackIndices positions = allTrackIndices(tracks.size());
    Facts own;
    const Analysis a = analysisOf(tracks, positions, nullptr, own);
    const FolderTables byNumber =
        tablesOf(positions, a, QSet<QString>(standardFolderPaths.begin(), standardFolderPaths.end()));
    const Names &names = a.names;
    ReleaseTables tables;
    for (size_t f = 0; f < names.folders.size(); ++f) {
        if (byNumber.albumOf[f] >= 0)
            tables.albumOfFolder.insert(names.folders[f], names.albums[size_t(byNumber.albumOf[f])]);
        if (byNumber.isRelease[f])
            tables.releaseFolders.insert(names.folders[f]);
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
    const QStringView rest = withoutTrackNumber(text);
    return rest.size() == text.size() ? text : rest.toString();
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
