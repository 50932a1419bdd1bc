/*
 * Checks when the chosen tracks of a folder may be transferred as that whole folder and when they
 * must go one by one. AlbumFolder::split sorts tracks into one part per folder and marks it
 * `folder` or `tracks`, while wholeFolder answers the same question for a plain list of addresses.
 * The answer depends on what else lies in the folder, on the destination and on reserved places,
 * so most tests build real files in a TempFolder first. The permission tests have to restore
 * access before they assert.
 */
#include "core/tracks/AlbumFolder.h"

#include "core/tracks/FolderScanner.h"
#include "platform/FileStatus.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/Readable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace moravel;
using test::TempFolder;
using test::readable;
using Kind = AlbumFolder::Part::Kind;

namespace {

// The tracks of these files, made on disk (with whatever else `extras` names beside them).
std::vector<Track> tracksOf(TempFolder &root, const QStringList &files, const QStringList &extras = {})
{
    for (const QString &f : extras)
        root.write(f);
    std::vector<Track> tracks;
    // The index follows the order of `files`, so tracks[n] in a test is the n-th name it passed
    // in.
    int index = 0;
    for (const QString &f : files)
        tracks.emplace_back(QUrl::fromLocalFile(root.write(f)), index++);
    return tracks;
}

// wholeFolder works from addresses alone, so tracks are reduced to these, in the same order.
std::vector<QUrl> urlsOf(const std::vector<Track> &tracks)
{
    std::vector<QUrl> urls;
    for (const Track &t : tracks)
        urls.push_back(t.url);
    return urls;
}

// "folder Album" or "tracks Album" per part: what the transfer would do.
std::vector<std::string> describe(const std::vector<AlbumFolder::Part> &parts, const TempFolder &root)
{
    std::vector<std::string> out;
    for (const auto &p : parts) {
        // Cuts off the temporary root and its slash: with a root of "/t/x", "/t/x/Album" becomes
        // "Album". The number in brackets added below is the part's track count.
        const QString where = p.url.toLocalFile().mid(root.path().size() + 1);
        out.push_back((p.kind == Kind::folder ? "folder " : "tracks ") + where.toStdString() + " ("
                      + std::to_string(p.tracks.size()) + ")");
    }
    return out;
}

} // namespace

TEST(AlbumFolder, companionFilesTravelWithTheAlbum)
{
    // A file that is neither chosen nor a known companion keeps the folder from travelling whole,
    // because moving the folder would take it along unasked. Unknown and missing extensions count
    // against the folder too. Hidden entries do not, not even an audio file inside a hidden
    // folder.
    const struct {
        const char *what;
        QStringList extras;
        const char *expected;
    } cases[] = {
        {"nothing else", {}, "folder Album (2)"},
        {"cover, booklet, cue sheet, rip log, hidden files",
         {"Album/cover.jpg", "Album/Booklet.PDF", "Album/album.cue", "Album/rip.log", "Album/.DS_Store", "Album/.hidden/x.mp3"},
         "folder Album (2)"},
        {"a subfolder of pictures", {"Album/Scans/front.png", "Album/Scans/back.TIFF"}, "folder Album (2)"},
        {"a second disc not chosen", {"Album/CD2/01 x.flac"}, "tracks Album (2)"},
        {"another audio file in capitals", {"Album/03 Bonus.MP3"}, "tracks Album (2)"},
        {"a database file", {"Album/cover.jpg", "Album/library.db"}, "tracks Album (2)"},
        {"a file without extension", {"Album/README"}, "tracks Album (2)"},
        {"a video", {"Album/clip.mkv"}, "tracks Album (2)"},
        {"an empty subfolder", {}, "folder Album (2)"},
    };
    // Extensions in capitals, such as PDF, TIFF and MP3, must be recognised whatever the locale's
    // case rules are.
    for (const char *locale : test::testLocales) {
        test::LocaleScope scope(locale);
        for (const auto &c : cases) {
            // A fresh root per row keeps one row's extra files from deciding the next.
            TempFolder root;
            const auto tracks = tracksOf(root, {"Album/01 One.flac", "Album/02 Two.flac"}, c.extras);
            // The extras are files, so a folder without content has to be made separately. The row
            // is found by its text: rename it there and here together, or the case turns into a
            // second "nothing else".
            if (QString(c.what) == "an empty subfolder")
                root.makeFolder("Album/Empty");
            const auto parts = AlbumFolder::split(tracks, std::nullopt, AlbumFolder::standardFolders());
            EXPECT_EQ(describe(parts, root), std::vector<std::string>{c.expected}) << c.what << " in " << locale;
            ASSERT_EQ(parts.size(), 1u);
            EXPECT_EQ(parts[0].url, QUrl::fromLocalFile(root.path("Album")));
            // The part carries its tracks for both kinds, so a whole folder still tells which
            // tracks move with it.
            EXPECT_EQ(parts[0].tracks, tracks);
        }
    }
}

TEST(AlbumFolder, linksAreNeitherFollowedNorCounted)
{
    TempFolder root;
    root.write("Elsewhere/stray.mp3");
    root.write("Elsewhere/notes.db");
    const auto tracks = tracksOf(root, {"Album/01.mp3"});
    // If the link were followed, stray.mp3 and notes.db would each rule the folder out. The second
    // link would do the same if it counted as an audio file that was not chosen.
    root.link(root.path("Elsewhere"), "Album/linked folder");
    root.link(root.path("Elsewhere/stray.mp3"), "Album/linked.mp3");
    EXPECT_EQ(AlbumFolder::wholeFolder(urlsOf(tracks), {}), QUrl::fromLocalFile(root.path("Album")));
}

TEST(AlbumFolder, tracksOfSeveralFoldersSplitInOrderOfFirstOccurrence)
{
    TempFolder root;
    // The folders alternate, so the parts have to be gathered across the list: B comes first
    // because its track does, and each part keeps its tracks in list order. The video beside the
    // tracks of A turns that part alone into loose tracks.
    auto tracks = tracksOf(root, {"B/1.mp3", "A/1.mp3", "B/2.mp3", "A/2.mp3"}, {"A/video.mp4"});
    const auto parts = AlbumFolder::split(tracks, std::nullopt, AlbumFolder::standardFolders());
    EXPECT_EQ(describe(parts, root), (std::vector<std::string>{"folder B (2)", "tracks A (2)"}));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].tracks, (std::vector<Track>{tracks[0], tracks[2]}));
    EXPECT_EQ(parts[1], AlbumFolder::Part::loose(QUrl::fromLocalFile(root.path("A")), {tracks[1], tracks[3]}));

    EXPECT_TRUE(AlbumFolder::split({}, std::nullopt, {}).empty());
    // Without tracks there is no folder to name, so the answer is empty even when a destination is
    // given.
    EXPECT_EQ(AlbumFolder::wholeFolder({}, {}), std::nullopt);
    EXPECT_EQ(AlbumFolder::folderToTransfer({}, root.url(), {}), std::nullopt);
    // Files of two folders never make one whole folder.
    EXPECT_EQ(AlbumFolder::wholeFolder(urlsOf(tracks), {}), std::nullopt);
}

TEST(AlbumFolder, destinationsThatRuleTheFolderOut)
{
    TempFolder root;
    const auto tracks = tracksOf(root, {"Music/Album/01.mp3", "Music/Album/02.mp3"});
    root.makeFolder("Album/Inside");
    root.makeFolder("Sorted");
    root.link(root.path("Music"), "Link to Music");
    const auto standards = AlbumFolder::standardFolders();
    // The tracks stay the same and just the destination varies. A folder cannot move into itself,
    // and moving it to where it already lies would achieve nothing. Paths are compared after
    // resolving "..", a trailing slash and links, and by whole path components: "Album Two" starts
    // with the text "Album" but does not lie inside it. That sibling is not created here, so a
    // destination need not exist to be accepted.
    const struct {
        QString destination;
        Kind expected;
    } cases[] = {
        {root.path("Sorted"), Kind::folder},
        {root.path("Music/Album"), Kind::tracks},           // the folder itself
        {root.path("Music/Album/Inside"), Kind::tracks},    // inside it
        {root.path("Music"), Kind::tracks},                 // it already lies there
        {root.path("Sorted/../Music/"), Kind::tracks},
        {root.path("Link to Music"), Kind::tracks},         // the same, through a link
        {root.path("Music/Album Two"), Kind::folder},       // a sibling whose name begins alike
    };
    for (const auto &c : cases) {
        const auto parts = AlbumFolder::split(tracks, QUrl::fromLocalFile(c.destination), standards);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].kind, c.expected) << c.destination.toStdString();
        // The address names the folder even when its tracks travel singly.
        EXPECT_EQ(parts[0].url, QUrl::fromLocalFile(root.path("Music/Album")));
    }
}

TEST(AlbumFolder, reservedFoldersAreNeverAlbums)
{
    const QString home = QDir::homePath();
    const auto standards = AlbumFolder::standardFolders();
    // The list is the home folder followed by eight folders, and its order is part of what is
    // checked.
    ASSERT_EQ(standards.size(), 9u);
    EXPECT_EQ(standards[0], QUrl::fromLocalFile(home));
    EXPECT_EQ(standards[4], QUrl::fromLocalFile(home + "/Music"));
    EXPECT_EQ(standards[8], QUrl::fromLocalFile(home + "/Public"));

    // The tests' home is a fresh folder: whole "albums" lying in it or in its Music folder.
    for (const QString &folder : {home, home + "/Music", home + "/Downloads"}) {
        QDir().mkpath(folder);
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement. It is the one audio file there, so nothing but the reservation should
        // stop the folder from counting as an album.
        QFile(folder + "/only.mp3").open(QIODevice::WriteOnly);
        const std::vector<Track> tracks{Track(QUrl::fromLocalFile(folder + "/only.mp3"), 0)};
        const auto parts = AlbumFolder::split(tracks, std::nullopt, standards);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].kind, Kind::tracks) << folder.toStdString();
        // Not reserved when the caller passes no standard folders.
        if (folder != home) {
            EXPECT_EQ(AlbumFolder::wholeFolder({tracks[0].url}, {}), QUrl::fromLocalFile(folder));
        }
    }

    TempFolder root;
    root.makeFolder("Albums/A");
    // The link has an ordinary name and place but leads to the Music folder made above, so a check
    // of the path's text alone would miss it.
    root.link(home + "/Music", "Albums/My music");
    EXPECT_TRUE(AlbumFolder::isReservedFolder(QUrl::fromLocalFile(root.path("Albums/My music")), standards));
    EXPECT_FALSE(AlbumFolder::isReservedFolder(QUrl::fromLocalFile(root.path("Albums/A")), standards));
    // These hold with an empty list: the root and the folders directly beneath it are reserved by
    // their position, whether they exist or not. One level further down, "/no such/folder" is free
    // again.
    EXPECT_TRUE(AlbumFolder::isReservedFolder(QUrl::fromLocalFile("/"), {}));
    EXPECT_TRUE(AlbumFolder::isReservedFolder(QUrl::fromLocalFile("/tmp"), {}));
    EXPECT_TRUE(AlbumFolder::isReservedFolder(QUrl::fromLocalFile("/no such folder"), {}));
    EXPECT_FALSE(AlbumFolder::isReservedFolder(QUrl::fromLocalFile("/no such/folder"), {}));

    // A mount point is the root of its volume. Which mounts exist depends on the machine,
    // so look for one among the usual ones.
    for (const char *mount : {"/dev/shm", "/dev/pts", "/proc/sys", "/sys/fs"}) {
        const auto status = FileStatus::of(QString(mount));
        // Drops the last component, so "/dev/shm" gives "/dev". A folder whose device differs from
        // its parent's is the root of a mounted volume; candidates that are absent or share the
        // parent's device are passed over.
        const auto parent = FileStatus::of(QString(mount).section('/', 0, -2));
        if (status && parent && status->isDirectory() && status->device != parent->device) {
            EXPECT_TRUE(AlbumFolder::isReservedFolder(QUrl::fromLocalFile(mount), {})) << mount;
        }
    }
}

TEST(AlbumFolder, unreadableSubfoldersArePassedOver)
{
    TempFolder root;
    // 03.mp3 was not chosen and would keep the album from being whole if it could be seen. With
    // the subfolder locked it cannot be listed, and the album still counts as whole.
    const auto tracks = tracksOf(root, {"Album/01.mp3", "Album/02.mp3"}, {"Album/Locked/03.mp3"});
    test::shareWithOthers(root.path());
    QFile::setPermissions(root.path("Album/Locked"), QFileDevice::Permissions());
    // Permission bits do not bind a superuser, so the question is asked through this helper.
    // "none" is a real answer from the lambda, as opposed to an empty `answer`, which fails the
    // test.
    const auto answer = test::whereFilePermissionsHold([&] {
        const auto whole = AlbumFolder::wholeFolder(urlsOf(tracks), {});
        return whole ? whole->toLocalFile().toUtf8() : QByteArray("none");
    });
    // Access comes back before the assertions, since a failing ASSERT_TRUE leaves the test at once
    // and would skip this.
    QFile::setPermissions(root.path("Album/Locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(answer);
    EXPECT_EQ(QString::fromUtf8(*answer), root.path("Album"));

    // A folder that cannot be listed at all is never whole.
    TempFolder other;
    const auto hidden = tracksOf(other, {"Album/01.mp3"});
    test::shareWithOthers(other.path());
    // Execute permission without read lets a known path inside be opened but the folder not be
    // listed, so nobody can tell what else would travel along.
    QFile::setPermissions(other.path("Album"), QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const auto closed = test::whereFilePermissionsHold([&] {
        return AlbumFolder::wholeFolder(urlsOf(hidden), {}) ? QByteArray("whole") : QByteArray("none");
    });
    QFile::setPermissions(other.path("Album"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, "none");
}

TEST(AlbumFolder, rebase)
{
    const QUrl oldFolder = QUrl::fromLocalFile("/music/Album");
    const QUrl newFolder = QUrl::fromLocalFile("/sorted/Album (2)");
    // The part of the path below the old folder is kept and put under the new one, so CD2/01.mp3
    // survives as it is. The folder's own address and that of a sibling with a similar name come
    // back unchanged, because neither lies beneath it.
    const std::pair<const char *, const char *> cases[] = {
        {"/music/Album/01.mp3", "/sorted/Album (2)/01.mp3"},
        {"/music/Album/CD2/01.mp3", "/sorted/Album (2)/CD2/01.mp3"},
        {"/music/Album Two/01.mp3", "/music/Album Two/01.mp3"},
        {"/music/Album", "/music/Album"},
        {"/music/./Album/x.mp3", "/sorted/Album (2)/x.mp3"},
        {"/elsewhere/01.mp3", "/elsewhere/01.mp3"},
    };
    for (const auto &[from, to] : cases)
        EXPECT_EQ(readable(AlbumFolder::rebase(QUrl::fromLocalFile(from), oldFolder, newFolder).toLocalFile()), to) << from;
    // Slashes at the end of either folder must neither prevent the match nor double up in the
    // result.
    EXPECT_EQ(AlbumFolder::rebase(QUrl::fromLocalFile("/music/Album/a.mp3"), QUrl::fromLocalFile("/music/Album/"),
                                  QUrl::fromLocalFile("/x/")),
              QUrl::fromLocalFile("/x/a.mp3"));
}

TEST(AlbumFolder, companionExtensions)
{
    const auto &set = AlbumFolder::companionExtensions();
    // The exact size makes a change to the set show up here, and the set decides which files may
    // travel unasked.
    EXPECT_EQ(set.size(), 28);
    for (const char *e : {"jpg", "heic", "webloc", "m3u8", "accurip", "ffp", "sha256"})
        EXPECT_TRUE(set.contains(e)) << e;
    // Entries are lower case and looked up exactly, so an extension has to be lowered first. Audio
    // is absent on purpose of the rule above: a track that was not chosen must not pass as a
    // companion.
    EXPECT_FALSE(set.contains("JPG"));
    EXPECT_FALSE(set.contains("mp3"));
}
