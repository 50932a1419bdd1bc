/*
 * Checks how a track list is cut into album groups. Each track gets a key made of its folder, a
 * line break and a rest that tells a tagged album, a folder release, a loading track and a lone
 * untagged track apart; neighbours with equal keys form a group, which is then ordered by the
 * wanted sort key. Release tables built from the whole list come first, because they decide
 * whether untagged tracks join an album or a release. The same work exists as groups holding
 * tracks and as groupings of positions, and the later tests hold the two equal.
 */
#include "core/tracks/AlbumGrouper.h"

#include "core/tracks/AlbumRowLayout.h"
#include "core/tracks/FolderScanner.h"
#include "core/tracks/TrackSorter.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/Readable.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <unordered_map>

using namespace moravel;
using test::readable;
using test::TempFolder;

namespace {

// An empty optional stands for a tag the file does not have.
struct Tags {
    std::optional<QString> album = {};
    std::optional<QString> artist = {};
};

// applyTags is called even when both tags are missing: that is what makes a track count as read.
// An untagged track that was read and one still loading get different keys.
Track loaded(const QString &path, int index, Tags tags = {})
{
    Track t(QUrl::fromLocalFile(path), index);
    TrackTags reading;
    reading.album = tags.album;
    reading.artist = tags.artist;
    t.applyTags(reading);
    return t;
}

// No tags are applied, so the track is still waiting for its reading.
Track loading(const QString &path, int index)
{
    return Track(QUrl::fromLocalFile(path), index);
}

// Each group as its header text and its tracks' file stems.
std::vector<std::string> describe(const std::vector<AlbumGroup> &groups)
{
    // Two tracks of one album come out as "Kid A: 1 2", which shows the order of groups and of
    // tracks in one comparison.
    std::vector<std::string> out;
    for (const AlbumGroup &g : groups) {
        std::string line = g.headerTitle().text.toStdString() + ":";
        for (const Track &t : g.tracks)
            line += " " + t.fileStem().toStdString();
        out.push_back(line);
    }
    return out;
}

// Twelve loaded, untagged tracks of one folder named "01 Name - Song.mp3" and on, with
// `change` applied to the names and tags first.
std::vector<Track> release(const QString &folder, const std::function<void(int, QString &, Tags &)> &change = {})
{
    std::vector<Track> tracks;
    for (int n = 1; n <= 12; ++n) {
        // For n = 3 this gives "03 Name - Song 3.mp3". The padded number in front is what marks
        // the files as a numbered series.
        QString name = QString("%1 Name - Song %2.mp3").arg(n, 2, 10, QChar('0')).arg(n);
        Tags tags{std::nullopt, QString("Name")};
        // An empty std::function tests false, and calling it would throw. The change comes before
        // the track is made, so that it can alter the name and the tags together.
        if (change)
            change(n, name, tags);
        tracks.push_back(loaded(folder + "/" + name, n - 1, tags));
    }
    return tracks;
}

} // namespace

TEST(AlbumGrouper, aNumberedFolderWithoutAlbumTagsIsOneRelease)
{
    for (const char *locale : test::testLocales) {
        test::LocaleScope scope(locale);
        TempFolder root;
        for (int n = 1; n <= 12; ++n)
            root.write(QString("Name - Demos/%1 Name - Song.mp3").arg(n, 2, 10, QChar('0')));
        // The scan below must still find twelve tracks, so the picture is not one of them.
        root.write("Name - Demos/cover.jpg");
        std::vector<Track> tracks = FolderScanner::scan({root.url()}, true);
        ASSERT_EQ(tracks.size(), 12u);
        for (Track &t : tracks) {
            // Reading an artist but no album leaves the numbered names and the common artist as
            // the signs of a release.
            TrackTags reading;
            reading.artist = "Name";
            t.applyTags(reading);
        }
        const auto groups = AlbumGrouper::group(tracks, std::nullopt, SortDirection::ascending);
        ASSERT_EQ(groups.size(), 1u) << locale;
        const AlbumGroup &g = groups[0];
        EXPECT_EQ(g.tracks, tracks);
        // A release recognised by its folder has no title of its own. The name sits in
        // folderRelease, and the header's flag stays false, as it is true just for a title from
        // the tags.
        EXPECT_EQ(g.title, std::nullopt);
        EXPECT_EQ(readable(g.folderRelease), "Name - Demos");
        EXPECT_EQ(readable(g.artist), "Name");
        EXPECT_EQ(g.headerTitle(), (AlbumGroup::HeaderTitle{"Name - Demos", false}));
        // The character after the line break marks a release and keeps its key apart from that of
        // loading tracks, which ends at the line break.
        EXPECT_EQ(readable(g.id), readable(root.path("Name - Demos") + "\n\u0001"));
        EXPECT_EQ(g.firstTrackPath(), tracks[0].url.toLocalFile());
    }
}

TEST(AlbumGrouper, aFolderThatDoesNotLookLikeOneReleaseSplitsIntoTracks)
{
    // Each row spoils one sign of a release. With 12 renamed to 14 the numbers run 1 to 11 and
    // then jump. In the last row the file name changes along with the tag, because an artist can
    // also be read from a name and the gap would otherwise be filled.
    const struct {
        const char *what;
        std::function<void(int, QString &, Tags &)> change;
    } cases[] = {
        {"a gap in the numbers", [](int n, QString &name, Tags &) { if (n == 12) name.replace(0, 2, "14"); }},
        {"a number twice", [](int n, QString &name, Tags &) { if (n == 12) name.replace(0, 2, "11"); }},
        {"a name without number", [](int n, QString &name, Tags &) { if (n == 5) name = "Name - Song.mp3"; }},
        {"two artists", [](int n, QString &, Tags &tags) { if (n == 3) tags.artist = "Other"; }},
        {"an artist missing", [](int n, QString &name, Tags &tags) { if (n == 3) { tags.artist.reset(); name = "03 Song.mp3"; } }},
    };
    for (const auto &c : cases) {
        const auto groups = AlbumGrouper::group(release("/music/Demos", c.change), std::nullopt, SortDirection::ascending);
        // Without a release, and without an album tag in the folder to join, each track becomes a
        // group of its own.
        EXPECT_EQ(groups.size(), 12u) << c.what;
        for (const AlbumGroup &g : groups) {
            EXPECT_EQ(g.folderRelease, std::nullopt) << c.what;
            EXPECT_EQ(readable(g.headerTitle().text), "No album") << c.what;
        }
    }
    // Artists can come from the file names alone, and may differ in case and accents only.
    const auto fromNames = AlbumGrouper::group(
        release("/music/Demos", [](int n, QString &name, Tags &tags) {
            tags.artist.reset();
            // Odd numbers give "Beyoncé" and even ones "BEYONCE", which agree once case and
            // accents are folded.
            name = QString("(%1) %2 - Song.flac").arg(n).arg(n % 2 ? "Beyoncé" : "BEYONCE");
        }),
        std::nullopt, SortDirection::ascending);
    ASSERT_EQ(fromNames.size(), 1u);
    EXPECT_EQ(readable(fromNames[0].folderRelease), "Demos");
    // Names in the files help to recognise the release, but the group's artist is taken from tags,
    // and these tracks have none.
    EXPECT_EQ(fromNames[0].artist, std::nullopt);
}

TEST(AlbumGrouper, topFoldersAreNeverOneRelease)
{
    // Files that would make a release elsewhere must not do so here: such folders tend to collect
    // unrelated files. The paths are judged as text, so the volumes named below need not exist.
    const QString home = QDir::homePath();
    for (const QString &folder : {home, home + "/Music", home + "/Desktop", QString("/Release"),
                                  QString("/Volumes/Backup"), QString("/media/user/Backup"), QString("/mnt/Backup"),
                                  QString("/run/media/user/Backup")}) {
        const auto groups = AlbumGrouper::group(release(folder), std::nullopt, SortDirection::ascending);
        EXPECT_EQ(groups.size(), 12u) << folder.toStdString();
    }
    // One level below the volume the same twelve files are a release again.
    EXPECT_EQ(AlbumGrouper::group(release("/Volumes/Backup/Demos"), std::nullopt, SortDirection::ascending).size(), 1u);

    const auto standards = AlbumGrouper::standardFolderPaths();
    ASSERT_EQ(standards.size(), 9u);
    EXPECT_EQ(readable(standards[1]), readable(home + "/Desktop"));
    // isTopFolder looks the path up in this set, after the rules that need no list.
    const QSet<QString> set(standards.begin(), standards.end());
    // Depth alone does not decide: "/media/user" is a top folder at two levels, as is a drive
    // under "/Volumes", while "/music/A" at the same depth is not.
    const std::pair<const char *, bool> cases[] = {
        {"/", true},          {"/Users", true},          {"/Volumes/Drive", true}, {"/Volumes/Drive/A", false},
        {"/music/A", false},  {"/media/user", true},     {"/media/user/Drive/A", false},
        {"/srv/music/A", false},
    };
    for (const auto &[path, top] : cases)
        EXPECT_EQ(AlbumGrouper::isTopFolder(path, set), top) << path;
    // The set holds the path without a slash at the end, so the slash has to go before the lookup.
    EXPECT_TRUE(AlbumGrouper::isTopFolder(home + "/Music/", set));
    EXPECT_FALSE(AlbumGrouper::isTopFolder(home + "/Music/Album", set));
}

TEST(AlbumGrouper, untaggedTracksJoinTheirFolderAlbum)
{
    // Ten of twelve tracks name the album, so the two without a tag are taken to belong to it.
    std::vector<Track> mostlyTagged;
    for (int i = 0; i < 12; ++i)
        mostlyTagged.push_back(loaded(QString("/music/A/%1.mp3").arg(i), i, {i < 10 ? std::optional<QString>("Kid A") : std::nullopt}));
    const auto joined = AlbumGrouper::group(mostlyTagged, std::nullopt, SortDirection::ascending);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].tracks.size(), 12u);
    EXPECT_EQ(readable(joined[0].title), "Kid A");

    // With two of twelve tagged, the album says too little about the folder. The two make one
    // group and the other ten stay single, which gives 11 groups.
    std::vector<Track> mostlyUntagged;
    for (int i = 0; i < 12; ++i)
        mostlyUntagged.push_back(loaded(QString("/music/A/%1.mp3").arg(i), i, {i < 2 ? std::optional<QString>("Kid A") : std::nullopt}));
    const auto apart = AlbumGrouper::group(mostlyUntagged, std::nullopt, SortDirection::ascending);
    EXPECT_EQ(apart.size(), 11u);
    EXPECT_EQ(apart[0].tracks.size(), 2u);
}

TEST(AlbumGrouper, albumsCompareNormalisedWithinOneFolder)
{
    // Case and outer blanks do not separate albums, but the folder does: the fourth track has the
    // same album in another folder and stays apart. The header shows the first track's spelling,
    // while the id uses the normalised one.
    const std::vector<Track> tracks{
        loaded("/m/X/1.mp3", 0, {"Abbey Road"}),  loaded("/m/X/2.mp3", 1, {"ABBEY ROAD"}),
        loaded("/m/X/3.mp3", 2, {"Abbey Road "}), loaded("/m/Y/1.mp3", 3, {"abbey road"}),
    };
    const auto groups = AlbumGrouper::group(tracks, std::nullopt, SortDirection::ascending);
    EXPECT_EQ(describe(groups), (std::vector<std::string>{"Abbey Road: 1 2 3", "abbey road: 1"}));
    EXPECT_EQ(readable(groups[0].id), "/m/X\nabbey road");
}

TEST(AlbumGrouper, loadingTracksStayWithTheirFolder)
{
    // Tracks still loading wait together under their folder's name instead of appearing as single
    // groups. The third has been read and has no album, so it is already "No album".
    const std::vector<Track> tracks{loading("/m/New Album/1.mp3", 0), loading("/m/New Album/2.mp3", 1),
                                    loaded("/m/New Album/3.mp3", 2)};
    const auto groups = AlbumGrouper::group(tracks, std::nullopt, SortDirection::ascending);
    EXPECT_EQ(describe(groups), (std::vector<std::string>{"New Album: 1 2", "No album: 3"}));
    EXPECT_EQ(readable(groups[0].id), "/m/New Album\n");
    // The rest of a lone track's key is a null character and its own path, which makes it unique.
    // The null is added as a one-character string, because a C string literal would end at it.
    EXPECT_EQ(readable(AlbumGrouper::defaultGroupKey(tracks[2])), "/m/New Album\n" + std::string(1, '\0') + "/m/New Album/3.mp3");
}

// Keys made in a row agree with each track's own key, whatever changes from one track to the
// next; a run of one folder and album shares one text.
TEST(AlbumGrouper, keysMadeInARowAreEachTracksKey)
{
    // The list passes through the changes that could leave a stale key behind: a new folder with
    // the same state, loading to read, one album to another, the same album in a new folder,
    // tagged to untagged and back, and an album of blanks.
    const std::vector<Track> tracks{
        loading("/m/A/1.mp3", 0),           loading("/m/A/2.mp3", 1),           loading("/m/B/1.mp3", 2),
        loaded("/m/B/2.mp3", 3, {"Kid A"}), loaded("/m/B/3.mp3", 4, {"Kid A"}), loaded("/m/B/4.mp3", 5, {"Kid B"}),
        loaded("/m/C/1.mp3", 6, {"Kid B"}), loaded("/m/C/2.mp3", 7),            loaded("/m/C/3.mp3", 8),
        loading("/m/C/4.mp3", 9),           loaded("/m/C/5.mp3", 10, {"kid b"}), loaded("/m/C/6.mp3", 11, {" "}),
    };
    // One object makes the keys in list order and can reuse its last one, whereas defaultGroupKey
    // starts afresh for each track. Both must give the same text.
    AlbumGrouper::DefaultGroupKeys keys;
    std::vector<QString> made;
    for (const Track &t : tracks) {
        made.push_back(keys.of(t));
        EXPECT_EQ(readable(made.back()), readable(AlbumGrouper::defaultGroupKey(t))) << t.url.path().toStdString();
    }
    // isSharedWith asks for the same text buffer and not merely equal text. Tracks 0 and 1 are
    // both loading in A, and tracks 3 and 4 are both "Kid A" in B, so no new text is needed for
    // the second of each pair.
    EXPECT_TRUE(made[1].isSharedWith(made[0]));
    EXPECT_TRUE(made[4].isSharedWith(made[3]));
}

TEST(AlbumGrouper, runsOfOneKeyThatAreApartAreNumbered)
{
    // Folder A occurs in three runs (track 0, tracks 2 and 3, track 5) and B in two. Without the
    // "#2" and "#3" the groups would share ids; the first run keeps the bare key, so its id does
    // not depend on what follows.
    const std::vector<Track> tracks{
        loaded("/m/A/1.mp3", 0, {"One"}), loaded("/m/B/1.mp3", 1, {"Two"}), loaded("/m/A/2.mp3", 2, {"One"}),
        loaded("/m/A/3.mp3", 3, {"One"}), loaded("/m/B/2.mp3", 4, {"Two"}), loaded("/m/A/4.mp3", 5, {"One"}),
    };
    const auto groups = AlbumGrouper::group(tracks, std::nullopt, SortDirection::ascending);
    std::vector<std::string> ids;
    for (const auto &g : groups)
        ids.push_back(readable(g.id));
    EXPECT_EQ(ids, (std::vector<std::string>{"/m/A\none", "/m/B\ntwo", "/m/A\none\n#2", "/m/B\ntwo\n#2", "/m/A\none\n#3"}));
}

TEST(AlbumGrouper, groupArtists)
{
    // Track numbers in front of a name are dropped before comparing, so the first row agrees on
    // "Name". Case still counts here, unlike in the check for a release, so "Name" and "name"
    // become "Various artists". Missing and blank artists have no say, and "50 Cent" keeps its
    // number.
    const struct {
        std::vector<std::optional<QString>> artists;
        std::optional<QString> expected;
    } cases[] = {
        {{"Name", "01 - Name", "01. Name"}, QString("Name")},
        {{"Name", "name"}, QString("Various artists")},
        {{std::nullopt, "  ", std::nullopt}, std::nullopt},
        {{std::nullopt, "50 Cent"}, QString("50 Cent")},
    };
    for (const auto &c : cases) {
        std::vector<Track> tracks;
        // The list's size serves as file name and index before the track is added. One common
        // album keeps the row in a single group.
        for (const auto &artist : c.artists)
            tracks.push_back(loaded(QString("/m/A/%1.mp3").arg(tracks.size()), int(tracks.size()), {QString("LP"), artist}));
        const auto groups = AlbumGrouper::group(tracks, std::nullopt, SortDirection::ascending);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(readable(groups[0].artist), readable(c.expected));
    }
}

TEST(AlbumGrouper, groupingByAlbum)
{
    for (const char *locale : test::testLocales) {
        test::LocaleScope scope(locale);
        TempFolder root;
        for (const char *f : {"a/1.mp3", "a/2.mp3", "b/1.mp3", "b/2.mp3", "c/1.mp3", "d/1.mp3", "e/1.mp3", "e/2.mp3"})
            root.write(f);
        std::vector<Track> tracks = FolderScanner::scan({root.url()}, true);
        ASSERT_EQ(tracks.size(), 8u);
        // The values follow the scan's order of files: two tracks each in a and b, one each in c
        // and d, two in e. The album in b is spelled in two ways, and the track in c has none.
        const std::optional<QString> albums[] = {"Vol. 10", "Vol. 10", "vol. 9", "Vol. 9", std::nullopt, "Äther", "B", "B"};
        for (size_t i = 0; i < tracks.size(); ++i) {
            TrackTags reading;
            reading.album = albums[i];
            tracks[i].applyTags(reading);
        }
        // The input order does not matter: folder order does.
        std::vector<Track> shuffled{tracks[7], tracks[3], tracks[0], tracks[5], tracks[1], tracks[6], tracks[2], tracks[4]};
        // Accents do not push "Äther" behind "B", and numbers compare by value, so 9 comes before
        // 10.
        const auto ascending = AlbumGrouper::groupByAlbum(shuffled, SortDirection::ascending);
        EXPECT_EQ(describe(ascending), (std::vector<std::string>{"Äther: 1", "B: 1 2", "vol. 9: 1 2", "Vol. 10: 1 2", "No album: 1"}))
            << locale;
        const auto descending = AlbumGrouper::groupByAlbum(shuffled, SortDirection::descending);
        // The direction turns the albums around but not the tracks within them, and the group
        // without an album stays last.
        EXPECT_EQ(describe(descending), (std::vector<std::string>{"Vol. 10: 1 2", "vol. 9: 1 2", "B: 1 2", "Äther: 1", "No album: 1"}))
            << locale;
        // Tracks of one album are brought together before the groups are made, although the
        // shuffled list has them apart, so no key occurs in a second run.
        for (const auto &g : descending)
            EXPECT_EQ(g.id.contains("\n#"), false);
    }
}

TEST(AlbumGrouper, groupingUnderAnotherSortKey)
{
    // Not-a-number compares false with everything and would upset an ordering, so it has to count
    // as a missing value.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    auto at = [](const char *path, int index, const char *album, std::optional<double> bpm) {
        Track t = loaded(path, index, {QString(album)});
        t.bpm = bpm;
        return t;
    };
    // Tracks are sorted within their group first, and the group then takes its place by its first
    // track. Ascending, A starts with 120 and C with 90, so C leads; descending, they start with
    // 128 and 140, so C leads again. B has no usable value and comes last both ways.
    const std::vector<Track> tracks{
        at("/m/A/1.mp3", 0, "A", 128), at("/m/A/2.mp3", 1, "A", 120),  at("/m/B/1.mp3", 2, "B", std::nullopt),
        at("/m/B/2.mp3", 3, "B", notANumber), at("/m/C/1.mp3", 4, "C", 90), at("/m/C/2.mp3", 5, "C", 140),
    };
    const auto up = AlbumGrouper::group(tracks, TrackSortKey::bpm, SortDirection::ascending);
    EXPECT_EQ(describe(up), (std::vector<std::string>{"C: 1 2", "A: 2 1", "B: 1 2"}));
    const auto down = AlbumGrouper::group(tracks, TrackSortKey::bpm, SortDirection::descending);
    EXPECT_EQ(describe(down), (std::vector<std::string>{"C: 2 1", "A: 1 2", "B: 1 2"}));
    EXPECT_TRUE(AlbumGrouper::group({}, TrackSortKey::bpm, SortDirection::ascending).empty());
    EXPECT_TRUE(AlbumGrouper::groupByAlbum({}, SortDirection::ascending).empty());
}

TEST(AlbumGrouper, headerTitles)
{
    // The fields are filled from the weakest source of a header to the strongest: nothing, the
    // folder of a loading track, the folder release, and the album title.
    AlbumGroup g;
    EXPECT_EQ(g.headerTitle(), (AlbumGroup::HeaderTitle{"No album", false}));
    EXPECT_EQ(g.firstTrackPath(), std::nullopt);
    g.tracks = {loading("/m/Loading/1.mp3", 0)};
    g.folderRelease = "Release";
    EXPECT_EQ(g.headerTitle(), (AlbumGroup::HeaderTitle{"Release", false}));
    g.folderRelease.reset();
    EXPECT_EQ(g.headerTitle(), (AlbumGroup::HeaderTitle{"Loading", false}));
    // The title is shown as it was written, blanks included, and sets the flag.
    g.title = " LP ";
    EXPECT_EQ(g.headerTitle(), (AlbumGroup::HeaderTitle{" LP ", true}));
}

TEST(AlbumGrouper, normalisedAlbums)
{
    // Case, accents and punctuation fall away, runs of blanks become one, letters and digits are
    // parted, and leading zeros go: "Vol. 02" and "vol 2" both give "vol 2". A number of zeros
    // keeps one of them. Text made of punctuation alone stays as it is, since it would otherwise
    // be left empty and albums such as "!!!" and "?!" could not be told apart.
    const std::pair<const char16_t *, const char16_t *> cases[] = {
        {u"The Wall (Remastered)", u"the wall remastered"},
        {u"the wall - remastered", u"the wall remastered"},
        {u"THE WALL REMASTERED", u"the wall remastered"},
        {u"Vol. 02", u"vol 2"},
        {u"vol 2", u"vol 2"},
        {u"cd2", u"cd 2"},
        {u"007", u"7"},
        {u"000", u"0"},
        {u"!!!", u"!!!"},
        {u"?!", u"?!"},
        {u"Café", u"cafe"},
        {u"\uFF21\uFF22\uFF23 \uFF11\uFF12", u"abc 12"}, // full width
        {u"Disc\u00B2", u"disc \u00B2"},                 // superscripts are numbers of their own
        {u"हिन्दी", u"हिनदी"},                          // vowel signs stay, the virama is a diacritic
        {u"", u""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(readable(AlbumGrouper::normalized(QStringView(text))), readable(QString::fromUtf16(expected)))
            << readable(QString::fromUtf16(text));
}

TEST(AlbumGrouper, trackNumbersAndArtistKeys)
{
    // The number has at most three digits, may stand in brackets and needs a separator after it:
    // "007_x" gives 7, but "0001" is too long and "12a" runs into a letter. A bare "01" has
    // nothing behind it and gives none.
    const std::pair<const char *, std::optional<int>> numbers[] = {
        {"01 Intro.flac", 1}, {"1-Intro.flac", 1}, {"(03) Intro.mp3", 3}, {"[12] Intro.mp3", 12},
        {"  007_x.mp3", 7},   {"0001 Intro.mp3", std::nullopt}, {"01", std::nullopt}, {"Intro.mp3", std::nullopt},
        {"12a.mp3", std::nullopt}, {"", std::nullopt},
    };
    for (const auto &[name, number] : numbers)
        EXPECT_EQ(AlbumGrouper::leadingTrackNumber(QString(name)), number) << name;

    // A blank alone does not mark a track number, or "50 Cent" would lose its first word; a dot,
    // dash or underscore is needed. The text also stays whole when nothing would be left ("01.")
    // or the number has four digits.
    const std::pair<const char *, const char *> stripped[] = {
        {"01 - Name", "Name"}, {"01. Name", "Name"}, {"1_Name", "Name"}, {"50 Cent", "50 Cent"},
        {"311", "311"},        {"10,000 Maniacs", "10,000 Maniacs"}, {"01.", "01."}, {"1234. Name", "1234. Name"},
        {"01 -  Name", "Name"},
    };
    for (const auto &[text, expected] : stripped)
        EXPECT_EQ(readable(AlbumGrouper::strippingTrackNumber(text)), expected) << text;

    // Without an artist tag the key comes from a numbered file name, and "Name - Title.mp3"
    // without a number gives none. A tag has its track number removed, then is trimmed and folded.
    // The punctuation of what remains is kept, so this is not the normalised form used for albums.
    const struct {
        const char *file;
        std::optional<QString> artist;
        std::optional<std::string> key;
    } keys[] = {
        {"01. Name - Title.mp3", std::nullopt, "name"},
        {"(01) Name - Title.mp3", std::nullopt, "name"},
        {"01 - Name - Title.mp3", std::nullopt, std::nullopt},
        {"Name - Title.mp3", std::nullopt, std::nullopt},
        {"01 Title.mp3", std::nullopt, std::nullopt},
        {"x.mp3", QString(" 02 - Ólafur "), std::string("02 - olafur")}, // a leading blank keeps the number
        {"x.mp3", QString("02 - Ólafur "), std::string("olafur")},
        {"x.mp3", QString("   "), std::nullopt},
    };
    for (const auto &k : keys) {
        Track t = loaded(QString("/m/A/") + k.file, 0, {std::nullopt, k.artist});
        EXPECT_EQ(readable(AlbumGrouper::artistKey(t)), k.key) << k.file;
    }
}

TEST(AlbumGrouper, releaseTables)
{
    // Tracks 0 to 11 are the release. Tracks 12 to 14 share a second folder and are tagged, read
    // without an album, and still loading.
    std::vector<Track> tracks = release("/m/Demos");
    tracks.push_back(loaded("/m/LP/1.mp3", 12, {"LP"}));
    tracks.push_back(loaded("/m/LP/2.mp3", 13));
    tracks.push_back(loading("/m/LP/3.mp3", 14));
    const auto tables = AlbumGrouper::releaseTables(tracks, {});
    EXPECT_EQ(tables.releaseFolders, QSet<QString>{"/m/Demos"});
    // Just the LP folder is listed, as no track in Demos names an album. One tagged track beside
    // one untagged is enough for the folder to have an album.
    EXPECT_EQ(tables.albumOfFolder.size(), 1);
    EXPECT_EQ(readable(tables.albumOfFolder.value("/m/LP")), "lp");
    // With the tables the untagged track takes its folder's album, and a track of the release gets
    // the release mark. The loading track keeps its bare key although the folder's album is known,
    // because its own tags may still say otherwise.
    EXPECT_EQ(readable(AlbumGrouper::groupKey(tracks[13], &tables)), "/m/LP\nlp");
    EXPECT_EQ(readable(AlbumGrouper::groupKey(tracks[0], &tables)), "/m/Demos\n\u0001");
    EXPECT_EQ(readable(AlbumGrouper::groupKey(tracks[14], &tables)), "/m/LP\n");
    EXPECT_TRUE(AlbumGrouper::releaseTables({}, {}).albumOfFolder.isEmpty());
    // A standard folder given by the caller is never a release.
    EXPECT_TRUE(AlbumGrouper::releaseTables(tracks, {"/m/Demos"}).releaseFolders.isEmpty());
}

// The grouped views of the track list are groupings of positions into the playlist: they
// must be the groups of exactly those tracks, with release tables of those tracks alone.
// Groups whose first tracks tie keep the order of their runs in both directions; for titles,
// texts equal but for case tie, and accents still count.
TEST(AlbumGrouper, groupsWhoseFirstTracksTieKeepTheirRunOrder)
{
    // Folder and album carry the same letter, so each track is a group of its own and the headers
    // spell out the order.
    auto at = [](const char *folder, int index, std::optional<double> bpm, const char *title) {
        Track t = loaded(QString("/m/%1/1.mp3").arg(folder), index, {QString(folder)});
        t.bpm = bpm;
        t.title = QString::fromUtf8(title);
        return t;
    };
    const std::vector<Track> tracks{
        at("A", 0, 120, "ete"), at("B", 1, 120, "Été"), at("C", 2, 100, "Ete"),
        at("D", 3, std::nullopt, "ete"), at("E", 4, 100, "Eta"),
    };
    auto headers = [&](TrackSortKey key, SortDirection direction) {
        std::string out;
        for (const AlbumGroup &g : AlbumGrouper::group(tracks, key, direction))
            out += g.headerTitle().text.toStdString();
        return out;
    };
    // Descending is not ascending read backwards. By tempo, C and E tie at 100 and A and B at 120,
    // and both pairs keep their order while the pairs change places; D has no value and stays
    // last. By title, "Eta" comes before the three spellings of "ete", which tie as A, C, D, and
    // "Été" comes after them.
    const struct {
        TrackSortKey key;
        SortDirection direction;
        std::string expected;
    } cases[] = {
        {TrackSortKey::bpm, SortDirection::ascending, "CEABD"},
        {TrackSortKey::bpm, SortDirection::descending, "ABCED"},
        {TrackSortKey::title, SortDirection::ascending, "EACDB"},
        {TrackSortKey::title, SortDirection::descending, "BACDE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(headers(c.key, c.direction), c.expected) << int(c.key) << int(c.direction);
}

TEST(AlbumGrouper, groupingOverPositionsGroupsThoseTracksAlone)
{
    // Positions 0 to 11 are the release and 12 to 15 the LP with one untagged track. A loading
    // track, another album and a late return to the LP follow, so the different kinds of key and a
    // second run all take part.
    std::vector<Track> store = release("/m/Demos");
    for (int i = 0; i < 4; ++i)
        store.push_back(loaded(QString("/m/LP/%1.mp3").arg(i), 20 + i, {i < 3 ? std::optional<QString>("LP") : std::nullopt}));
    store.push_back(loading("/m/New/1.mp3", 30));
    store.push_back(loaded("/m/Other/1.mp3", 31, {QString("Other"), QString("Someone")}));
    store.push_back(loaded("/m/LP/9.mp3", 32, {QString("lp")})); // a second run of the LP
    // Since 37 leaves 4 when divided by 11, the tempos go 120, 124, 128, 121 and so on: out of
    // list order, and with ties after eleven tracks.
    for (size_t i = 0; i < store.size(); ++i)
        store[i].bpm = double((i * 37) % 11) + 120;
    // Tracks the filter hides: counted, this one would break the release (a gap in its numbers).
    store.push_back(loaded("/m/Demos/14 Name - Song 14.mp3", 40, {std::nullopt, QString("Name")}));

    // The last position is left out, so the hidden track is in the store but not in the grouping.
    TrackIndices shown = allTrackIndices(store.size() - 1);
    std::reverse(shown.begin() + 3, shown.begin() + 9); // and not quite in folder order
    // Copies of the shown tracks give the expected result, because a list holding just these
    // cannot be influenced by the hidden one.
    const std::vector<Track> shownTracks = tracksAt(store, shown);

    const std::pair<std::optional<TrackSortKey>, SortDirection> sorts[] = {
        {std::nullopt, SortDirection::ascending}, {std::nullopt, SortDirection::descending},
        {TrackSortKey::bpm, SortDirection::ascending}, {TrackSortKey::title, SortDirection::descending},
        {TrackSortKey::folderOrder, SortDirection::descending},
    };
    // Facts about every track of the list, the hidden one too, group the shown ones alike.
    const auto facts = AlbumGrouper::facts(store);
    for (const auto &[key, direction] : sorts) {
        const AlbumGrouping grouped = AlbumGrouper::grouping(store, shown, key, direction);
        const auto expected = AlbumGrouper::group(shownTracks, key, direction);
        // albumGroups turns positions back into tracks, which makes the two forms comparable. The
        // next line repeats the grouping with facts worked out beforehand, which may save work but
        // must not alter the result.
        EXPECT_EQ(grouped.albumGroups(store), expected);
        EXPECT_EQ(AlbumGrouper::grouping(store, shown, key, direction, facts.get()), grouped);
        ASSERT_EQ(grouped.groups.size(), expected.size());
        // Makes sure the release really forms, so that the equality above is not reached with
        // Demos split up on both sides.
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                                [](const AlbumGroup &g) { return g.folderRelease == QString("Demos"); }));
        // Joined together, the groups' positions must give `order` exactly: the groups are
        // stretches of it that follow one another without gap or overlap.
        TrackIndices concatenated;
        for (size_t g = 0; g < grouped.groups.size(); ++g) {
            const auto positions = grouped.tracksOf(grouped.groups[g]);
            concatenated.insert(concatenated.end(), positions.begin(), positions.end());
            EXPECT_EQ(grouped.headerTitle(grouped.groups[g], store), expected[g].headerTitle());
            EXPECT_EQ(grouped.firstTrackPath(grouped.groups[g], store), expected[g].firstTrackPath());
        }
        EXPECT_EQ(concatenated, grouped.order);
        // The row layout accepts either form and must lay out the same rows for both.
        EXPECT_EQ(AlbumRowLayout::rows(grouped, 3), AlbumRowLayout::rows(expected, 3));
    }
    for (const SortDirection direction : {SortDirection::ascending, SortDirection::descending}) {
        const AlbumGrouping grouped = AlbumGrouper::groupingByAlbum(store, shown, direction);
        EXPECT_EQ(grouped.albumGroups(store), AlbumGrouper::groupByAlbum(shownTracks, direction));
        EXPECT_EQ(AlbumGrouper::groupingByAlbum(store, shown, direction, facts.get()), grouped);
    }
    // An empty selection gives an empty result even though the store holds tracks.
    EXPECT_TRUE(AlbumGrouper::grouping(store, {}, TrackSortKey::bpm, SortDirection::ascending).order.empty());
    EXPECT_TRUE(AlbumGrouper::groupingByAlbum(store, {}, SortDirection::ascending).groups.empty());
}

// Long lists are worked through in parts on several threads; a folder and an album that run
// across the parts' borders still make one group each.
TEST(AlbumGrouper, longListsGroupAcrossThePartsTheyAreWorkedIn)
{
    // 4,999 tracks lie in A and the remaining 5,002 in B, so both groups are far too long to sit
    // at the edge of the list.
    std::vector<Track> tracks;
    for (int i = 0; i < 10'001; ++i) {
        const bool first = i < 4999;
        // The same album written three ways, which normalise alike.
        const QString album = i % 3 == 0 ? "Kid A" : i % 3 == 1 ? "KID A" : "Kid  A ";
        // The spelling changes from one track to the next, so equal keys depend on normalising and
        // cannot come from comparing the raw text with its neighbour's.
        tracks.push_back(loaded(QString("/m/%1/%2.mp3").arg(first ? "A" : "B").arg(i), i, {album}));
    }
    const AlbumGrouping grouped =
        AlbumGrouper::grouping(tracks, allTrackIndices(tracks.size()), std::nullopt, SortDirection::ascending);
    ASSERT_EQ(grouped.groups.size(), 2u);
    EXPECT_EQ(readable(grouped.groups[0].id), "/m/A\nkid a");
    EXPECT_EQ(readable(grouped.groups[1].id), "/m/B\nkid a");
    EXPECT_EQ(grouped.groups[0].count, 4999u);
    EXPECT_EQ(grouped.groups[1].count, 5002u);
    // No sort key is given and the tracks are already in folder order, so the positions come out
    // untouched.
    EXPECT_EQ(grouped.order, allTrackIndices(tracks.size()));
}

// Tens of thousands of groups are ordered in parts on several threads and then merged: the
// groups still follow their first tracks' values, blanks last and ties in run order, whatever
// the texts (accents, case, long shared beginnings, digits).
TEST(AlbumGrouper, manyGroupsFollowTheirFirstTracksAsInAShortList)
{
    // The seed is fixed, so the generator yields the same numbers in each run and a failure can be
    // repeated.
    std::mt19937 random(5);
    const QStringList titles{"résumé", "resume", "Résumé", "RESUME", "Track 2", "track 10", "Track 02", "a", "",
                             "A long common beginning that runs past several key words and on", "\u6771\u4eac"};
    std::vector<Track> tracks;
    // The folders differ, so the common album "X" still makes 9,000 groups, of one or two tracks.
    for (int album = 0; album < 9000; ++album) {
        for (int n = 0, count = 1 + int(random() % 2); n < count; ++n) {
            Track t = loaded(QString("/m/%1/%2.mp3").arg(album).arg(n), int(tracks.size()), {QString("X")});
            // About one track in five keeps no title. The empty entry in the list is no blank, as
            // a digit is added to it.
            if (random() % 5)
                t.title = titles[int(random() % titles.size())] + QString::number(random() % 3);
            tracks.push_back(t);
        }
    }
    const TrackIndices all = allTrackIndices(tracks.size());
    // Remembers the place of each group before sorting, which decides between equal titles. The
    // map's size is read before the new entry goes in, so the places count from 0.
    std::unordered_map<QString, size_t> runOf;
    for (const AlbumGrouping::Group &g : AlbumGrouper::grouping(tracks, all, std::nullopt, SortDirection::ascending).groups)
        runOf.emplace(g.id, runOf.size());
    for (const SortDirection d : {SortDirection::ascending, SortDirection::descending}) {
        const AlbumGrouping grouped = AlbumGrouper::grouping(tracks, all, TrackSortKey::title, d);
        // Sorting must neither lose groups nor split them; it also means that each id looked up
        // below belongs to a known run if the ids match.
        ASSERT_EQ(grouped.groups.size(), runOf.size());
        for (size_t g = 1; g < grouped.groups.size(); ++g) {
            const auto &before = grouped.groups[g - 1];
            const auto &after = grouped.groups[g];
            // `first` is an offset into `order`, and `order` holds the position in `tracks`, hence
            // the two lookups.
            const auto a = TrackSorter::sortValue(tracks[grouped.order[before.first]], TrackSortKey::title);
            const auto b = TrackSorter::sortValue(tracks[grouped.order[after.first]], TrackSortKey::title);
            // The sign is turned for descending, so a negative value means the right order in both
            // directions. If either title is missing the result is 0, and the next step settles
            // the case.
            const int c = a && b ? TrackSorter::compareValues(*a, *b) * (d == SortDirection::ascending ? 1 : -1) : 0;
            // A title before a blank is right and a blank before a title is wrong, whatever the
            // direction. Two different titles follow the comparison, and a tie, two blanks
            // included, follows the order of the runs. Checking neighbours is enough, since the
            // order carries over from pair to pair.
            const bool inOrder = a && !b ? true
                : !a && b                ? false
                : c != 0                 ? c < 0
                                         : runOf.at(before.id) < runOf.at(after.id);
            ASSERT_TRUE(inOrder) << g << " " << readable(before.id) << " before " << readable(after.id);
        }
    }
}
