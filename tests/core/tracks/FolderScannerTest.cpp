/*
 * Runs the folder scan against real files in a temporary folder and compares the resulting track
 * list with the expected relative paths. The cases cover sorting, hidden files, links, names that
 * are not UTF-8, unreadable folders, progress reports and cancellation. Most of them build a small
 * tree, scan it and pass the tracks through relativePaths, which also checks that folderIndex
 * counts up from 0 in list order. Scanning a list of items is more forgiving than listing one
 * folder without its subfolders: a missing item is skipped by the first and is an error for the
 * second.
 */
#include "core/base/Cancellation.h"
#include "core/tracks/AudioFormats.h"
#include "core/tracks/FolderScanner.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::shareWithOthers;
using moravel::test::whereFilePermissionsHold;

namespace {
// Paths relative to the folder, in track order, checking the numbering on the way.
QStringList relativePaths(const std::vector<Track> &tracks, const TempFolder &root)
{
    QStringList paths;
    for (size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(tracks[i].folderIndex, int(i));
        // The extra 1 drops the slash after the root, so "/tmp/x/f/a.mp3" under "/tmp/x" becomes
        // "f/a.mp3".
        paths << tracks[i].url.toLocalFile().mid(root.path().size() + 1);
    }
    return paths;
}
} // namespace

TEST(AudioFormats, decidesByTheExtensionAlone)
{
    // What follows the last dot decides, in upper or lower case, so "a.mp3.part" is no audio file.
    // A name that is nothing but an extension, ".mp3", does not count either, nor does "mp3"
    // without a dot.
    struct Case {
        const char *name;
        bool audio;
    } cases[] = {
        {"a.mp3", true}, {"a.MP3", true}, {"a.Flac", true}, {"a.m4a", true}, {"a.aifc", true}, {"a.caf", true},
        {"a.wave", true}, {"a.txt", false}, {"cover.jpg", false}, {"mp3", false}, {".mp3", false}, {"a.mp3.part", false},
        {"a.", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AudioFormats::isAudioFile(QUrl::fromLocalFile(QString("/x/") + c.name)), c.audio) << c.name;
    EXPECT_EQ(AudioFormats::baseExtensions().size(), 11);
    // Debian's decoders read Ogg Vorbis and Opus; the set follows the answer either way.
    EXPECT_EQ(AudioFormats::extensions().contains("ogg"), AudioFormats::readsOgg());
    EXPECT_EQ(AudioFormats::extensions().contains("opus"), AudioFormats::readsOgg());
    EXPECT_TRUE(AudioFormats::readsOgg());
}

TEST(FolderScanner, scansATreeInFolderOrder)
{
    TempFolder root;
    root.write("Album/Track 10.mp3");
    root.write("Album/Track 2.mp3");
    root.write("Album/track 1.FLAC");
    root.write("Album/cover.jpg");
    root.write("Album/notes.txt");
    // These entries must all stay out of the result: a name without a dot, a hidden file, and an
    // audio file that is not hidden itself but lies in a hidden folder.
    root.write("Album/mp3");
    root.write("Album/.hidden.mp3");
    root.write("Album/.hidden folder/inside.mp3");
    root.write("Album/CD 2/a.wav");
    root.write("Album/b.ogg");
    // A folder with an audio extension is still a folder and must not turn up as a track.
    root.makeFolder("Album/folder.mp3");
    root.makeFolder("Empty");

    // Case is ignored and digits compare as numbers, so "track 1" precedes "Track 2" and "Track
    // 10". Subfolders sort among the files by name, which puts "CD 2" between "b.ogg" and "track
    // 1.FLAC". The empty folder adds nothing.
    const auto deep = FolderScanner::scan({root.url("Album"), root.url("Empty")}, true);
    EXPECT_EQ(relativePaths(deep, root),
              QStringList({"Album/b.ogg", "Album/CD 2/a.wav", "Album/track 1.FLAC", "Album/Track 2.mp3", "Album/Track 10.mp3"}));
    ASSERT_FALSE(deep.empty());
    EXPECT_EQ(deep[0].size, 1);
    EXPECT_TRUE(deep[0].dateAdded);
    // The scan fills in size and date from the file system but reads no tags, so the title is
    // still unset.
    EXPECT_FALSE(deep[0].tagsLoaded);
    EXPECT_FALSE(deep[0].title);

    const auto shallow = FolderScanner::scan({root.url("Album")}, false);
    EXPECT_EQ(relativePaths(shallow, root),
              QStringList({"Album/b.ogg", "Album/track 1.FLAC", "Album/Track 2.mp3", "Album/Track 10.mp3"}));

    EXPECT_TRUE(FolderScanner::scan({root.url("Empty")}, true).empty());
    EXPECT_TRUE(FolderScanner::scan({root.url("Empty")}, false).empty());
}

// Names from an old archive that are not UTF-8 are listed like any other, under their own
// bytes, so that whatever comes after the scan opens them; a folder dropped from a file manager
// names them by those bytes too.
TEST(FolderScanner, namesThatAreNotUtf8AreListedUnderTheirOwnBytes)
{
    TempFolder root;
    // The byte E9 is é in Latin-1 but is not valid UTF-8 when a space follows it.
    // LocalPath::decode has to keep it in the QString in a form that encode can turn back into the
    // same byte.
    const QString album = LocalPath::decode("Caf\xe9 del Mar");
    const QString track = LocalPath::decode("Beyonc\xe9 - Halo.mp3");
    const QString other = LocalPath::decode("02 \xff\xfe.flac");
    root.write(album + '/' + track, "halo");
    root.write(album + '/' + other, "two");
    root.write("Album/" + track, "elsewhere");
    root.write(LocalPath::decode("\xe9.txt"), "no track");

    const auto deep = FolderScanner::scan({root.url()}, true);
    EXPECT_EQ(relativePaths(deep, root), QStringList({"Album/" + track, album + '/' + other, album + '/' + track}));
    for (const Track &t : deep) {
        const QByteArray bytes = LocalPath::encode(t.url.toLocalFile());
        // access gets the raw bytes, so it succeeds only if the name survived the way through
        // QString and QUrl unchanged.
        EXPECT_EQ(::access(bytes.constData(), R_OK), 0) << bytes.toStdString();
        EXPECT_TRUE(t.size && *t.size > 0);
    }
    // The URL is put together in encoded form because %E9 stands for the single byte on disk.
    // Building it from a QString would encode é as the two UTF-8 bytes C3 A9 and name another
    // folder.
    const QUrl dropped = QUrl::fromEncoded(QUrl::fromLocalFile(root.path()).toEncoded() + "/Caf%E9%20del%20Mar");
    EXPECT_EQ(relativePaths(FolderScanner::scan({dropped}, false), root), QStringList({album + '/' + other, album + '/' + track}));
    EXPECT_EQ(FolderScanner::folderTracks(dropped, false).size(), 2u);
}

TEST(FolderScanner, takesEachFileOnceAndHiddenFilesOnlyWhenGiven)
{
    TempFolder root;
    root.write("real/a.mp3");
    root.write("real/b.mp3");
    root.write("real/.secret.mp3");
    root.link(root.path("real"), "alias");

    // Six items lead to three files. The link "alias" and the path with ".." resolve to the same
    // real files, so they add no duplicates. The hidden file is listed because it is named itself;
    // scanning its folder would pass over it.
    const auto tracks = FolderScanner::scan(
        {root.url("real"), root.url("real/b.mp3"), root.url("alias/a.mp3"), root.url("alias"), root.url("real/.secret.mp3"),
         root.url("real/../real/a.mp3")},
        true);
    EXPECT_EQ(relativePaths(tracks, root), QStringList({"real/.secret.mp3", "real/a.mp3", "real/b.mp3"}));
}

TEST(FolderScanner, givenFolderAndOneOfItsFiles)
{
    TempFolder root;
    root.write("f/a.mp3");
    root.write("f/b.mp3");
    const auto tracks = FolderScanner::scan({root.url("f"), root.url("f/b.mp3")}, true);
    EXPECT_EQ(relativePaths(tracks, root), QStringList({"f/a.mp3", "f/b.mp3"}));
}

TEST(FolderScanner, linkedFilesCountUnderTheirRealPath)
{
    TempFolder root;
    root.write("store/song.mp3");
    // The link in box and the file in store are one song. It appears once under its real path, and
    // therefore sorts after "box/own.mp3".
    root.link(root.path("store/song.mp3"), "box/link.mp3");
    root.write("box/own.mp3");
    const auto tracks = FolderScanner::scan({root.url("box"), root.url("store")}, true);
    EXPECT_EQ(relativePaths(tracks, root), QStringList({"box/own.mp3", "store/song.mp3"}));
}

TEST(FolderScanner, badItemsAreSkippedNotFatal)
{
    TempFolder root;
    root.write("f/good.mp3");
    root.link(root.path("nowhere.mp3"), "f/broken.mp3");
    // These two links point at each other, so neither can be resolved to a file.
    root.link("loop2.mp3", "f/loop1.mp3");
    root.link("loop1.mp3", "f/loop2.mp3");
    root.link(".", "f/self");            // a folder loop
    root.link(root.path("f"), "f/sub/up"); // another, one level down
    // A real file beside the folder loop shows that "sub" is still read although its link "up"
    // leads back to the top.
    root.write("f/sub/deep.mp3");
    // Names that are not UTF-8 are no bad items: they are taken under their own bytes.
    const QByteArray badName = QFile::encodeName(root.path("f")) + "/bad\xff\xfe.mp3";
    {
        FILE *f = fopen(badName.constData(), "w");
        ASSERT_TRUE(f);
        fclose(f);
    }
    const QByteArray badFolder = QFile::encodeName(root.path("f")) + "/dir\xff";
    ASSERT_EQ(mkdir(badFolder.constData(), 0755), 0);
    {
        FILE *f = fopen((badFolder + "/x.mp3").constData(), "w");
        ASSERT_TRUE(f);
        fclose(f);
    }

    // The broken links are met twice, once inside "f" and once as items of their own, and are
    // skipped both ways, as is the missing folder.
    const auto tracks = FolderScanner::scan({root.url("f"), root.url("f/broken.mp3"), root.url("f/loop1.mp3"), root.url("missing")}, true);
    EXPECT_EQ(relativePaths(tracks, root), QStringList({LocalPath::decode("f/bad\xff\xfe.mp3"), LocalPath::decode("f/dir\xff/x.mp3"),
                                                        "f/good.mp3", "f/sub/deep.mp3"}));
}

TEST(FolderScanner, unreadableFolders)
{
    TempFolder root;
    root.write("f/a.mp3");
    root.write("f/locked/b.mp3");
    // Without subfolders a folder that cannot be listed is an error …
    EXPECT_THROW(FolderScanner::folderTracks(root.url("missing"), false), SystemError);
    // … with them it simply has no tracks.
    EXPECT_TRUE(FolderScanner::folderTracks(root.url("missing"), true).empty());

    shareWithOthers(root.path());
    // Without the read bit the folder cannot be listed, which is what makes the scan fail with
    // EACCES.
    QFile::setPermissions(root.path("f/locked"), QFileDevice::WriteOwner | QFileDevice::WriteOther);
    // The checks need a user whom permission bits hold back, which root is not. The lambda gathers
    // its findings in one string, and they are compared after it returns.
    const auto result = whereFilePermissionsHold([&root] {
        // Here the locked folder is met on the way down from "f", so it is passed over and
        // "f/a.mp3" is still found.
        QByteArray out = relativePaths(FolderScanner::scan({root.url("f")}, true), root).join('|').toUtf8();
        // A folder handed over that cannot be read is an error, with subfolders or without.
        for (const bool subfolders : {false, true}) {
            try {
                FolderScanner::scan({root.url("f/locked")}, subfolders);
                out += " no error";
            } catch (const SystemError &e) {
                out += " error " + QByteArray::number(e.code());
            }
        }
        return out;
    });
    // The permissions come back before the assertion below, which could otherwise leave the test
    // with a folder that cannot be listed or emptied.
    QFile::setPermissions(root.path("f/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "f/a.mp3 error " + QByteArray::number(EACCES) + " error " + QByteArray::number(EACCES));
}

TEST(FolderScanner, makeTracksSortsStablyAndReadsFacts)
{
    TempFolder root;
    root.write("Disc 10.mp3", QByteArray(10, 'x'));
    root.write("disc 9.mp3", QByteArray(9, 'x'));
    // The names are given out of order. A plain comparison would put "Disc 10" first, both for its
    // capital and for the digit 1 before 9. The differing sizes show that the facts stay with
    // their own track.
    const auto tracks = FolderScanner::makeTracks({root.url("Disc 10.mp3"), root.url("disc 9.mp3"), root.url("gone.mp3")});
    EXPECT_EQ(relativePaths(tracks, root), QStringList({"disc 9.mp3", "Disc 10.mp3", "gone.mp3"}));
    EXPECT_EQ(tracks[0].size, 9);
    EXPECT_EQ(tracks[1].size, 10);
    // A file that does not exist keeps its place in the list, without size or date.
    EXPECT_FALSE(tracks[2].size);
    EXPECT_FALSE(tracks[2].dateAdded);

    const auto facts = FolderScanner::fileFacts(root.url("disc 9.mp3"));
    EXPECT_EQ(facts.size, 9);
    ASSERT_TRUE(facts.dateAdded);
    // The date may lie up to a minute on either side of now, which leaves room for a slow run.
    EXPECT_LE(qAbs(facts.dateAdded->secsTo(QDateTime::currentDateTimeUtc())), 60);
}

TEST(FolderScanner, reportsEachFolderReadAndStopsWhenAsked)
{
    TempFolder root;
    root.write("Box/a.mp3");
    root.write("Box/b.flac");
    root.write("Box/notes.txt");
    root.write("Box/CD 2/c.mp3");
    root.write("Box/CD 2/Bonus/d.mp3");
    root.makeFolder("Box/Empty");

    std::vector<FolderScanner::ScanProgress> reports;
    const auto tracks = FolderScanner::scan({root.url("Box")}, true, [&](FolderScanner::ScanProgress p) { reports.push_back(p); });
    EXPECT_EQ(tracks.size(), 4u);
    // The four folders are "Box", "CD 2", "Bonus" and "Empty", so a folder without tracks is
    // reported too.
    ASSERT_EQ(reports.size(), 4u) << "one report per folder read";
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].foldersRead, int(i + 1));
        if (i > 0) {
            EXPECT_GE(reports[i].filesFound, reports[i - 1].filesFound);
        }
    }
    // filesFound is a running total of audio files: "a.mp3" and "b.flac" count, "notes.txt" does
    // not.
    EXPECT_EQ(reports.front().filesFound, 2) << "the top folder's own files";
    EXPECT_EQ(reports.back().filesFound, 4);

    // Stopped after the first folder: nothing comes back, and no other folder is read.
    std::stop_source stop;
    int read = 0;
    EXPECT_THROW(FolderScanner::scan({root.url("Box")}, true,
                                     [&](FolderScanner::ScanProgress) {
                                         ++read;
                                         // The stop is requested from inside the progress
                                         // callback, so the scan must look at the token between
                                         // one folder and the next. Otherwise read would go past
                                         // 1.
                                         stop.request_stop();
                                     },
                                     stop.get_token()),
                 Cancelled);
    EXPECT_EQ(read, 1);
    // The token is already stopped here, and even a listing of one folder without subfolders has
    // to throw rather than return tracks.
    EXPECT_THROW(FolderScanner::folderTracks(root.url("Box"), false, {}, stop.get_token()), Cancelled);
}
