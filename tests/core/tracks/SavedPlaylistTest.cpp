/*
 * Checks how a playlist gets to disk and back. A list of tracks and the playing URL is captured as
 * paths in folder order, written as JSON, loaded again and turned back into numbered tracks, and
 * the result is compared at each step. Most tests use their own temporary folder with real files,
 * links or a FIFO, while those that only compare or store paths use made-up ones such as /m/a.mp3.
 * Loading answers an unusable file with nullopt, whereas a save that cannot write throws.
 */
#include "core/base/FileStore.h"
#include "core/tracks/SavedPlaylist.h"
#include "platform/SystemError.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::contents;

namespace {

// The index is given apart from the position in the list, so a test can build a playlist whose
// vector order differs from its folder order.
Track trackAt(const QString &path, int folderIndex)
{
    return Track(QUrl::fromLocalFile(path), folderIndex);
}

std::vector<QString> pathsOf(const std::vector<Track> &tracks)
{
    std::vector<QString> paths;
    for (const Track &t : tracks)
        paths.push_back(t.url.toLocalFile());
    return paths;
}

} // namespace

TEST(SavedPlaylist, savesInFolderOrderAndRestoresNumberedWithoutGaps)
{
    TempFolder dir;
    const QString a = dir.write("Set/a.mp3", "aaaa");
    const QString b = dir.write("Set/b.flac", "bb");
    const QString c = dir.write("Set/c.wav", "c");
    // The vector holds c, a, b with indexes 5, 0, 2. Capturing goes by index, so the paths come
    // out as a, b, c, and the gaps in the numbers are not stored.
    const std::vector<Track> playlist{trackAt(c, 5), trackAt(a, 0), trackAt(b, 2)};

    const SavedPlaylist saved = SavedPlaylist::capture(playlist, QUrl::fromLocalFile(b));
    EXPECT_EQ(saved.paths, (std::vector<QString>{a, b, c}));
    EXPECT_EQ(saved.playingPath, b);

    const QUrl file = QUrl::fromLocalFile(dir.path("Moravel/playlist.json"));
    saved.save(file);
    // Compares the exact bytes: compact JSON, paths before playingPath, no newline at the end. The
    // paths are pasted in unescaped, so this holds only while the temporary folder's name needs no
    // JSON escaping.
    EXPECT_EQ(contents(file.toLocalFile()),
              "{\"paths\":[\"" + a.toUtf8() + "\",\"" + b.toUtf8() + "\",\"" + c.toUtf8() + "\"],\"playingPath\":\""
                  + b.toUtf8() + "\"}");

    const auto loaded = SavedPlaylist::load(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, saved);
    // Only paths were stored, so the rest is made afresh: indexes become 0, 1, 2 instead of 0, 2,
    // 5, sizes come from the files on disk (4 bytes for "aaaa"), and titles stay empty.
    const std::vector<Track> tracks = loaded->tracks();
    ASSERT_EQ(tracks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tracks[size_t(i)].url, QUrl::fromLocalFile(saved.paths[size_t(i)]));
        EXPECT_EQ(tracks[size_t(i)].folderIndex, i);
        EXPECT_TRUE(tracks[size_t(i)].dateAdded);
        EXPECT_FALSE(tracks[size_t(i)].title);
    }
    EXPECT_EQ(tracks[0].size, 4);
    EXPECT_EQ(tracks[1].size, 2);
}

// What the saver compares with its last write: only the files, their folder order and the
// playing file count, whether the URLs are copies of one another or made again.
TEST(SavedPlaylist, aCaptureDiffersOnlyInFilesOrderOrPlayingFile)
{
    const std::vector<Track> playlist{trackAt("/m/b.mp3", 1), trackAt("/m/a.mp3", 0), trackAt("/m/c.mp3", 2)};
    const QUrl playing = playlist[0].url;
    const PlaylistCapture before = PlaylistCapture::of(playlist, playing);
    EXPECT_EQ(before.saved(), (SavedPlaylist{{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}, QString("/m/b.mp3")}));

    struct Case {
        const char *change;
        // Gets the case's own copies of the tracks and the playing URL by reference and changes
        // them in place.
        std::function<void(std::vector<Track> &, std::optional<QUrl> &)> apply;
        bool same;
    };
    const std::vector<Case> cases{
        {"tags read", [](auto &tracks, auto &) { tracks[1].title = "Intro"; }, true},
        {"URLs made again",
         [](auto &tracks, auto &p) {
             // Going through the path string gives a new QUrl with equal value, so the comparison
             // may not depend on the URLs being copies of the captured ones.
             for (Track &t : tracks)
                 t.url = QUrl::fromLocalFile(t.url.toLocalFile());
             p = QUrl("file:///m/b.mp3");
         },
         true},
        {"a file renamed", [](auto &tracks, auto &) { tracks[2].url = QUrl::fromLocalFile("/m/d.mp3"); }, false},
        {"reordered", [](auto &tracks, auto &) { std::swap(tracks[0].folderIndex, tracks[1].folderIndex); }, false},
        {"a track taken out", [](auto &tracks, auto &) { tracks.pop_back(); }, false},
        {"another file playing", [](auto &tracks, auto &p) { p = tracks[2].url; }, false},
        {"nothing playing", [](auto &, auto &p) { p.reset(); }, false},
    };
    // Each case starts again from the unchanged playlist, so changes do not add up. In
    // "reordered", the vector stays b, a, c, but swapping indexes 1 and 0 turns the folder order
    // from a, b, c into b, a, c.
    for (const Case &c : cases) {
        std::vector<Track> tracks = playlist;
        std::optional<QUrl> nowPlaying = playing;
        c.apply(tracks, nowPlaying);
        EXPECT_EQ(PlaylistCapture::of(tracks, nowPlaying) == before, c.same) << c.change;
    }
}

TEST(SavedPlaylist, nothingPlayingLeavesTheKeyOutAndAnEmptyPlaylistSavesEmpty)
{
    TempFolder dir;
    const QUrl file = QUrl::fromLocalFile(dir.path("playlist.json"));
    // The path does not exist, and saving stores it all the same. With nothing playing the key is
    // missing altogether, not written as null.
    SavedPlaylist{{"/m/x.mp3"}, std::nullopt}.save(file);
    EXPECT_EQ(contents(file.toLocalFile()), R"({"paths":["/m/x.mp3"]})");
    SavedPlaylist{}.save(file);
    EXPECT_EQ(contents(file.toLocalFile()), R"({"paths":[]})");
    // An empty playlist is a valid result and differs from nullopt, so this also proves that the
    // file was accepted.
    EXPECT_EQ(SavedPlaylist::load(file), SavedPlaylist{});
    EXPECT_TRUE(SavedPlaylist::load(file)->tracks().empty());
}

TEST(SavedPlaylist, readsTheStoredFormsAndRejectsBrokenOnes)
{
    // The paths key must be there and hold an array of strings; one wrong element rejects the
    // whole file. The playingPath key may be missing or null, but any other non-string value
    // rejects the file too. Unknown keys and the order of keys do not matter.
    const struct {
        const char *text;
        std::optional<SavedPlaylist> expected;
    } cases[] = {
        {R"({"paths":["/a.mp3","/b.mp3"],"playingPath":"/b.mp3"})", SavedPlaylist{{"/a.mp3", "/b.mp3"}, "/b.mp3"}},
        {R"({"playingPath":"/b.mp3","paths":["/a.mp3"]})", SavedPlaylist{{"/a.mp3"}, "/b.mp3"}},
        {R"({"paths":["\/Music\/a.mp3"]})", SavedPlaylist{{"/Music/a.mp3"}, std::nullopt}},
        {R"({"paths":["/a.mp3"],"playingPath":null})", SavedPlaylist{{"/a.mp3"}, std::nullopt}},
        {R"({"paths":[],"shuffle":true,"version":2})", SavedPlaylist{}},
        {R"({"paths":["/Mus\u00e9e/ä.mp3"]})", SavedPlaylist{{QString::fromUtf8("/Musée/ä.mp3")}, std::nullopt}},
        {"", std::nullopt},
        {"not json", std::nullopt},
        {R"({"paths":["/a.mp3"])", std::nullopt},
        {R"(["/a.mp3"])", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"playingPath":"/a.mp3"})", std::nullopt},
        {R"({"paths":null})", std::nullopt},
        {R"({"paths":"/a.mp3"})", std::nullopt},
        {R"({"paths":["/a.mp3",7]})", std::nullopt},
        {R"({"paths":[["/a.mp3"]]})", std::nullopt},
        {R"({"paths":["/a.mp3"],"playingPath":1})", std::nullopt},
        {R"({"paths":["/a.mp3"],"playingPath":["/a.mp3"]})", std::nullopt},
    };
    TempFolder dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // All cases go through the same file name, one after another, so the trace carries the
        // JSON text to tell which one failed.
        const QString path = dir.write("playlist.json", c.text);
        EXPECT_EQ(SavedPlaylist::load(QUrl::fromLocalFile(path)), c.expected);
    }
    EXPECT_EQ(SavedPlaylist::load(QUrl::fromLocalFile(dir.path("missing.json"))), std::nullopt);
    EXPECT_EQ(SavedPlaylist::load(QUrl::fromLocalFile(dir.path())), std::nullopt) << "a folder is not a file";
}

TEST(SavedPlaylist, restoresEachRealFileOnceAndDropsWhatChanged)
{
    TempFolder dir;
    const QString a = dir.write("Music/Set/a.mp3");
    const QString b = dir.write("Music/Set/b.mp3");
    const QString c = dir.write("Music/c.mp3");
    // Makes Alias a second way into Music/Set, so Alias/b.mp3 and Music/Set/b.mp3 are one file
    // under two different paths. Comparing path strings would not find such a repeat.
    dir.link(dir.path("Music/Set"), "Alias");
    dir.link(c, "Music/Set/link to c.mp3");
    // Has the name of a track but is a folder, so the extension alone must not let it in.
    dir.makeFolder("Music/Folder.mp3");
    dir.write("Music/notes.txt");
    const std::vector<QUrl> urls{
        QUrl::fromLocalFile(dir.path("Alias/b.mp3")), // first, so it stays under this name
        QUrl::fromLocalFile(a),
        QUrl::fromLocalFile(b),                         // the same file as the first
        QUrl::fromLocalFile(a),                         // a repeat
        QUrl::fromLocalFile(dir.path("Alias/link to c.mp3")),
        QUrl::fromLocalFile(c),                         // what the link before it leads to
        QUrl::fromLocalFile(dir.path("Music/gone.mp3")),
        QUrl::fromLocalFile(dir.path("Music/Folder.mp3")),
        QUrl::fromLocalFile(dir.path("Music/notes.txt")),
        QUrl("https://example.invalid/x.mp3"),
    };
    const std::vector<Track> tracks = SavedPlaylist::makeTracks(urls);
    // Of the ten URLs, those at positions 0, 1 and 4 remain, each spelled as it was given rather
    // than as the path its link leads to. They are then numbered 0, 1, 2, with no gaps for the
    // dropped ones.
    EXPECT_EQ(pathsOf(tracks), (std::vector<QString>{dir.path("Alias/b.mp3"), a, dir.path("Alias/link to c.mp3")}));
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].folderIndex, 0);
    EXPECT_EQ(tracks[2].folderIndex, 2);
    EXPECT_EQ(tracks[2].size, std::optional<qint64>(1)); // the file's, not the link's

    // A long list is looked at in parts on several threads: the first place of each file
    // still counts, whichever part its repeats fall in.
    std::vector<QUrl> many;
    // Repeats the ten URLs 2,000 times, so the expected result is still the same three paths in
    // the same order.
    for (int i = 0; i < 20'000; ++i)
        many.push_back(urls[size_t(i) % urls.size()]);
    EXPECT_EQ(pathsOf(SavedPlaylist::makeTracks(many)), pathsOf(tracks));
}

TEST(SavedPlaylist, theFileLivesInTheApplicationFolderWhichTheFirstSaveMakes)
{
    const QUrl file = SavedPlaylist::fileURL();
    // Appending the bare file name works only because the folder's path ends with a slash.
    EXPECT_EQ(file.toLocalFile(), applicationSupportFolder().toLocalFile() + "playlist.json");
    SavedPlaylist{{"/m/a.mp3"}, "/m/a.mp3"}.save(file);
    EXPECT_EQ(SavedPlaylist::load(file), (SavedPlaylist{{"/m/a.mp3"}, "/m/a.mp3"}));

    // The word struct is needed here, since a function named stat hides the type of the same name.
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(file.toLocalFile()).constData(), &before), 0);
    SavedPlaylist{{"/m/b.mp3"}, std::nullopt}.save(file);
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(file.toLocalFile()).constData(), &after), 0);
    // Writing into the existing file would keep its inode. A different one shows that a new file
    // took over the name.
    EXPECT_NE(before.st_ino, after.st_ino) << "replaced in one step";
}

TEST(SavedPlaylist, aSaveThatCannotWriteThrowsAndKeepsTheOldFile)
{
    TempFolder dir;
    // A regular file takes the name of the folder that the save needs, so the folder cannot be
    // made, whatever rights the test runs with.
    dir.write("Moravel", "a file in the way");
    EXPECT_THROW(SavedPlaylist{}.save(QUrl::fromLocalFile(dir.path("Moravel/playlist.json"))), SystemError);
    EXPECT_EQ(contents(dir.path("Moravel")), "a file in the way");
}

// A playlist file that cannot be used is kept beside the next save; one that is no regular
// file is not read at all (a FIFO would wait for a writer for ever).
TEST(SavedPlaylist, aFileThatCannotBeUsedIsKeptBesideTheNextSave)
{
    TempFolder dir;
    const QUrl broken = QUrl::fromLocalFile(dir.write("broken/playlist.json", "{\"paths\":"));
    const QUrl fifo = QUrl::fromLocalFile(dir.makeFolder("fifo") + "/playlist.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo.toLocalFile()).constData(), 0600), 0);
    ::alarm(60); // a load that waits ends the test run instead of hanging it
    // Both loads come before the saves: first the files must be found unusable, then each save has
    // to move one aside and put a good file under its name.
    EXPECT_EQ(SavedPlaylist::load(broken), std::nullopt);
    EXPECT_EQ(SavedPlaylist::load(fifo), std::nullopt);
    ::alarm(0);

    const SavedPlaylist saved {{"/m/a.mp3"}, std::nullopt};
    saved.save(broken);
    saved.save(fifo);
    EXPECT_EQ(SavedPlaylist::load(broken), saved);
    EXPECT_EQ(SavedPlaylist::load(fifo), saved);
    EXPECT_EQ(contents(dir.path("broken/playlist.json.unreadable")), "{\"paths\":");
    struct stat st {};
    // The FIFO is checked by its type, since opening it to read would block. Finding a FIFO under
    // the new name shows that the entry itself was moved, not replaced by a regular file.
    ASSERT_EQ(::lstat(QFile::encodeName(dir.path("fifo/playlist.json.unreadable")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
