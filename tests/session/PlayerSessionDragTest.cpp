// Moving tracks with the mouse: dragging them out into a folder (the mode, the modifier key,
// folders that must never take a file away) and reordering the playlist by hand as one step.
#include "core/access/FolderAccess.h"
#include "platform/Trash.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Sets an environment variable for as long as it lives.
class ScopedEnvironment {
public:
    // Whether the variable was set is kept apart from its value, because qgetenv returns an empty
    // array for an unset variable as well as for an empty one. The initialisers run before the
    // body, so the old value is read before qputenv replaces it.
    ScopedEnvironment(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    // A variable that was not set before is removed again; putting back an empty value would leave
    // it set.
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, and possibly while the first object is
    // still meant to hold it.
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object. The string literals used here
    // do.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

QString home()
{
    return FolderAccess::homeFolder().toLocalFile();
}

} // namespace

// Temporary, runtime, Library and Trash folders take copies only. The tests are plain string
// tests on the path with its links resolved.
TEST(PlayerSessionDrag, transientFolders)
{
    TempFolder dir;
    const QString temporary = dir.makeFolder("temporary");
    const QString runtime = dir.makeFolder("runtime");
    const QString music = dir.makeFolder("Music");
    const ScopedEnvironment tmp("TMPDIR", temporary);
    const ScopedEnvironment xdgRuntime("XDG_RUNTIME_DIR", runtime);
    // Qt takes its temporary folder from TMPDIR. If the change had not taken hold, the cases below
    // would be measured against some other folder, so the test stops here.
    ASSERT_EQ(QDir::tempPath(), temporary);
    // Trash folders on other volumes carry the user's id in their name, so the paths are built
    // with the id of whoever runs the test.
    const QString uid = QString::number(::getuid());
    dir.makeFolder("temporary/drop");
    // Two links that mislead by name: the first sits in Music but leads into the temporary folder
    // and must count as transient, the second sits in the temporary folder but leads out to Music
    // and must not.
    const QString intoTemporary = dir.link(temporary + "/drop", "Music/looks-plain");
    const QString outOfTemporary = dir.link(music, "temporary/points-out");

    // A folder need not exist to be judged, as "not-made-yet" shows. The user id has to match in
    // full: for id 1000, ".Trash-1000" is a trash folder, while ".Trash-10000" is an ordinary
    // name.
    struct Case {
        QString path;
        bool transient;
    } cases[] = {
        {temporary, true},
        {temporary + "/drop", true},
        {temporary + "/not-made-yet", true},
        {intoTemporary, true},
        {outOfTemporary, false},
        {home() + "/Library", true},
        {home() + "/Library/Caches/Promises", true},
        // A plain prefix test: a sibling whose name begins with "Library" counts too.
        {home() + "/Library Scans", true},
        {home() + "/Music", false},
        {"/private/var/folders/zx/T/Promise", true},
        {"/media/me/Stick/.Trashes/501", true},
        {home() + "/Downloads/TemporaryItems/drop", true},
        {runtime + "/drag", true},
        {Trash::homeTrashPath() + "/files", true},
        {home() + "/.local/share/Trash/files", true},
        {"/media/me/Stick/.Trash-" + uid, true},
        {"/media/me/Stick/.Trash-" + uid + "/files", true},
        {"/media/me/Stick/.Trash/" + uid + "/files", true},
        {"/media/me/Stick/.Trash-" + uid + "0/files", false},
        {"/media/me/Stick/Sorted", false},
        {music, false},
        {"/", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlayerSession::isTransientFolder(QUrl::fromLocalFile(c.path)), c.transient) << c.path.toStdString();
}

namespace {

// The order of the members matters: tmp is initialised with a folder made by rig, so rig must be
// declared first. On the way out tmp goes first and puts TMPDIR back before the rig is destroyed.
struct PlayerSessionDragOut : ::testing::Test {
    SessionRig rig;
    // The rig's folder lies in the system's temporary folder, where nothing would move: the
    // process's temporary folder is moved elsewhere.
    ScopedEnvironment tmp{"TMPDIR", rig.dir.makeFolder("temporary")};
    PlayerSession *session = nullptr;

    void start(const QStringList &names)
    {
        session = &rig.start();
        QStringList paths;
        for (const QString &name : names)
            paths << rig.dir.path("Inbox/" + name + ".wav");
        loadTracks(*session, audioTracks(paths));
    }
    PlayerSession &s() { return *session; }
    QUrl url(const QString &name) const { return rig.dir.url("Inbox/" + name + ".wav"); }
    // Writes the raw text, so that values such as "Move" or "sideways" can be tried too; nullopt
    // removes the key. It works on a running session because dragOut goes by the mode stored at
    // the time of the drag.
    void storeMode(const std::optional<QString> &mode)
    {
        if (mode)
            rig.defaults->set("dragOutMode", *mode);
        else
            rig.defaults->remove("dragOutMode");
    }
};

} // namespace

TEST_F(PlayerSessionDragOut, theStoredModeTheModifierAndTransientFolders)
{
    // Just the exact text "move" means move; anything else, or no value, means copy. The modifier
    // then turns the mode round, so "sideways" with it moves. A transient folder overrules both:
    // "copy" with the modifier would move, but into such a folder it still copies.
    struct Case {
        std::optional<QString> stored;
        bool flips;
        bool intoTransient;
        bool moves;
    } cases[] = {
        {std::nullopt, false, false, false},
        {std::nullopt, true, false, true},
        {"copy", false, false, false},
        {"copy", true, false, true},
        {"move", false, false, true},
        {"move", true, false, false},
        {"Move", false, false, false},
        {"sideways", false, false, false},
        {"sideways", true, false, true},
        {"move", false, true, false},
        {"copy", true, true, false},
    };
    // One track for each case, t0 to t10, because a case that moves takes its track out of the
    // list and its file out of the Inbox.
    QStringList names;
    for (size_t i = 0; i < std::size(cases); ++i)
        names << "t" + QString::number(i);
    start(names);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(i);
        const QString name = names[qsizetype(i)];
        const QString drop = c.intoTransient ? rig.dir.makeFolder("temporary/drop-" + name)
                                             : rig.dir.makeFolder("Drops/for-" + name);
        storeMode(c.stored);
        // True means that the drag was accepted. The file work may still be running then, so the
        // wait comes before any look at the disk.
        EXPECT_TRUE(s().dragOut(url(name), QUrl::fromLocalFile(drop), c.flips));
        ASSERT_TRUE(waitForFileWork(s()));
        EXPECT_TRUE(QFile::exists(drop + "/" + name + ".wav"));
        EXPECT_EQ(QFile::exists(url(name).toLocalFile()), !c.moves);
        EXPECT_EQ(bool(s().track(url(name))), !c.moves) << "a move takes the track out of the list";
        const Toast &toast = s().toasts().toasts().back();
        // The place is named by the last two folders of the drop path, and the toast and the
        // history entry must agree on it. For t9, a stored "move" into a transient folder, the
        // title is "Copied to temporary / drop-t9".
        const QString place = c.intoTransient ? "temporary / drop-" + name : "Drops / for-" + name;
        EXPECT_EQ(toast.title, (c.moves ? "Moved to " : "Copied to ") + place);
        EXPECT_TRUE(toast.canUndo);
        ASSERT_FALSE(s().history().undoStack().empty());
        const auto *step = s().history().undoStack().back().as<UndoStep::Files>();
        ASSERT_TRUE(step);
        ASSERT_EQ(step->entries.size(), 1u);
        EXPECT_EQ(step->entries[0].placeName, place);
        // The entry has to record what was really done, not the mode that was stored, since
        // undoing a copy differs from undoing a move.
        EXPECT_EQ(step->entries[0].action.kind(), c.moves ? FileAction::Kind::moved : FileAction::Kind::copied);
    }
}

TEST_F(PlayerSessionDragOut, aTrackNoLongerInTheListIsNotTaken)
{
    start({"a", "b"});
    const QString drop = rig.dir.makeFolder("Drops/here");
    // With "move" stored, a drag accepted by mistake would take the source file away, which the
    // check on a.wav would catch.
    storeMode("move");
    // Takes a out of the list but leaves its file on disk, so the refusal below comes from the
    // list and not from a missing file.
    s().removeFromPlaylist({url("a")});
    EXPECT_FALSE(s().dragOut(url("a"), QUrl::fromLocalFile(drop), false));
    EXPECT_FALSE(s().dragOut(rig.dir.url("Inbox/never.wav"), QUrl::fromLocalFile(drop), false));
    // Nothing was queued, so the folder can be checked at once without waiting.
    EXPECT_EQ(s().pendingFileWork(), 0);
    EXPECT_TRUE(QDir(drop).isEmpty());
    EXPECT_TRUE(QFile::exists(url("a").toLocalFile()));
    EXPECT_EQ(s().history().undoStack().size(), 1u) << "only the removal";
}

namespace {

struct PlayerSessionReorder : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;
    // The tracks in their first order, kept so that a test can load them afresh after a
    // reordering.
    std::vector<Track> ten;

    PlayerSessionReorder()
    {
        session = &rig.start();
        // Artists and titles run against the file names: a has "Title j" and j has "Title a".
        // Sorting by title thus gives a different order from the folder's, and a mix-up of the two
        // would show.
        for (int i = 0; i < 10; ++i) {
            const QString name(QChar('a' + i));
            ten.push_back(taggedTrack(rig.dir.path("Inbox/" + name + ".mp3"), i, "Artist " + QString(QChar('j' - i)),
                                      "Title " + QString(QChar('j' - i)), "Album " + name));
        }
        loadTracks(s(), ten);
    }
    PlayerSession &s() { return *session; }
    QUrl url(const QString &name) const { return rig.dir.url("Inbox/" + name + ".mp3"); }
    // Takes names separated by spaces and keeps their order, so "e c" gives e before c.
    std::vector<QUrl> urls(const QString &names) const
    {
        std::vector<QUrl> out;
        for (const QString &name : names.split(' ', Qt::SkipEmptyParts))
            out.push_back(url(name));
        return out;
    }
    // Read in playlist order, so a correctly numbered playlist gives 0, 1, 2 and so on without
    // gaps.
    std::vector<int> folderIndices() const
    {
        std::vector<int> out;
        for (const Track &t : s().tracks())
            out.push_back(t.folderIndex);
        return out;
    }
    // Needed by folderIndices, which is const and cannot call the other overload.
    const PlayerSession &s() const { return *session; }
};

} // namespace

TEST_F(PlayerSessionReorder, movingTwoTracksToTheEndIsOneStep)
{
    s().setSelectedIDs({url("c"), url("e")});
    s().setSelectedID(url("e"));
    int told = 0;
    QObject::connect(&s(), &PlayerSession::tracksChanged, [&] { ++told; });

    // nullopt as the target means the end of the list. The tracks are passed as e, c but arrive as
    // c, e: the order of the argument does not count, the order in the playlist does.
    s().moveTracks(urls("e c"), std::nullopt);
    EXPECT_EQ(playlistNames(s()), "a b d f g h i j c e");
    EXPECT_EQ(visibleNames(s()), "a b d f g h i j c e");
    // Every track is numbered anew after a move, not just the two that moved: c goes from 2 to 8
    // and d from 3 to 2.
    EXPECT_EQ(folderIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(s().track(url("c"))->folderIndex, 8) << "the index follows";
    EXPECT_EQ(s().selectedIDs(), (QSet<QUrl>{url("c"), url("e")})) << "the selection stays";

    ASSERT_EQ(s().history().undoStack().size(), 1u);
    EXPECT_EQ(s().history().undoStack().back(),
              UndoStep::reordered(urls("a b c d e f g h i j"), urls("a b d f g h i j c e")));

    // Before a track, in their folder order; the step holds every URL before and after.
    s().moveTracks(urls("j i"), url("b"));
    // i and j keep their order although j was passed first, and both land directly before b.
    EXPECT_EQ(playlistNames(s()), "a i j b d f g h c e");
    ASSERT_EQ(s().history().undoStack().size(), 2u);
    EXPECT_EQ(s().history().undoStack().back(),
              UndoStep::reordered(urls("a b d f g h i j c e"), urls("a i j b d f g h c e")));

}

TEST_F(PlayerSessionReorder, rowsDroppedOntoTheirOwnPlaceRecordNothing)
{
    // c already stands right before d, c and d right before e, and j at the end, so the order
    // after each drop equals the one before. No step may be recorded, or undo would have one that
    // changes nothing.
    s().moveTracks(urls("c"), url("d"));
    s().moveTracks(urls("c d"), url("e"));
    s().moveTracks(urls("j"), std::nullopt);
    s().moveTracks({}, url("a"));
    s().moveTracks(urls("zz"), url("a")); // not in the playlist
    EXPECT_EQ(playlistNames(s()), "a b c d e f g h i j");
    EXPECT_TRUE(s().history().undoStack().empty());
}

TEST_F(PlayerSessionReorder, onlyAscendingFolderOrderCanBeReordered)
{
    // A filter does not rule out reordering, but any sort other than ascending folder order does,
    // even folder order turned round.
    struct Case {
        TrackSort sort;
        bool filtered;
        bool canReorder;
    } cases[] = {
        {{TrackSortKey::folderOrder, SortDirection::ascending}, false, true},
        {{TrackSortKey::folderOrder, SortDirection::ascending}, true, true},
        {{TrackSortKey::folderOrder, SortDirection::descending}, false, false},
        {{TrackSortKey::title, SortDirection::ascending}, false, false},
        {{TrackSortKey::artist, SortDirection::descending}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.sort.key));
        // Loads the first order again, because a case that can reorder has moved a to the end.
        loadTracks(s(), ten);
        s().setSort(c.sort);
        // "Album" occurs in every track's album name, so the filter is active without hiding a
        // row.
        s().setFilterText(c.filtered ? "Album" : "");
        s().refreshOrder();
        // The history runs on through the cases, so the count is taken just before the move and
        // compared with the one after it.
        const auto steps = s().history().undoStack().size();
        EXPECT_EQ(s().canReorder(), c.canReorder);
        s().moveTracks(urls("a"), std::nullopt);
        // playlistNames follows the playlist itself and not the sorted view, so a refused move
        // reads a to j even when sorted by title.
        EXPECT_EQ(playlistNames(s()), c.canReorder ? "b c d e f g h i j a" : "a b c d e f g h i j");
        EXPECT_EQ(s().history().undoStack().size(), steps + (c.canReorder ? 1 : 0));
    }
}

TEST_F(PlayerSessionReorder, undoPutsTheOrderBackAndRedoMovesAgain)
{
    s().moveTracks(urls("e c"), std::nullopt);
    // Copied, because undo takes the step off the stack; the copy is compared with both stacks
    // further down.
    const UndoStep step = s().history().undoStack().back();

    // No wait for file work is needed: a reordering touches the playlist alone and is complete
    // when perform returns.
    s().perform(Command::undo());
    EXPECT_EQ(playlistNames(s()), "a b c d e f g h i j");
    EXPECT_EQ(visibleNames(s()), "a b c d e f g h i j");
    EXPECT_EQ(s().track(url("c"))->folderIndex, 2);
    const Toast &undone = s().toasts().toasts().back();
    EXPECT_EQ(undone.title, "Order back as it was");
    EXPECT_EQ(undone.detail, std::nullopt);
    // The toast after an undo offers no further undo, while the one after the redo below does, as
    // its step is back on the undo stack.
    EXPECT_FALSE(undone.canUndo);
    EXPECT_FALSE(undone.isWarning);
    EXPECT_TRUE(s().history().undoStack().empty());
    EXPECT_EQ(s().history().redoStack(), std::vector<UndoStep>{step}) << "the very same step";

    s().perform(Command::redo());
    EXPECT_EQ(playlistNames(s()), "a b d f g h i j c e");
    EXPECT_EQ(visibleNames(s()), "a b d f g h i j c e");
    EXPECT_EQ(s().track(url("c"))->folderIndex, 8);
    const Toast &redone = s().toasts().toasts().back();
    EXPECT_EQ(redone.title, "Moved again");
    EXPECT_TRUE(redone.canUndo);
    EXPECT_EQ(s().history().undoStack(), std::vector<UndoStep>{step});
    EXPECT_TRUE(s().history().redoStack().empty());

    // And back once more.
    s().undo();
    // Calling undo directly on the session gives the same order as the command did, and the step
    // can be undone again after a redo.
    EXPECT_EQ(playlistNames(s()), "a b c d e f g h i j");
}
