// Undo and redo: removals and reorders taken back on the spot, and files steps on real files —
// sends moved back and again, the desktop's Trash put back, copies removed, conversions
// reversed — with the tracks back where their files are, the toasts' titles, and a toast's
// Undo that only ever undoes its own step.
#include "core/tracks/Playlist.h"
#include "platform/Trash.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Takes steps back and does them again on real files, checking disk, playlist, selection, toasts
// and both history stacks together. start() loads the tracks and sets up slot 0 and must come
// before the other helpers; undo(), redo() and sendNames() return only after the file work has
// been waited for. Tests that look at the state in between call the session directly.
struct PlayerSessionUndo : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;

    // Real files a b c d e in Inbox, the desktop's own Trash, slot 0 "Keepers" on the folder
    // Keepers (moving, or copying).
    void start(TransferMode mode = TransferMode::move, const QStringList &names = {"a", "b", "c", "d", "e"})
    {
        // Done before the session starts, so that its first removal already goes to the desktop's
        // Trash, where a file also gets a record.
        rig.files.testTrash.reset();
        PlayerSession &s = rig.start();
        session = &s;
        QStringList paths;
        for (const QString &name : names)
            paths << inbox(name);
        loadTracks(s, audioTracks(paths));
        // Both the slot's folder and its label are "Keepers", and the label is what the toasts
        // name.
        Destinations destinations;
        destinations.setFolder(QUrl::fromLocalFile(rig.dir.makeFolder("Keepers")), 0);
        destinations.setLabel("Keepers", 0);
        destinations.setMode(mode, 0);
        s.setDestinations(destinations);
        s.refreshSlotStates();
    }
    PlayerSession &s() { return *session; }

    QString inbox(const QString &name) const { return rig.dir.path("Inbox/" + name + ".wav"); }
    QString kept(const QString &name) const { return rig.dir.path("Keepers/" + name + ".wav"); }
    QUrl url(const QString &name) const { return rig.dir.url("Inbox/" + name + ".wav"); }
    std::vector<QUrl> urls(const QStringList &names) const
    {
        std::vector<QUrl> out;
        for (const QString &n : names)
            out.push_back(url(n));
        return out;
    }
    // Sends by way of the selection, as a user would, with the cursor on the first name. The list
    // must not be empty, since front() is taken from it.
    void sendNames(const QStringList &names)
    {
        const std::vector<QUrl> chosen = urls(names);
        s().setSelectedIDs(QSet<QUrl>(chosen.begin(), chosen.end()));
        s().setSelectedID(chosen.front());
        s().sendToSlot(0, false);
        ASSERT_TRUE(waitForFileWork(s()));
    }
    void undo()
    {
        s().perform(Command::undo());
        ASSERT_TRUE(waitForFileWork(s()));
    }
    void redo()
    {
        s().perform(Command::redo());
        ASSERT_TRUE(waitForFileWork(s()));
    }
    // At least one toast must have been shown, because back() is called unchecked.
    const Toast &lastToast() const { return session->toasts().toasts().back(); }
    // The last toasts' titles, oldest first.
    QStringList titles(size_t last) const
    {
        QStringList out;
        const auto &toasts = session->toasts().toasts();
        // The sizes are unsigned, so one toast minus two would wrap round to a huge start. With
        // fewer toasts than asked for it begins at 0; with five and two wanted it begins at 3.
        for (size_t i = toasts.size() > last ? toasts.size() - last : 0; i < toasts.size(); ++i)
            out << toasts[i].title;
        return out;
    }
    // The newest step's entries, or null if the stack is empty or its newest step is not about
    // files. They belong to the history, so fetch them again after it changes.
    const std::vector<HistoryEntry> *filesStep(const std::vector<UndoStep> &stack) const
    {
        if (stack.empty())
            return nullptr;
        const auto *files = stack.back().as<UndoStep::Files>();
        return files ? &files->entries : nullptr;
    }
};

// Makes a history entry for the title tests from paths alone; no file is touched. With albumTracks
// above zero the entry also carries an album of that many tracks, yet it remains a single entry.
HistoryEntry entry(FileAction action, const QString &name, const QString &place = "Keepers", int albumTracks = 0)
{
    HistoryEntry e{std::move(action), Track(QUrl::fromLocalFile("/Music/" + name + ".mp3"), 0), place, std::nullopt};
    if (albumTracks > 0) {
        AlbumEntry album{QUrl::fromLocalFile("/Music/" + name), {}};
        for (int i = 0; i < albumTracks; ++i)
            album.tracks.emplace_back(QUrl::fromLocalFile(QString("/Music/%1/%2.mp3").arg(name).arg(i)), i);
        e.album = album;
    }
    return e;
}

// An action of the given kind between two fixed paths, as the titles depend on the kind and not on
// where the files are. The flag matters only for a conversion.
FileAction anyOf(FileAction::Kind kind, bool deletesOriginal = false)
{
    const QUrl a = QUrl::fromLocalFile("/a"), b = QUrl::fromLocalFile("/b");
    switch (kind) {
    case FileAction::Kind::trashed: return FileAction::trashed(a, b);
    case FileAction::Kind::moved: return FileAction::moved(a, b);
    case FileAction::Kind::copied: return FileAction::copied(a, b);
    case FileAction::Kind::renamed: return FileAction::renamed(a, b);
    case FileAction::Kind::converted: return FileAction::converted(a, b, std::nullopt, deletesOriginal);
    }
    // None of the listed kinds gets here; it gives the function a result for a value outside them.
    return FileAction::moved(a, b);
}

// The tracks are named t0, t1 and so on, and the entries share the same kind of action, so only
// the kind, the count and the album vary between cases.
std::vector<HistoryEntry> entries(FileAction::Kind kind, int count, bool deletesOriginal = false, int albumTracks = 0)
{
    std::vector<HistoryEntry> out;
    for (int i = 0; i < count; ++i)
        out.push_back(entry(anyOf(kind, deletesOriginal), QString("t%1").arg(i), "Keepers", albumTracks));
    return out;
}

} // namespace

// ---- the titles

TEST(PlayerSessionUndoTitles, followTheFirstEntryAndTheCount)
{
    using K = FileAction::Kind;
    // The place comes from the entries, and one track gets a title without a number. Two cases
    // stand out: "Renamed back" has no count even for two, and a conversion that removed its
    // original is titled as a restore, while one that kept it only loses the convert.
    const struct {
        std::vector<HistoryEntry> entries;
        QString undone;
        QString redone;
    } cases[] = {
        {{}, "Nothing undone", "Couldn’t redo"},
        {entries(K::trashed, 1), "Put back from Trash", "Moved to Trash"},
        {entries(K::trashed, 1, false, 12), "Put back the album from Trash", "Moved the album to Trash"},
        {entries(K::moved, 1), "Moved back from Keepers", "Moved to Keepers"},
        {entries(K::moved, 3), "Moved 3 tracks back from Keepers", "Moved 3 tracks to Keepers"},
        {entries(K::copied, 1), "Removed the copy from Keepers", "Copied to Keepers"},
        {entries(K::copied, 2), "Removed 2 copies from Keepers", "Copied 2 tracks to Keepers"},
        // A copied album counts as one copy.
        {entries(K::copied, 1, false, 5), "Removed the copy from Keepers", "Copied the album to Keepers"},
        {entries(K::renamed, 2), "Renamed back", "Renamed 2 tracks"},
        {entries(K::converted, 2, true), "Restored 2 tracks and removed the convert", "Converted 2 tracks"},
        {entries(K::converted, 1), "Removed the convert", "Converted"},
        {entries(K::converted, 2), "Removed 2 converts", "Converted 2 tracks"},
    };
    // Both titles are worked out from the entries alone, so no session is started.
    for (const auto &c : cases) {
        EXPECT_EQ(PlayerSession::undoTitle(c.entries), c.undone);
        EXPECT_EQ(PlayerSession::redoTitle(c.entries), c.redone);
    }
}

// ---- removed and reordered steps

TEST_F(PlayerSessionUndo, aRemovedTrackComesBackLeavesAgainAndComesBack)
{
    start();
    s().removeFromPlaylist({url("b")});
    undo();
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_EQ(selectedNames(s()), "b");
    EXPECT_EQ(lastToast().title, "Back in the playlist");
    EXPECT_EQ(lastToast().detail, "b");
    EXPECT_FALSE(lastToast().canUndo);
    // The step has changed stacks rather than been copied: one to redo, none to undo.
    EXPECT_EQ(s().history().redoStack().size(), 1u);
    EXPECT_TRUE(s().history().undoStack().empty());

    redo();
    EXPECT_EQ(playlistNames(s()), "a c d e");
    EXPECT_EQ(lastToast().title, "Removed from the playlist");
    // The undo named the track, but the redo's toast gives no detail even for one.
    EXPECT_EQ(lastToast().detail, std::nullopt);
    EXPECT_TRUE(lastToast().canUndo);
    EXPECT_EQ(s().history().undoStack().size(), 1u);

    undo();
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_EQ(lastToast().title, "Back in the playlist");
}

TEST_F(PlayerSessionUndo, undoingARemovalWhoseTracksAreBackCountsThemAllAndChangesNothing)
{
    start();
    // Copied before the removal, since afterwards the session no longer has the track to hand out.
    const Track b = *s().track(url("b"));
    s().removeFromPlaylist(urls({"b", "c"}));
    // Puts b back beside the pending step, so the undo finds one of its two tracks already in the
    // list. It must add only c.
    s().insertBack({{b, b.url}}); // opened again meanwhile
    undo();
    EXPECT_EQ(playlistNames(s()), "a b c d e") << "b is not there twice";
    // The title counts the step's tracks, not those added just now: two, although only c was
    // missing.
    EXPECT_EQ(lastToast().title, "2 tracks back in the playlist");
    EXPECT_EQ(lastToast().detail, std::nullopt);
    EXPECT_EQ(s().history().redoStack().size(), 1u);

    redo();
    EXPECT_EQ(lastToast().title, "Removed 2 tracks from the playlist");
    EXPECT_EQ(playlistNames(s()), "a d e");
}

TEST_F(PlayerSessionUndo, aReorderGoesBackAndAgainByItsURLs)
{
    start();
    const std::vector<QUrl> before = Playlist::orderedURLs(s().tracks());
    const std::vector<QUrl> after = urls({"c", "a", "b", "d", "e"});
    // The list is brought into the new order before the step is recorded by hand, because a step
    // describes a change that has already been made.
    loadTracks(s(), Playlist::applyOrder(s().tracks(), after));
    s().history().record(UndoStep::reordered(before, after));

    undo();
    EXPECT_EQ(visibleNames(s()), "a b c d e");
    EXPECT_EQ(lastToast().title, "Order back as it was");
    EXPECT_FALSE(lastToast().canUndo);
    redo();
    EXPECT_EQ(visibleNames(s()), "c a b d e");
    EXPECT_EQ(lastToast().title, "Moved again");
    EXPECT_TRUE(lastToast().canUndo);
    // The first visible track is c, which started with index 2. Its 0 shows that the redo sets the
    // numbers as well as the order.
    EXPECT_EQ(s().tracks()[s().order()[0]].folderIndex, 0) << "folder order renumbered";
}

// Asking with empty stacks answers with a toast but does no work and leaves the playlist as it is.
TEST_F(PlayerSessionUndo, emptyStacksSaySo)
{
    start();
    undo();
    EXPECT_EQ(lastToast().title, "Nothing to undo");
    redo();
    EXPECT_EQ(lastToast().title, "Nothing to redo");
    EXPECT_FALSE(lastToast().canUndo);
    EXPECT_EQ(playlistNames(s()), "a b c d e");
}

// ---- files steps on real files

TEST_F(PlayerSessionUndo, aSendMovesBackSelectedAndGoesAgainOnRedo)
{
    start();
    sendNames({"a", "c", "e"});
    // Makes sure that the file really went, or the undo below would have nothing to prove.
    ASSERT_TRUE(QFile::exists(kept("c")));
    ASSERT_EQ(playlistNames(s()), "b d");

    undo();
    for (const QString name : {"a", "c", "e"}) {
        EXPECT_TRUE(QFile::exists(inbox(name))) << name.toStdString();
        EXPECT_FALSE(QFile::exists(kept(name)));
    }
    // The tracks return to their old places among b and d, which never left, instead of being
    // added at the end.
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_EQ(selectedNames(s()), "a c e");
    EXPECT_EQ(lastToast().title, "Moved 3 tracks back from Keepers");
    EXPECT_EQ(lastToast().detail, std::nullopt);
    EXPECT_FALSE(lastToast().canUndo);
    const std::vector<HistoryEntry> *undone = filesStep(s().history().redoStack());
    ASSERT_NE(undone, nullptr);
    ASSERT_EQ(undone->size(), 3u);
    // The entry still names Inbox as the source and Keepers as the target. The redo goes in that
    // direction again, so the undo must not turn it round.
    EXPECT_EQ((*undone)[0].action, FileAction::moved(url("a"), QUrl::fromLocalFile(kept("a")))) << "the step's order kept";

    redo();
    for (const QString name : {"a", "c", "e"})
        EXPECT_TRUE(QFile::exists(kept(name))) << name.toStdString();
    EXPECT_EQ(playlistNames(s()), "b d");
    EXPECT_EQ(lastToast().title, "Moved 3 tracks to Keepers");
    EXPECT_TRUE(lastToast().canUndo);
    // With the redo the step is back on the undo stack with its three entries, so the pair can be
    // repeated.
    EXPECT_TRUE(s().history().redoStack().empty());
    ASSERT_NE(filesStep(s().history().undoStack()), nullptr);
    EXPECT_EQ(filesStep(s().history().undoStack())->size(), 3u);
}

TEST_F(PlayerSessionUndo, aFileThatIsNoLongerWhereItWentIsCountedAndTheRestComesBack)
{
    start();
    sendNames({"a", "b", "c"});
    // Deleting the moved file leaves its entry with nothing to move back, while a and c are still
    // where the send put them.
    ASSERT_TRUE(QFile::remove(kept("b")));
    undo();
    EXPECT_TRUE(QFile::exists(inbox("a")));
    EXPECT_TRUE(QFile::exists(inbox("c")));
    EXPECT_EQ(playlistNames(s()), "a c d e");
    EXPECT_EQ(selectedNames(s()), "a c");
    // The success comes first and counts only the files that came back. The loss follows as a
    // warning of its own.
    ASSERT_EQ(titles(2), QStringList({"Moved 2 tracks back from Keepers", "Couldn’t undo one file"}));
    EXPECT_EQ(lastToast().detail, "It isn’t where Moravel put it any more");
    EXPECT_TRUE(lastToast().isWarning);
    EXPECT_FALSE(lastToast().canUndo);
    const std::vector<HistoryEntry> *undone = filesStep(s().history().redoStack());
    ASSERT_NE(undone, nullptr);
    // The entry for b is dropped on the way to the redo stack, so a redo will not look for a file
    // that no longer exists.
    ASSERT_EQ(undone->size(), 2u);
    EXPECT_EQ((*undone)[0].track.url, url("a"));
    EXPECT_EQ((*undone)[1].track.url, url("c"));
}

TEST_F(PlayerSessionUndo, whenEveryFileIsGoneNothingIsUndoneAndNothingWaitsForRedo)
{
    start();
    sendNames({"a", "b"});
    ASSERT_TRUE(QFile::remove(kept("a")));
    ASSERT_TRUE(QFile::remove(kept("b")));
    undo();
    // Even with no file brought back there are two toasts: the first says that nothing was undone,
    // the second how many files failed.
    ASSERT_EQ(titles(2), QStringList({"Nothing undone", "Couldn’t undo 2 files"}));
    EXPECT_EQ(s().toasts().toasts().front().detail, std::nullopt);
    // A step whose entries have failed one and all is discarded and not kept empty, and so the
    // redo below finds nothing.
    EXPECT_TRUE(s().history().redoStack().empty());
    redo();
    EXPECT_EQ(lastToast().title, "Nothing to redo");
}

// With a single track the name goes into the detail; the send of three above had none.
TEST_F(PlayerSessionUndo, oneTrackMovedBackIsNamed)
{
    start();
    sendNames({"d"});
    undo();
    EXPECT_EQ(lastToast().title, "Moved back from Keepers");
    EXPECT_EQ(lastToast().detail, "d");
}

TEST_F(PlayerSessionUndo, aTrashedTrackComesBackFromTheDesktopsTrashWithoutItsRecord)
{
    start();
    s().trash({url("b")});
    ASSERT_TRUE(waitForFileWork(s()));
    const auto *trashed = filesStep(s().history().undoStack())->front().action.as<FileAction::Trashed>();
    ASSERT_NE(trashed, nullptr);
    // The path is copied out now, because the action belongs to the history and the undo below
    // will move its step.
    const QString inTrash = trashed->trashed.toLocalFile();
    // The desktop's Trash keeps a record for each item in its info folder, named after the trashed
    // file with ".trashinfo" added: b.wav has b.wav.trashinfo. The name is taken from the Trash,
    // where it can differ from the original.
    const QString record = Trash::homeTrashPath() + "/info/" + QFileInfo(inTrash).fileName() + ".trashinfo";
    ASSERT_TRUE(QFile::exists(record));

    undo();
    EXPECT_TRUE(QFile::exists(inbox("b")));
    EXPECT_FALSE(QFile::exists(inTrash));
    EXPECT_FALSE(QFile::exists(record)) << "its record in the Trash goes too";
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_EQ(selectedNames(s()), "b");
    EXPECT_EQ(lastToast().title, "Put back from Trash");
    EXPECT_EQ(lastToast().detail, "b");

    redo();
    EXPECT_FALSE(QFile::exists(inbox("b")));
    EXPECT_EQ(playlistNames(s()), "a c d e");
    EXPECT_EQ(lastToast().title, "Moved to Trash");
    EXPECT_EQ(lastToast().detail, "b");
    EXPECT_TRUE(lastToast().canUndo);
}

TEST_F(PlayerSessionUndo, aWholeAlbumComesBackFromTheTrashWithEveryTrack)
{
    rig.files.testTrash.reset();
    PlayerSession &session = rig.start();
    // The local variable hides the member of that name, and the member must be set for undo(),
    // redo() and lastToast() to work. start() is not used because this test needs an album folder.
    this->session = &session;
    const std::vector<Track> album = audioTracks({rig.dir.path("Music/Blue/01.wav"), rig.dir.path("Music/Blue/02.wav")});
    loadTracks(session, album);
    // Marks the two tracks as an album before they are trashed, so that the folder goes as one
    // item. The check on the folder below confirms that it did not merely lose its files.
    session.setPickedAlbum({album[0].url, album[1].url});
    session.trash({album[0].url, album[1].url});
    ASSERT_TRUE(waitForFileWork(session));
    ASSERT_FALSE(QDir(rig.dir.path("Music/Blue")).exists());

    undo();
    EXPECT_TRUE(QFile::exists(rig.dir.path("Music/Blue/02.wav")));
    EXPECT_EQ(playlistNames(session), "01 02");
    EXPECT_EQ(selectedNames(session), "01 02");
    EXPECT_EQ(lastToast().title, "Put back the album from Trash");
    // The detail is the folder's name, not the title of a track.
    EXPECT_EQ(lastToast().detail, "Blue");

    redo();
    EXPECT_FALSE(QDir(rig.dir.path("Music/Blue")).exists());
    EXPECT_TRUE(session.tracks().empty());
    EXPECT_EQ(lastToast().title, "Moved the album to Trash");
}

TEST_F(PlayerSessionUndo, undoingACopyTrashesTheCopyAndLeavesThePlaylistAlone)
{
    start(TransferMode::copy);
    sendNames({"b"});
    ASSERT_TRUE(QFile::exists(kept("b")));
    // Moves the selection off the copied track, so the redo can show that it leaves the selection
    // alone when no track goes out of the list.
    s().select(url("d"));

    undo();
    EXPECT_FALSE(QFile::exists(kept("b")));
    EXPECT_TRUE(QFile::exists(inbox("b")));
    // A copy never took its track out of the playlist, so neither undoing it nor doing it again
    // may add or remove one.
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_EQ(lastToast().title, "Removed the copy from Keepers");

    redo();
    EXPECT_TRUE(QFile::exists(kept("b")));
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_EQ(selectedNames(s()), "d") << "nothing left, so the selection stays";
    EXPECT_EQ(lastToast().title, "Copied to Keepers");
    EXPECT_EQ(lastToast().detail, "b");
}

TEST_F(PlayerSessionUndo, aTrackWhoseNameWasTakenMeanwhileComesBackUnderAFreeNameAndGoesAgainFromThere)
{
    start();
    sendNames({"a"});
    // Occupies the old path while the track is in Keepers. The undo must not overwrite this file,
    // and so it has to choose the free name "a (2).wav".
    rig.dir.write("Inbox/a.wav", "another file by that name");
    undo();
    const QString free = rig.dir.path("Inbox/a (2).wav");
    EXPECT_TRUE(QFile::exists(free));
    ASSERT_TRUE(s().track(QUrl::fromLocalFile(free)).has_value());
    EXPECT_EQ(selectedNames(s()), "a (2)");

    redo();
    // The redo moves the file from the place the undo gave it. Following the recorded path would
    // have sent the other a.wav to Keepers.
    EXPECT_FALSE(QFile::exists(free));
    EXPECT_TRUE(QFile::exists(kept("a")));
    EXPECT_FALSE(s().track(QUrl::fromLocalFile(free)).has_value());
}

TEST_F(PlayerSessionUndo, aRedoThatCannotGoPutsItsTracksBackWhereTheyStayed)
{
    start();
    sendNames({"a", "b"});
    undo();
    ASSERT_TRUE(QFile::remove(inbox("a"))); // deleted by hand after it was put back
    // The two tracks now fail for different reasons: a has no source and b has no target.
    ASSERT_TRUE(QDir(rig.dir.path("Keepers")).removeRecursively()); // and nowhere for b to go
    redo();
    EXPECT_EQ(lastToast().title, "Couldn’t redo");
    EXPECT_TRUE(lastToast().isWarning);
    // The redo takes its tracks out of the list before moving files. When that fails, b is listed
    // again because its file is still there, and a is not.
    EXPECT_EQ(playlistNames(s()), "b c d e") << "b stayed in Inbox and came back; a is gone";
    // A redo that moved nothing leaves no step on either stack, so it can't be tried again from
    // the history.
    EXPECT_TRUE(s().history().undoStack().empty());
    EXPECT_TRUE(s().history().redoStack().empty());
}

TEST_F(PlayerSessionUndo, aRedoTakesTheTracksOutAndPlaysOnBeforeAnyFileMoves)
{
    // File work is queued and runs only when the test steps it, which makes the time between the
    // request and the move visible. The runner is installed before start(), so the session uses it
    // from the beginning.
    SteppedFileWork work;
    rig.runFileWork = work.runner();
    start();
    s().select(url("b"));
    s().sendToSlot(0, false);
    // Steps until nothing is left, so the send is finished before the undo is asked for.
    while (work.step()) {
    }
    // Called on the session directly, since the fixture's undo() waits for the file work that this
    // test wants to step itself.
    s().undo();
    while (work.step()) {
    }
    ASSERT_TRUE(QFile::exists(inbox("b")));
    s().play(url("b"));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("b"); }));

    s().redo();
    EXPECT_EQ(playlistNames(s()), "a c d e") << "out before the file moved";
    EXPECT_TRUE(waitFor([&] { return s().playingID() == url("c"); }));
    // The playlist and the player have already moved on while the file is still in Inbox: its one
    // job is waiting in the queue.
    EXPECT_TRUE(QFile::exists(inbox("b")));
    ASSERT_EQ(work.queued.size(), 1u);
    while (work.step()) {
    }
    EXPECT_TRUE(QFile::exists(kept("b")));
}

TEST_F(PlayerSessionUndo, aSecondUndoDoesNotWaitForTheFirst)
{
    SteppedFileWork work;
    rig.runFileWork = work.runner();
    start();
    // Two sends of one track each, so that there are two steps to undo rather than one with two
    // files.
    for (const QString name : {"a", "b"}) {
        s().select(url(name));
        s().sendToSlot(0, false);
        while (work.step()) {
        }
    }
    s().undo();
    s().undo();
    EXPECT_EQ(work.queued.size(), 2u) << "both runs are under way";
    while (work.step()) {
    }
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    // Each undo kept its own step, although the second was asked for before the first had moved
    // its file.
    EXPECT_EQ(s().history().redoStack().size(), 2u);
}

TEST_F(PlayerSessionUndo, aConversionThatKeptItsOriginalLosesItsOutputAndGetsItBack)
{
    start();
    // A conversion of a to a copy beside it, recorded as a conversion run records it.
    const QString output = rig.dir.path("Inbox/a.flac");
    ASSERT_TRUE(QFile::copy(inbox("a"), output));
    std::vector<Track> withOutput = s().tracks();
    // Index 5 follows the five loaded tracks, which have 0 to 4.
    withOutput.push_back(fileTrack(output, 5));
    loadTracks(s(), withOutput);
    // The entry needs the track as it was at the time of the conversion, so it is copied from the
    // list here.
    const Track source = *s().track(url("a"));
    s().history().record(UndoStep::files(
        {HistoryEntry{FileAction::converted(url("a"), QUrl::fromLocalFile(output), std::nullopt, false), source, "", std::nullopt}}));
    s().play(QUrl::fromLocalFile(output));
    // The output must really be playing before the undo, or the check that playback moved on would
    // mean nothing.
    ASSERT_TRUE(waitFor([&] { return s().playingID() == QUrl::fromLocalFile(output); }));

    undo();
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_NE(s().playingID(), QUrl::fromLocalFile(output)) << "playback moved on";
    EXPECT_EQ(lastToast().title, "Removed the convert");

    redo();
    EXPECT_TRUE(QFile::exists(output));
    // The source and its output are both shown as "a", so the name appears twice; the URL check
    // that follows tells them apart.
    EXPECT_EQ(playlistNames(s()), "a a b c d e") << "the output right after its source";
    EXPECT_EQ(s().tracks()[1].url, QUrl::fromLocalFile(output));
    EXPECT_EQ(lastToast().title, "Converted");
    EXPECT_EQ(lastToast().detail, "a");
}

TEST_F(PlayerSessionUndo, aConversionThatTrashedItsOriginalPointsTheTrackBackAtIt)
{
    start();
    const QString output = rig.dir.path("Inbox/a.flac");
    ASSERT_TRUE(QFile::copy(inbox("a"), output));
    const Track source = *s().track(url("a"));
    // Trashes the original through the session's file layer without a step of its own. The
    // returned action tells where it lies in the Trash, and the conversion entry must carry that
    // place for the undo to find it.
    const FileAction trashed = s().files().trash(url("a"));
    // The playlist's track now points at the output.
    s().replaceURLs({{url("a"), QUrl::fromLocalFile(output)}});
    ASSERT_EQ(s().tracks()[0].url, QUrl::fromLocalFile(output));
    // The entry has a Trash location and the flag set, unlike the conversion that kept its
    // original. This makes the undo put the original back before the track points at it again.
    s().history().record(UndoStep::files({HistoryEntry{
        FileAction::converted(url("a"), QUrl::fromLocalFile(output), trashed.as<FileAction::Trashed>()->trashed, true),
        source, "", std::nullopt}}));

    undo();
    EXPECT_TRUE(QFile::exists(inbox("a")));
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(s().tracks()[0].url, url("a"));
    EXPECT_EQ(lastToast().title, "Restored and removed the convert");

    redo();
    EXPECT_FALSE(QFile::exists(inbox("a")));
    EXPECT_TRUE(QFile::exists(output));
    EXPECT_EQ(s().tracks()[0].url, QUrl::fromLocalFile(output)) << "the output in the original's place";
    // The output replaces the original's track and is not added beside it, so there are still
    // five.
    EXPECT_EQ(s().tracks().size(), 5u);
    EXPECT_EQ(lastToast().title, "Converted");
}

// ---- a toast's Undo

TEST_F(PlayerSessionUndo, aToastsUndoLivesOnlyWhileItsStepIsTheNewest)
{
    start();
    s().removeFromPlaylist({url("b")});
    const QUuid first = lastToast().id;
    EXPECT_TRUE(lastToast().canUndo);
    s().removeFromPlaylist({url("d")});
    const QUuid second = lastToast().id;
    // Looks the toast up again by its id on each call, because whether it can undo changes as
    // steps come and go. An unknown id gives a default toast.
    const auto toast = [&](const QUuid &id) {
        for (const Toast &t : s().toasts().toasts())
            if (t.id == id)
                return t;
        return Toast{};
    };
    EXPECT_FALSE(toast(first).canUndo) << "another step is on top";
    EXPECT_TRUE(toast(second).canUndo);

    // The session checks the id itself, so a late click on an old toast must not undo the removal
    // of d, the newest step.
    s().undoToast(first);
    EXPECT_EQ(playlistNames(s()), "a c e") << "an old toast undoes nothing";
    s().undoToast(second);
    EXPECT_EQ(playlistNames(s()), "a c d e");
    EXPECT_FALSE(toast(second).canUndo) << "its step is undone";
    // A toast's Undo can come back: with the removal of d undone, the removal of b is on top again
    // and its toast, still shown, can offer it.
    EXPECT_TRUE(toast(first).canUndo) << "its step is the newest again";

    // Clears away the newest toast first, so that lastToast() below can only be the one the redo
    // brings.
    s().toasts().dismiss(lastToast().id);
    s().redo(); // a new toast whose Undo belongs to the step done again
    EXPECT_TRUE(lastToast().canUndo);
    EXPECT_FALSE(toast(first).canUndo);
    // The redo took d out again and left a c e. Its toast undoes that same step and brings d back,
    // while b stays out.
    s().undoToast(lastToast().id);
    EXPECT_EQ(playlistNames(s()), "a c d e");
}
