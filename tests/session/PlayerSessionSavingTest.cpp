// The saved playlist: written half a second after the last change, only when the paths or the
// playing track changed, one write at a time, and at the end when a save still waits; restored
// by the next session on the same home (the playing track selected, nothing playing), behind
// the folder-access check; a file that could not be read kept until something is opened.
#include "core/access/FolderAccess.h"
#include "core/tracks/SavedPlaylist.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/FileTree.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace moravel;
using test::contents;
using namespace moravel::test;

namespace {

struct PlayerSessionSaving : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;
    std::vector<Track> inboxTracks;

    PlayerSessionSaving()
    {
        inboxTracks = audioTracks({inbox("a"), inbox("b"), inbox("c")});
        // The analysis stays idle: merged facts would change the playlist on their own time.
        rig.deliverPlan = [](const AnalysisPlan &) {};
    }

    // A session whose restore has been read.
    PlayerSession &start()
    {
        session = &rig.start();
        EXPECT_TRUE(waitFor([&] { return !session->isRestoringPlaylist(); }));
        return *session;
    }
    PlayerSession &s() { return *session; }
    QString inbox(const QString &name) const { return rig.dir.path("Inbox/" + name + ".wav"); }
    QUrl url(const QString &name) const { return QUrl::fromLocalFile(inbox(name)); }
    QString savedPath() const { return rig.places.savedPlaylist.toLocalFile(); }
    QByteArray saved() const { return contents(savedPath()); }
    int writes() const { return session->playlistSaver().writeCount(); }

    // Moves the clock on and waits for a write it started.
    void advance(double seconds)
    {
        rig.clock.advance(seconds);
        ASSERT_TRUE(waitFor([&] { return !session->playlistSaver().isWriting(); }));
    }
    // The form the file holds: {"paths":[…],"playingPath":"…"}.
    static QByteArray form(const QStringList &paths, const std::optional<QString> &playing = std::nullopt)
    {
        QJsonObject object{{"paths", QJsonArray::fromStringList(paths)}};
        if (playing)
            object.insert("playingPath", *playing);
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    void writeSaved(const QStringList &paths, const std::optional<QString> &playing = std::nullopt)
    {
        rig.dir.write("data/playlist.json", form(paths, playing));
    }
};

} // namespace

TEST_F(PlayerSessionSaving, tenQuickChangesGiveOneWriteHalfASecondAfterTheLast)
{
    start();
    for (int change = 0; change < 10; ++change) {
        // Each change takes a different share of the files.
        loadTracks(s(), std::vector<Track>(inboxTracks.begin(), inboxTracks.begin() + 1 + change % 3));
        rig.clock.advance(0.1);
    }
    EXPECT_EQ(writes(), 0);
    advance(0.3);
    EXPECT_EQ(writes(), 0) << "0.4 s after the last change";
    advance(0.1);
    EXPECT_EQ(writes(), 1);
    // The tenth change held a, the ninth a b c: the last one counts.
    EXPECT_EQ(saved(), form({inbox("a")}));
    advance(5);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(s().lastSaved(), (SavedPlaylist{{inbox("a")}, std::nullopt}));
}

TEST_F(PlayerSessionSaving, onlyThePathsAndThePlayingTrackMakeAWrite)
{
    start();
    loadTracks(s(), inboxTracks);
    advance(0.5);
    ASSERT_EQ(writes(), 1);
    EXPECT_EQ(saved(), form({inbox("a"), inbox("b"), inbox("c")}));

    // Tags and ratings change, the paths do not.
    s().rate({url("a"), url("b")}, 4);
    std::vector<Track> retitled = s().tracks();
    retitled[2].title = QString("Another title");
    s().setTracks(retitled);
    advance(0.5);
    EXPECT_EQ(writes(), 1);

    // Another track starts: the playing path is written.
    s().play(url("b"));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("b"); }));
    advance(0.5);
    EXPECT_EQ(writes(), 2);
    EXPECT_EQ(saved(), form({inbox("a"), inbox("b"), inbox("c")}, inbox("b")));

    // The playing track taken out of the list while it plays is saved without it.
    loadTracks(s(), {s().tracks()[0], s().tracks()[2]});
    advance(0.5);
    EXPECT_EQ(saved(), form({inbox("a"), inbox("c")}));
}

TEST_F(PlayerSessionSaving, aSaveDueWhileAWriteRunsFollowsItWithTheNewestPlaylist)
{
    start();
    loadTracks(s(), inboxTracks);
    rig.clock.advance(0.5);
    ASSERT_TRUE(s().playlistSaver().isWriting());
    // The write's end is told by a queued call: it stays under way until events are handled.
    loadTracks(s(), {inboxTracks[0]});
    rig.clock.advance(0.5);
    loadTracks(s(), {inboxTracks[1]});
    EXPECT_EQ(writes(), 1) << "no second write beside the first";
    ASSERT_TRUE(waitFor([&] { return writes() == 2 && !s().playlistSaver().isWriting(); }));
    EXPECT_EQ(saved(), form({inbox("b")}));
}

TEST_F(PlayerSessionSaving, aWriteThatFailedDoesNotCountAndTheNextChangeWritesAgain)
{
    start();
    // A file where the folder should be: no folder, no write.
    ASSERT_TRUE(QDir(rig.dir.path("data")).removeRecursively());
    rig.dir.write("data", "in the way");
    loadTracks(s(), inboxTracks);
    advance(0.5);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(s().lastSaved(), std::nullopt);

    ASSERT_TRUE(QFile::remove(rig.dir.path("data")));
    // A change that leaves the paths as they were still writes, as nothing was saved.
    s().rate({url("a")}, 5);
    advance(0.5);
    EXPECT_EQ(writes(), 2);
    EXPECT_EQ(saved(), form({inbox("a"), inbox("b"), inbox("c")}));
    EXPECT_TRUE(s().lastSaved().has_value());
}

TEST_F(PlayerSessionSaving, aSaveStillWaitingAtTheEndIsWritten)
{
    start();
    loadTracks(s(), inboxTracks);
    rig.clock.advance(0.2);
    s().shutDown();
    EXPECT_EQ(saved(), form({inbox("a"), inbox("b"), inbox("c")}));
    EXPECT_EQ(writes(), 1);
    s().shutDown();
    EXPECT_EQ(writes(), 1) << "nothing waits any more";
}

TEST_F(PlayerSessionSaving, theNextSessionRestoresTheListAndSelectsWithoutPlayingTheTrackThatPlayed)
{
    start();
    loadTracks(s(), inboxTracks);
    s().play(url("c"));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("c"); }));
    advance(0.5);
    ASSERT_EQ(saved(), form({inbox("a"), inbox("b"), inbox("c")}, inbox("c")));

    PlayerSession &next = start();
    EXPECT_EQ(playlistNames(next), "a b c");
    EXPECT_EQ(next.list().ordersWorkedOut(), 0u) << "the list arrived with its order made beside the restore";
    EXPECT_EQ(next.selectedID(), url("c"));
    EXPECT_EQ(selectedNames(next), "c");
    EXPECT_GT(next.scrollRequest(), 0);
    EXPECT_EQ(next.playingID(), std::nullopt);
    EXPECT_FALSE(next.isPlaying());
    EXPECT_EQ(next.message(), std::nullopt);
    EXPECT_TRUE(next.toasts().toasts().empty());
    // The first save of the run follows the restore (and the tags read behind it).
    advance(5);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(saved(), form({inbox("a"), inbox("b"), inbox("c")}));
}

TEST_F(PlayerSessionSaving, onlyPlayableFilesStillThereComeBackEachOnce)
{
    rig.dir.write("Inbox/notes.txt", "text");
    writeSaved({inbox("b"), rig.dir.path("Inbox/gone.wav"), inbox("a"), rig.dir.path("Inbox/notes.txt"), inbox("b")});
    start();
    EXPECT_EQ(playlistNames(s()), "b a");
    EXPECT_EQ(s().tracks()[1].folderIndex, 1);

    writeSaved({rig.dir.path("Inbox/gone.wav")}, rig.dir.path("Inbox/gone.wav"));
    start();
    EXPECT_TRUE(s().tracks().empty());
    EXPECT_EQ(s().message(), std::nullopt);
}

TEST_F(PlayerSessionSaving, inASandboxWithoutAGrantTheAccessRequestComesInsteadAndAGrantOpensIt)
{
    struct Sandbox {
        Sandbox() { qputenv("APP_SANDBOX_CONTAINER_ID", "moravel-test"); }
        ~Sandbox() { qunsetenv("APP_SANDBOX_CONTAINER_ID"); }
    } sandbox;
    SessionRig sandboxed(FolderAccess::isSandboxed());
    const std::vector<Track> tracks = audioTracks({sandboxed.dir.path("Inbox/a.wav"), sandboxed.dir.path("Inbox/b.wav")});
    sandboxed.dir.write("data/playlist.json", form({tracks[0].url.toLocalFile(), tracks[1].url.toLocalFile()}));
    PlayerSession &s = sandboxed.start();
    ASSERT_TRUE(waitFor([&] { return !s.isRestoringPlaylist(); }));
    EXPECT_TRUE(s.tracks().empty());
    ASSERT_TRUE(s.accessRequest().has_value());
    EXPECT_EQ(s.accessRequest()->folders, std::vector<QUrl>({sandboxed.dir.url("Inbox")}));
    EXPECT_EQ(s.accessRequest()->trackCount, 2);
    // Nothing is written over the saved playlist while it waits.
    loadTracks(s, {});
    sandboxed.clock.advance(0.5);
    EXPECT_EQ(s.playlistSaver().writeCount(), 0);

    sandboxed.prompts.folders.push_back(sandboxed.dir.url("Inbox"));
    s.grantPlaylistAccess();
    ASSERT_TRUE(waitFor([&] { return !s.isRestoringPlaylist(); }));
    EXPECT_EQ(s.accessRequest(), std::nullopt);
    EXPECT_EQ(playlistNames(s), "a b");
}

TEST_F(PlayerSessionSaving, openingAFolderDropsASavedPlaylistWaitingForAccess)
{
    SessionRig sandboxed(true);
    const std::vector<Track> tracks = audioTracks({sandboxed.dir.path("Saved/a.wav")});
    audioTracks({sandboxed.dir.path("Opened/x.wav")});
    sandboxed.dir.write("data/playlist.json", form({tracks[0].url.toLocalFile()}));
    PlayerSession &s = sandboxed.start();
    ASSERT_TRUE(waitFor([&] { return !s.isRestoringPlaylist(); }));
    ASSERT_TRUE(s.accessRequest().has_value());

    s.open({sandboxed.dir.url("Opened")}, OpenMode::replace);
    ASSERT_TRUE(waitFor([&] { return !s.tracks().empty(); }));
    EXPECT_EQ(s.accessRequest(), std::nullopt);
    EXPECT_EQ(playlistNames(s), "x");
    s.resumePendingPlaylist();
    ASSERT_TRUE(waitFor([&] { return !s.isRestoringPlaylist(); }));
    EXPECT_EQ(playlistNames(s), "x") << "the saved playlist is gone";
}

TEST_F(PlayerSessionSaving, aPlaylistOpenedDuringTheRestoreStays)
{
    start();
    loadTracks(s(), {inboxTracks[2]});
    s().loadSavedPlaylist({inbox("a"), inbox("b")}, inbox("a"));
    ASSERT_TRUE(waitFor([&] { return !s().isRestoringPlaylist(); }));
    EXPECT_EQ(playlistNames(s()), "c");
}

TEST_F(PlayerSessionSaving, aSavedPlaylistThatCannotBeReadIsKeptUntilSomethingIsOpened)
{
    rig.dir.write("data/playlist.json", "{\"paths\": [\"/Music/a.mp3\", ");
    start();
    EXPECT_TRUE(s().tracks().empty());
    // The list changes without anything opened: the file stays as it is.
    loadTracks(s(), inboxTracks);
    loadTracks(s(), {});
    advance(0.5);
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(saved(), "{\"paths\": [\"/Music/a.mp3\", ");

    s().open({rig.dir.url("Inbox")}, OpenMode::replace);
    ASSERT_TRUE(rig.settle());
    advance(0.5);
    EXPECT_EQ(writes(), 1);
    EXPECT_TRUE(SavedPlaylist::decoded(saved()).has_value());
    EXPECT_EQ(contents(savedPath() + ".unreadable"), "{\"paths\": [\"/Music/a.mp3\", ") << "kept aside";
}
