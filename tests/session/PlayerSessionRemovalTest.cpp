// Tracks leaving the playlist: what the file actions work on, what plays and what is selected
// next, trash (to the desktop's Trash), remove and clear, and putting tracks back.
#include "core/commands/KeyStroke.h"
#include "core/tracks/HeardTracks.h"
#include "platform/Trash.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// `session` points into what `rig` started and is null until start() runs, so a test calls start()
// first, or sets the pointer itself as the album test does. The helpers below go through s(),
// which dereferences it unchecked.
struct PlayerSessionRemoval : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;

    // Real files a b c d e in Inbox, in folder order, with the real Trash.
    void start(const QStringList &names = {"a", "b", "c", "d", "e"})
    {
        // Comes before rig.start(). inTrash() looks in the desktop's Trash directory, so the
        // session's moves have to end there for its checks to hold.
        rig.files.testTrash.reset();
        PlayerSession &s = rig.start();
        session = &s;
        QStringList paths;
        for (const QString &name : names)
            paths << rig.dir.path("Inbox/" + name + ".wav");
        loadTracks(s, audioTracks(paths));
    }
    PlayerSession &s() { return *session; }
    QUrl url(const QString &name) const { return rig.dir.url("Inbox/" + name + ".wav"); }
    std::vector<QUrl> urls(const QStringList &names) const
    {
        std::vector<QUrl> out;
        for (const QString &n : names)
            out.push_back(url(n));
        return out;
    }
    // A set has no order, so the first name given also becomes the single selected ID. `names`
    // must not be empty, because front() is called on it.
    void selectNames(const QStringList &names)
    {
        QSet<QUrl> ids;
        for (const QString &n : names)
            ids.insert(url(n));
        s().setSelectedIDs(ids);
        s().setSelectedID(url(names.front()));
    }
    // Playback starts some time after play(), hence the wait. An ASSERT in a helper ends only the
    // helper: on a timeout the test is marked failed but runs on.
    void playing(const QString &name)
    {
        s().play(url(name));
        ASSERT_TRUE(waitFor([&] { return s().playingID() == url(name); }));
    }
    // Where the action put its item, when that is in the desktop's Trash with its record;
    // empty otherwise. (The Trash is shared by every test of the process, so names may
    // already be taken there.)
    static QString inTrash(const FileAction &action)
    {
        // An action of another kind gives no Trashed part, and the answer is then empty, just as
        // for a failed check below.
        const auto *trashed = action.as<FileAction::Trashed>();
        if (!trashed)
            return {};
        const QString path = trashed->trashed.toLocalFile();
        // The name is taken from where the item ended up, not from the original file: when the
        // name was already taken, the two differ, and the .trashinfo record goes by the one in the
        // Trash.
        const QString name = QFileInfo(path).fileName();
        if (QFileInfo(path).dir().path() != Trash::homeTrashPath() + "/files"
            || !QFile::exists(Trash::homeTrashPath() + "/info/" + name + ".trashinfo") || !QFileInfo::exists(path))
            return {};
        return path;
    }
    // Needs at least one toast, since back() on an empty list is undefined.
    const Toast &lastToast() { return s().toasts().toasts().back(); }
};

} // namespace

TEST_F(PlayerSessionRemoval, actionTargetsAreTheVisibleSelectionInListOrderElseThePlayingTrack)
{
    start();
    EXPECT_TRUE(s().actionTargets().empty()) << "nothing selected, nothing playing";
    playing("c");
    // With the selection cleared, only the playing track is left to act on.
    s().select(std::nullopt);
    EXPECT_EQ(s().actionTargets(), urls({"c"}));

    // Picked as d, a but expected as a, d: the order comes from the visible list, and the
    // descending sort below turns it round again.
    selectNames({"d", "a"});
    EXPECT_EQ(s().actionTargets(), urls({"a", "d"})) << "in visible order, not the playing track";

    s().setSort({TrackSortKey::folderOrder, SortDirection::descending});
    s().refreshOrder();
    EXPECT_EQ(s().actionTargets(), urls({"d", "a"}));

    // A selection the filter hides is no target, and the playing track does not stand in.
    s().setFilterText("e");
    EXPECT_TRUE(s().actionTargets().empty());
}

// e plays and is the one track the filter shows. If the playing track stood in for the hidden
// selection, e would leave and the playlist check would fail.
TEST_F(PlayerSessionRemoval, aHiddenSelectionIsNeverTrashed)
{
    start();
    playing("e");
    selectNames({"a", "b"});
    s().setFilterText("e");
    s().trash(s().actionTargets());
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_TRUE(QFile::exists(url("a").toLocalFile()));
    // An empty target list must leave no undo step and no toast, not merely move no file.
    EXPECT_TRUE(s().history().undoStack().empty());
    EXPECT_TRUE(s().toasts().toasts().empty());
}

TEST_F(PlayerSessionRemoval, trashingThePlayingTrackPlaysTheNextThatStaysAndKeepsWhatStaysOfTheSelection)
{
    start();
    playing("b");
    // c follows the playing b but leaves with it, so the next track that stays is d.
    selectNames({"b", "c"});
    // Ctrl+Alt+Backspace by the default bindings: the selection in visible order.
    ASSERT_TRUE(s().handleKey({KeyStroke::Key::deleteKey(), KeyModifiers::option() | KeyModifiers::command()}));
    EXPECT_EQ(visibleNames(s()), "a d e") << "the tracks leave before the files move";
    ASSERT_TRUE(waitForFileWork(s()));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("d"); }));
    EXPECT_EQ(selectedNames(s()), "d") << "the track that plays now";
    EXPECT_EQ(s().selectedID(), url("d"));


    // From here on the result of the finished file work is checked: one undo step for the whole
    // action, with one entry per track in visible order.
    EXPECT_FALSE(QFile::exists(url("b").toLocalFile()));
    ASSERT_EQ(s().history().undoStack().size(), 1u);
    const auto *files = s().history().undoStack().back().as<UndoStep::Files>();
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->entries.size(), 2u);
    EXPECT_EQ(files->entries[0].action.startLocation(), url("b"));
    EXPECT_FALSE(inTrash(files->entries[0].action).isEmpty());
    EXPECT_FALSE(inTrash(files->entries[1].action).isEmpty());
    EXPECT_EQ(files->entries[0].placeName, "Trash");
    EXPECT_EQ(files->entries[1].track.url, url("c"));
    EXPECT_EQ(lastToast().title, "Moved 2 tracks to Trash");
    EXPECT_EQ(lastToast().detail, std::nullopt);
    EXPECT_TRUE(lastToast().canUndo);
    EXPECT_FALSE(lastToast().isWarning);

    // A selection that holds the next track keeps what stayed of it; it is not moved to a
    // neighbour.
    selectNames({"d", "e", "a"});
    // The URL is passed directly, so the selection d, e, a is not what decides the targets. d
    // leaves it, a and e stay selected, and the single selected ID moves from d to e, which plays
    // next.
    s().trash(urls({"d"}));
    ASSERT_TRUE(waitForFileWork(s()));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("e"); }));
    EXPECT_EQ(selectedNames(s()), "a e");
    EXPECT_EQ(s().selectedID(), url("e"));
}

TEST_F(PlayerSessionRemoval, withoutAutoAdvanceTrashingThePlayingTrackStopsAndSelectsTheNextVisibleTrack)
{
    start();
    // Set after the session has started, so the setting has to be looked up when the track leaves.
    rig.defaults->set(SettingKey::autoAdvance, false);
    playing("b");
    s().trash(urls({"b"}));
    // Checked before waiting for the file work: stopping and choosing the next selection must not
    // depend on the move to the Trash being finished.
    EXPECT_EQ(s().playingID(), std::nullopt);
    EXPECT_FALSE(s().isPlaying());
    EXPECT_EQ(selectedNames(s()), "c");
    EXPECT_EQ(s().selectedID(), url("c"));
    ASSERT_TRUE(waitForFileWork(s()));
    // A single track is named in the detail, while the title carries no count. With two tracks the
    // title has the count.
    EXPECT_EQ(lastToast().title, "Moved to Trash");
    EXPECT_EQ(lastToast().detail, "b");
}

TEST_F(PlayerSessionRemoval, theNextSelectionFollowsTheVisibleList)
{
    // `hidden` and `removed` hold file stems; an empty `selected` means that nothing may be
    // selected afterwards.
    struct Case {
        const char *name;
        QStringList hidden;
        QStringList removed;
        QString selected;
    };
    // The search goes down from the last removed visible track, then up. Removing b and d gives e;
    // removing d and e leaves nothing below, so it gives c. With a and e hidden and removed, b, c
    // and d all stay in view and the last of them, d, is selected.
    const Case cases[] = {
        {"after the last removed", {}, {"b", "d"}, "e"},
        {"the last visible tracks: the nearest above", {}, {"d", "e"}, "c"},
        {"every visible track: none", {}, {"a", "b", "c", "d", "e"}, ""},
        {"none of them visible: the last visible track", {"a", "e"}, {"a", "e"}, "d"},
        {"hidden ones are passed over", {"c"}, {"b"}, "d"},
        {"hidden ones are passed over going up", {"d"}, {"e"}, "c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs again for each case, so all five tracks are back whatever the case before removed.
        start();
        // The filter hides tracks by their titles.
        std::vector<Track> tracks = s().tracks();
        // Each title gets a prefix, so filtering by "shown" leaves out just the tracks named in
        // `hidden`.
        for (Track &t : tracks)
            t.title = (c.hidden.contains(t.fileStem()) ? "hidden " : "shown ") + t.fileStem();
        loadTracks(s(), tracks);
        s().setFilterText("shown");
        s().removeFromPlaylist(urls(c.removed));
        EXPECT_EQ(selectedNames(s()), c.selected);
        EXPECT_EQ(s().selectedID(), c.selected.isEmpty() ? std::nullopt : std::optional(url(c.selected)));
    }
}

TEST_F(PlayerSessionRemoval, withRepeatAllRemovingTheLastPlayingTrackGoesOnAtTheFirst)
{
    start();
    s().setRepeatMode(RepeatMode::all);
    playing("e");
    s().removeFromPlaylist(urls({"e"}));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("a"); }));

    // Repeat one lets a leaving track go like repeat off: at the end nothing follows.
    s().setRepeatMode(RepeatMode::one);
    // e is already gone, so d is now the last track and has nothing after it.
    playing("d");
    s().removeFromPlaylist(urls({"d"}));
    EXPECT_EQ(s().playingID(), std::nullopt);
}

TEST_F(PlayerSessionRemoval, removingAndClearingKeepTheFilesAndRecordTheTracks)
{
    start();
    s().removeFromPlaylist(urls({"b"}));
    EXPECT_EQ(playlistNames(s()), "a c d e");
    EXPECT_EQ(lastToast().title, "Removed from the playlist");
    EXPECT_EQ(lastToast().detail, "b");
    EXPECT_TRUE(lastToast().canUndo);

    // "nowhere" is not in the playlist and is skipped without failing the call: the toast and the
    // recorded step both count two tracks.
    s().removeFromPlaylist(urls({"a", "d", "nowhere"}));
    EXPECT_EQ(lastToast().title, "Removed 2 tracks from the playlist");
    EXPECT_EQ(lastToast().detail, "The files stay where they are");
    ASSERT_EQ(s().history().undoStack().size(), 2u);
    const auto *removed = s().history().undoStack().back().as<UndoStep::Removed>();
    ASSERT_NE(removed, nullptr);
    ASSERT_EQ(removed->tracks.size(), 2u);
    EXPECT_EQ(removed->tracks[0].url, url("a"));
    // d keeps the folder index it was loaded with. Since b left earlier d stands third, at
    // position 2, but its index is still 3, which is what lets it return to its old place.
    EXPECT_EQ(removed->tracks[1].folderIndex, 3);

    s().removeFromPlaylist(urls({"nowhere"}));
    EXPECT_EQ(s().history().undoStack().size(), 2u) << "nothing found, nothing recorded";

    playing("c");
    s().clearPlaylist();
    EXPECT_TRUE(s().tracks().empty());
    EXPECT_EQ(s().playingID(), std::nullopt);
    EXPECT_EQ(lastToast().title, "Cleared the playlist");
    // b, a and d went before, so c and e are the two that are counted.
    EXPECT_EQ(lastToast().detail, "2 tracks. The files stay where they are");
    for (const char *name : {"a", "b", "c", "d", "e"})
        EXPECT_TRUE(QFile::exists(url(name).toLocalFile()));
    EXPECT_EQ(s().history().undoStack().size(), 3u);

    // The count is compared because the last toast would read the same whether or not the second
    // call added another.
    const size_t toasts = s().toasts().toasts().size();
    s().clearPlaylist();
    EXPECT_EQ(s().toasts().toasts().size(), toasts) << "an empty playlist clears nothing";
    EXPECT_EQ(s().history().undoStack().size(), 3u);
}

TEST_F(PlayerSessionRemoval, clearingOneTrackStillCountsTracks)
{
    start({"only"});
    s().clearPlaylist();
    EXPECT_EQ(lastToast().detail, "1 tracks. The files stay where they are");
}

TEST_F(PlayerSessionRemoval, puttingBackSkipsWhatIsThereAndSelectsWhatCameBack)
{
    start();
    // Copied before the removal, so the tracks that leave can still be handed to insertBack().
    const std::vector<Track> all = s().tracks();
    s().removeFromPlaylist(urls({"b", "d"}));
    // Shuffling goes on while b and d are out, so their places at the end of the shuffle order can
    // only come from insertBack().
    s().setIsShuffling(true);
    const int scroll = s().scrollRequest();
    // c never left and the second b repeats the first, so both are skipped and just b and d
    // return. Each entry pairs the track with the URL it is to come back under.
    s().insertBack({{all[1], url("b")}, {all[2], url("c")}, {all[1], url("b")}, {all[3], url("d")}});
    EXPECT_EQ(playlistNames(s()), "a b c d e") << "at their folder-order places";
    EXPECT_EQ(selectedNames(s()), "b d");
    EXPECT_EQ(s().selectedID(), url("b"));
    // One scroll request for the whole call, not one for each track put back.
    EXPECT_EQ(s().scrollRequest(), scroll + 1);
    // Guards the index below: size() is unsigned, so size() - 2 on a shorter list would wrap
    // round.
    ASSERT_GE(s().shuffledIDs().size(), 2u);
    EXPECT_EQ(s().shuffledIDs()[s().shuffledIDs().size() - 2], url("b")) << "they join the end of the shuffle order";
    EXPECT_EQ(s().shuffledIDs().back(), url("d"));

    s().insertBack({{all[0], url("a")}});
    EXPECT_EQ(selectedNames(s()), "b d") << "nothing put back changes nothing";
    EXPECT_EQ(s().scrollRequest(), scroll + 1);

    // A track may come back under another URL: the place its file went.
    Track moved = all[4];
    s().removeTracks({url("e")});
    s().insertBack({{moved, rig.dir.url("Elsewhere/e.wav")}});
    EXPECT_EQ(s().tracks().back().url, rig.dir.url("Elsewhere/e.wav"));
    // Only the URL changes. The folder index 4 stays, which puts the track last again.
    EXPECT_EQ(s().tracks().back().folderIndex, 4);
}

TEST_F(PlayerSessionRemoval, aTrackWhoseFileWillNotGoComesBackWithAWarning)
{
    start();
    // With its file deleted beforehand c cannot be moved, while b and d can.
    ASSERT_TRUE(QFile::remove(url("c").toLocalFile()));
    s().trash(urls({"b", "c", "d"}));
    ASSERT_TRUE(waitForFileWork(s()));
    // c was taken out with the others and is put back between a and e, then selected as the track
    // that came back.
    EXPECT_EQ(playlistNames(s()), "a c e");
    EXPECT_EQ(selectedNames(s()), "c");
    ASSERT_EQ(s().toasts().toasts().size(), 2u);
    // Both toast references are read before the next trash() adds to the list.
    const Toast &moved = s().toasts().toasts()[0];
    EXPECT_EQ(moved.title, "Moved 2 tracks to Trash");
    EXPECT_TRUE(moved.canUndo);
    const Toast &warning = s().toasts().toasts()[1];
    EXPECT_EQ(warning.title, "Couldn’t move c to Trash");
    EXPECT_EQ(warning.detail, std::nullopt);
    EXPECT_TRUE(warning.isWarning);
    EXPECT_FALSE(warning.canUndo);
    const auto *files = s().history().undoStack().back().as<UndoStep::Files>();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->entries.size(), 2u) << "the step holds only what went";

    ASSERT_TRUE(QFile::remove(url("a").toLocalFile()));
    ASSERT_TRUE(QFile::remove(url("e").toLocalFile()));
    // Two failures share one warning that gives their number, and the undo stack keeps just the
    // step for b and d.
    s().trash(urls({"a", "e"}));
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(s().toasts().toasts().back().title, "Couldn’t move 2 tracks to Trash");
    EXPECT_EQ(s().history().undoStack().size(), 1u) << "nothing went, nothing recorded";
}

// The test lays out its own folders, so it does the work of start() by hand. The local `session`
// hides the member, which is still set because lastToast() goes through it.
TEST_F(PlayerSessionRemoval, anAlbumPickedWholeGoesToTheTrashAsItsFolder)
{
    rig.files.testTrash.reset();
    PlayerSession &session = rig.start();
    this->session = &session;
    std::vector<Track> album = audioTracks({rig.dir.path("Music/Blue/01.wav"), rig.dir.path("Music/Blue/02.wav")});
    // A cover image does not keep the folder from going as a whole; the .docx in the second folder
    // does.
    rig.dir.write("Music/Blue/cover.jpg", "jpeg");
    std::vector<Track> mixed = audioTracks({rig.dir.path("Music/Mixed/01.wav"), rig.dir.path("Music/Mixed/02.wav")}, 2);
    rig.dir.write("Music/Mixed/notes.docx", "other");
    std::vector<Track> all = album;
    all.insert(all.end(), mixed.begin(), mixed.end());
    loadTracks(session, all);

    // The pick is made before trash() and names the same URLs: it is what marks these tracks as a
    // whole album rather than two single files.
    session.setPickedAlbum({album[0].url, album[1].url});
    session.trash({album[0].url, album[1].url});
    ASSERT_TRUE(waitForFileWork(session));
    EXPECT_FALSE(QDir(rig.dir.path("Music/Blue")).exists());
    EXPECT_EQ(lastToast().title, "Moved the album to Trash");
    EXPECT_EQ(lastToast().detail, "Blue");
    const auto *files = session.history().undoStack().back().as<UndoStep::Files>();
    // One entry stands for the whole folder. It carries the album's root and tracks, and its
    // action starts at the folder, not at a track.
    ASSERT_EQ(files->entries.size(), 1u);
    ASSERT_TRUE(files->entries[0].album.has_value());
    EXPECT_EQ(files->entries[0].album->root, rig.dir.url("Music/Blue"));
    EXPECT_EQ(files->entries[0].album->tracks, album);
    EXPECT_EQ(files->entries[0].action.startLocation(), rig.dir.url("Music/Blue"));
    const QString folderInTrash = inTrash(files->entries[0].action);
    EXPECT_TRUE(QFile::exists(folderInTrash + "/cover.jpg")) << "the folder went as one item";

    session.setPickedAlbum({mixed[0].url, mixed[1].url});
    session.trash({mixed[0].url, mixed[1].url});
    ASSERT_TRUE(waitForFileWork(session));
    EXPECT_TRUE(QFile::exists(rig.dir.path("Music/Mixed/notes.docx")));
    // Fetched again, since the second trash() has put a new step on top of the stack.
    files = session.history().undoStack().back().as<UndoStep::Files>();
    ASSERT_EQ(files->entries.size(), 2u);
    EXPECT_FALSE(files->entries[0].album.has_value());
    EXPECT_FALSE(inTrash(files->entries[0].action).isEmpty());
    EXPECT_EQ(lastToast().title, "Moved 2 tracks to Trash");
    EXPECT_EQ(lastToast().detail, "Its folder holds other files, so only the tracks went");
    EXPECT_TRUE(session.tracks().empty());

    // With "albumWithFolder" off an album picked whole goes track by track.
    std::vector<Track> more = audioTracks({rig.dir.path("Music/Red/01.wav"), rig.dir.path("Music/Red/02.wav")});
    loadTracks(session, more);
    rig.defaults->set(SettingKey::albumWithFolder, false);
    session.setPickedAlbum({more[0].url, more[1].url});
    session.trash({more[0].url, more[1].url});
    ASSERT_TRUE(waitForFileWork(session));
    EXPECT_TRUE(QDir(rig.dir.path("Music/Red")).exists());
    EXPECT_EQ(lastToast().title, "Moved 2 tracks to Trash");
    EXPECT_EQ(lastToast().detail, std::nullopt);
}

TEST_F(PlayerSessionRemoval, aURLListedTwiceLeavesWithBothItsTracks)
{
    start({"a", "b", "c"});
    std::vector<Track> tracks = s().tracks();
    Track twice = tracks[1];
    // The list becomes a b c b, with the second b at folder index 3.
    twice.folderIndex = 3;
    tracks.push_back(twice);
    loadTracks(s(), tracks);
    ASSERT_EQ(s().track(url("b"))->folderIndex, 1) << "the index keeps the first place";
    s().removeFromPlaylist(urls({"b"}));
    EXPECT_EQ(playlistNames(s()), "a c");
    // The folder index stays 2 although c is now second in the list; removal does not renumber
    // what stays.
    EXPECT_EQ(s().track(url("c"))->folderIndex, 2);
    EXPECT_EQ(s().track(url("b")), std::nullopt);

    // With one entry per track the index follows the tracks that moved up.
    s().removeFromPlaylist(urls({"a"}));
    EXPECT_EQ(playlistNames(s()), "c");
    // c has moved from position 1 to 0. A lookup still using the old position would miss it, so
    // the URL of the found track is checked.
    EXPECT_EQ(s().track(url("c"))->url, url("c"));
}

TEST_F(PlayerSessionRemoval, playingOnWalksTheVisibleListOnly)
{
    start();
    std::vector<Track> tracks = s().tracks();
    for (Track &t : tracks)
        t.title = (t.fileStem() == "c" ? "hidden " : "shown ") + t.fileStem();
    loadTracks(s(), tracks);
    s().setFilterText("shown");
    playing("b");
    s().removeFromPlaylist(urls({"b"}));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("d"); })) << "c is hidden";

    // A playing track the filter hides: playing on starts at the top of what is shown.
    s().setFilterText("");
    // The filter is lifted while c starts to play and then hides it again. c has no place in the
    // visible a, d, e, so playing on begins at a and not at d, its neighbour in the full list.
    playing("c");
    s().setFilterText("shown");
    s().removeFromPlaylist(urls({"c"}));
    ASSERT_TRUE(waitFor([&] { return s().playingID() == url("a"); }));
}
