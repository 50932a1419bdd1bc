// Undo and redo of every kind of file action on real files, through the desktop Trash (inside
// the test's own data folder) and through a plain test trash folder.
#include "core/files/FileActions.h"
#include "platform/FileSystem.h"
#include "platform/LocalPath.h"
#include "platform/SystemError.h"
#include "platform/Trash.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Thrown.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::contents;
using moravel::test::Tree;
using moravel::test::treeOf;
using moravel::test::entries;
using moravel::test::systemErrorOf;
using moravel::test::thrown;

namespace {

// Every item in the Trash has its record and every record its item: a put-back that left its
// .trashinfo behind would show here.
void expectTrashInOrder(const QString &trash)
{
    QStringList records;
    for (const QString &info : entries(trash + "/info")) {
        EXPECT_TRUE(info.endsWith(".trashinfo")) << info.toStdString();
        records << info.chopped(int(qstrlen(".trashinfo")));
    }
    // Sorted again because cutting the suffix can change the order: "Album (2).trashinfo" comes
    // before "Album.trashinfo", but "Album" before "Album (2)".
    records.sort(Qt::CaseSensitive);
    EXPECT_EQ(records.join(" | ").toStdString(), entries(trash + "/files").join(" | ").toStdString());
}

// Each test starts with an empty desktop Trash inside the test process's own data folder.
class FileActionsUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands before the removal: when it fails, the next line is not reached and the test body
        // does not run.
        ASSERT_TRUE(m_trash.startsWith(QDir::tempPath())) << "the tests must not reach the user's own Trash";
        FileSystem::removeItem(m_trash);
    }

    const QString m_trash = Trash::homeTrashPath();
};

// The desktop Trash keeps a record beside each item; a plain test folder holds just the items.
enum class TrashKind { desktop, testFolder };

struct RoundTrip {
    // Also decides where the row runs: a name that begins with "move" gets a second run as if on
    // another drive.
    const char *name;
    // Does the action on the tree laid out by the test and returns the record to undo. The
    // FileActions it is given already carries the choice of trash and drive.
    std::function<FileAction(TempFolder &, const FileActions &)> perform;
    bool keepsRecordThroughUndo; // undo gives back the record it was given, names being free
};

const RoundTrip roundTrips[] = {
    {"trash a file", [](TempFolder &f, const FileActions &files) { return files.trash(f.url("Music/a.mp3")); }, true},
    {"trash a folder", [](TempFolder &f, const FileActions &files) { return files.trash(f.url("Music/Album")); }, true},
    {"move a file",
     [](TempFolder &f, const FileActions &files) {
         // The outcome holds an action here because Sorted starts empty: the send meets no clash
         // and ends as done. A row that could end otherwise must not dereference it.
         return *files.move(f.url("Music/a.mp3"), f.url("Sorted"), NameClash::keepBoth).action;
     },
     true},
    {"move a folder",
     [](TempFolder &f, const FileActions &files) {
         return *files.moveFolder(f.url("Music/Album"), f.url("Sorted"), NameClash::keepBoth).action;
     },
     true},
    {"copy a file",
     [](TempFolder &f, const FileActions &files) {
         return *files.copy(f.url("Music/a.mp3"), f.url("Sorted"), NameClash::keepBoth).action;
     },
     true},
    {"copy a folder",
     [](TempFolder &f, const FileActions &files) {
         return *files.copyFolder(f.url("Music/Album"), f.url("Sorted"), NameClash::keepBoth).action;
     },
     true},
    {"rename", [](TempFolder &f, const FileActions &files) { return *files.rename(f.url("Music/a.mp3"), "b.mp3"); },
     true},
    {"change letter case",
     [](TempFolder &f, const FileActions &files) { return *files.rename(f.url("Music/track.mp3"), "Track.mp3"); }, true},
    // The converter is not ours to run here: its output is made by hand, with the record it
    // would give.
    {"convert, keeping the source",
     [](TempFolder &f, const FileActions &) {
         f.write("Music/song.mp3", "converted");
         return FileAction::converted(f.url("Music/song.wav"), f.url("Music/song.mp3"), std::nullopt, false);
     },
     false},
    {"convert, removing the source",
     [](TempFolder &f, const FileActions &files) {
         // The output is written before the source goes, and the place the source got in the Trash
         // is passed on, since undo fetches the source from there.
         f.write("Music/song.mp3", "converted");
         const FileAction trashed = files.trash(f.url("Music/song.wav"));
         return FileAction::converted(f.url("Music/song.wav"), f.url("Music/song.mp3"),
                                      trashed.as<FileAction::Trashed>()->trashed, true);
     },
     false},
};

} // namespace

TEST_F(FileActionsUndo, everyActionGoesThroughUndoRedoUndoAndEndsWhereItStarted)
{
    for (const TrashKind trashKind : {TrashKind::desktop, TrashKind::testFolder}) {
        for (const bool otherDrive : {false, true}) {
            for (const RoundTrip &trip : roundTrips) {
                // Only moves take another path between drives.
                if (otherDrive && !QString(trip.name).startsWith("move"))
                    continue;
                SCOPED_TRACE(std::string(trip.name) + (trashKind == TrashKind::desktop ? ", desktop Trash" : ", test trash")
                             + (otherDrive ? ", as if on another drive" : ""));
                // Fresh folders for each run. The test trash lies outside root, so what is trashed
                // does not show up in the trees compared below.
                TempFolder root, testTrash;
                root.write("Music/a.mp3", "alpha");
                root.write("Music/track.mp3", "track");
                root.write("Music/song.wav", "wave");
                root.write("Music/Album/01.mp3", "one");
                root.write("Music/Album/CD 2/02.mp3", "two");
                root.makeFolder("Sorted");
                FileActions files;
                files.treatsEveryFolderAsAnotherDrive = otherDrive;
                if (trashKind == TrashKind::testFolder)
                    files.testTrash = testTrash.url();

                const Tree start = treeOf(root.path());
                const FileAction action = trip.perform(root, files);
                const Tree done = treeOf(root.path());
                // If the action had changed nothing, start and done would be equal and the checks
                // below would pass without proving anything.
                ASSERT_NE(done, start);

                // Each step gets the record the step before returned, since an undo or redo may
                // leave items in other places than the first record says.
                const FileAction undone = files.undo(action);
                EXPECT_EQ(treeOf(root.path()), start);
                // A conversion's record does change: after undo its output is the file in the
                // Trash, and a source that was trashed is no longer named as such.
                if (trip.keepsRecordThroughUndo) {
                    EXPECT_EQ(undone, action);
                }
                expectTrashInOrder(m_trash);

                const FileAction redone = files.redo(undone);
                EXPECT_EQ(treeOf(root.path()), done);
                // These can send an item to the Trash anew, and the place it gets there is not
                // part of what this test promises, so their trees alone are compared.
                if (action.kind() != FileAction::Kind::trashed && action.kind() != FileAction::Kind::converted) {
                    EXPECT_EQ(redone, action);
                }

                files.undo(redone);
                EXPECT_EQ(treeOf(root.path()), start);
                expectTrashInOrder(m_trash);
                // Undoing a copy or a conversion leaves a file in the Trash. Left there, it would
                // push the next item of that name to a number.
                QDir(m_trash).removeRecursively();
            }
        }
    }
}

// Names from an old archive that are not UTF-8 keep their own bytes through every action and
// its undo and redo: nothing lands under a name made of replacement characters, and the Trash
// keeps each item's record.
TEST_F(FileActionsUndo, namesThatAreNotUtf8KeepTheirBytesThroughEveryActionAndItsUndo)
{
    // The byte E9 is é in Latin-1 but no valid UTF-8 before a space. The space also ends the hex
    // escape: a letter from a to f right after it would be read as part of the number.
    const QString track = LocalPath::decode("Beyonc\xe9 - Halo.mp3");
    const QString album = LocalPath::decode("Caf\xe9 del Mar");
    const QString live = LocalPath::decode("Beyonc\xe9 (live).mp3");
    struct Step {
        const char *name;
        std::function<FileAction(TempFolder &, const FileActions &)> perform;
    };
    // The lambdas hold track, album and live by reference, so this table must not outlive them.
    const Step steps[] = {
        {"trash a file", [&](TempFolder &f, const FileActions &files) { return files.trash(f.url("Music/" + track)); }},
        {"trash a folder", [&](TempFolder &f, const FileActions &files) { return files.trash(f.url("Music/" + album)); }},
        {"move a file",
         [&](TempFolder &f, const FileActions &files) {
             return *files.move(f.url("Music/" + track), f.url("Sorted"), NameClash::keepBoth).action;
         }},
        {"move a folder",
         [&](TempFolder &f, const FileActions &files) {
             return *files.moveFolder(f.url("Music/" + album), f.url("Sorted"), NameClash::keepBoth).action;
         }},
        {"copy a file",
         [&](TempFolder &f, const FileActions &files) {
             return *files.copy(f.url("Music/" + track), f.url("Sorted"), NameClash::keepBoth).action;
         }},
        {"rename to another such name",
         [&](TempFolder &f, const FileActions &files) { return *files.rename(f.url("Music/" + track), live); }},
        {"rename to a plain name",
         [&](TempFolder &f, const FileActions &files) { return *files.rename(f.url("Music/" + track), "Halo.mp3"); }},
    };
    for (const bool otherDrive : {false, true}) {
        for (const Step &step : steps) {
            SCOPED_TRACE(std::string(step.name) + (otherDrive ? ", as if on another drive" : ""));
            TempFolder root;
            root.write("Music/" + track, "halo");
            // The file inside the folder has such a name too, so the folder steps also test names
            // met while walking a tree.
            root.write("Music/" + album + "/01 " + track, "one");
            root.makeFolder("Sorted");
            FileActions files;
            files.treatsEveryFolderAsAnotherDrive = otherDrive;

            const Tree start = treeOf(root.path());
            const FileAction action = step.perform(root, files);
            const Tree done = treeOf(root.path());
            ASSERT_NE(done, start);
            // Lossy decoding would put U+FFFD in place of the byte, and the name on disk could no
            // longer be matched to the old one.
            for (const auto &[name, bytes] : done)
                EXPECT_FALSE(name.contains(QChar::ReplacementCharacter)) << "a name lost its bytes";
            files.undo(files.redo(files.undo(action)));
            EXPECT_EQ(treeOf(root.path()), start);
            expectTrashInOrder(m_trash);
            FileSystem::removeItem(m_trash); // Qt cannot name what lies there
        }
    }
    // The Trash's record holds the bytes, escaped, as file managers read them back.
    TempFolder root;
    root.write("Music/" + track, "halo");
    FileActions().trash(root.url("Music/" + track));
    const QByteArray record = contents(m_trash + "/info/" + track + ".trashinfo");
    // In the record the byte stands as %E9 and a space as %20 while slashes stay; the line end in
    // the text shows that nothing follows the name.
    EXPECT_TRUE(record.contains("/Music/Beyonc%E9%20-%20Halo.mp3\n")) << record.toStdString();
}

TEST_F(FileActionsUndo, trashedItemsComeBackUnderAFreeNameWhenTheirsWasTaken)
{
    TempFolder root;
    root.write("Music/x.mp3", "trashed one");
    root.write("Music/Album/01.mp3", "one");
    const FileActions files;
    const FileAction file = files.trash(root.url("Music/x.mp3"));
    const FileAction folder = files.trash(root.url("Music/Album"));
    // Both old places are taken before the undo, the folder's by a file: what holds a name makes
    // no difference, only that it is held.
    root.write("Music/x.mp3", "newcomer");
    root.write("Music/Album", "a file holding the folder's name");

    const FileAction back = files.undo(file);
    // The record changes in its first part alone: the original is now where the file came back,
    // and the second still names the place in the Trash it has left.
    EXPECT_EQ(back, FileAction::trashed(root.url("Music/x (2).mp3"), file.as<FileAction::Trashed>()->trashed));
    EXPECT_EQ(files.undo(folder),
              FileAction::trashed(root.url("Music/Album (2)"), folder.as<FileAction::Trashed>()->trashed));
    EXPECT_EQ(treeOf(root.path("Music")), (Tree {{"x.mp3", "newcomer"},
                                                 {"x (2).mp3", "trashed one"},
                                                 {"Album", "a file holding the folder's name"},
                                                 {"Album (2)", "<folder>"},
                                                 {"Album (2)/01.mp3", "one"}}));
    EXPECT_EQ(entries(m_trash + "/info"), QStringList());
    EXPECT_EQ(entries(m_trash + "/files"), QStringList());

    // Redo sends the restored item, under the name it came back with, to the Trash again.
    const FileAction again = files.redo(back);
    // Redo is given back and not file, which still says x.mp3: with that one it would trash the
    // newcomer.
    EXPECT_EQ(again.as<FileAction::Trashed>()->original, root.url("Music/x (2).mp3"));
    EXPECT_EQ(entries(m_trash + "/files"), QStringList({"x (2).mp3"}));
    expectTrashInOrder(m_trash);
}

TEST_F(FileActionsUndo, movedItemsComeBackUnderAFreeNameAndRedoFindsOneAgain)
{
    for (const bool otherDrive : {false, true}) {
        SCOPED_TRACE(otherDrive ? "as if on another drive" : "one drive");
        TempFolder root;
        root.write("Music/x.mp3", "sent");
        root.write("Music/Album/01.mp3", "one");
        root.makeFolder("Sorted");
        FileActions files;
        files.treatsEveryFolderAsAnotherDrive = otherDrive;
        const FileAction file = *files.move(root.url("Music/x.mp3"), root.url("Sorted"), NameClash::keepBoth).action;
        const FileAction folder =
            *files.moveFolder(root.url("Music/Album"), root.url("Sorted"), NameClash::keepBoth).action;
        // Takes the old places again, this time with an empty folder for Album, which must not be
        // filled with the returning one.
        root.write("Music/x.mp3", "newcomer");
        root.makeFolder("Music/Album");

        const FileAction fileBack = files.undo(file);
        const FileAction folderBack = files.undo(folder);
        // The start is the free name taken on return; the destination stays as it was, because
        // redo aims at it again.
        EXPECT_EQ(fileBack, FileAction::moved(root.url("Music/x (2).mp3"), root.url("Sorted/x.mp3")));
        EXPECT_EQ(folderBack, FileAction::moved(root.url("Music/Album (2)"), root.url("Sorted/Album")));
        EXPECT_EQ(treeOf(root.path("Sorted")), Tree());

        // Meanwhile the destination has gained a file of that name: redo takes the next free one.
        root.write("Sorted/x.mp3", "other");
        EXPECT_EQ(files.redo(fileBack), FileAction::moved(root.url("Music/x (2).mp3"), root.url("Sorted/x (2).mp3")));
        // Redo goes by the recorded destination, not by the current name: Album (2) becomes plain
        // Album again. The file before it wanted x.mp3 in the same way and got x (2).mp3 because
        // that was taken, not because of its current name.
        EXPECT_EQ(files.redo(folderBack), FileAction::moved(root.url("Music/Album (2)"), root.url("Sorted/Album")));
        EXPECT_EQ(treeOf(root.path()), (Tree {{"Music", "<folder>"},
                                              {"Music/x.mp3", "newcomer"},
                                              {"Music/Album", "<folder>"},
                                              {"Sorted", "<folder>"},
                                              {"Sorted/x.mp3", "other"},
                                              {"Sorted/x (2).mp3", "sent"},
                                              {"Sorted/Album", "<folder>"},
                                              {"Sorted/Album/01.mp3", "one"}}));
    }
}

TEST_F(FileActionsUndo, aChangeOfLetterCaseGoesBackToExactlyTheOldName)
{
    TempFolder root;
    root.write("Music/a.mp3", "a");
    const FileActions files;
    const FileAction renamed = *files.rename(root.url("Music/a.mp3"), "A.mp3");
    const FileAction back = files.undo(renamed);
    // No number is tried here: a change of case goes back to the one exact name, with start and
    // end as in the first record.
    EXPECT_EQ(back, FileAction::renamed(root.url("Music/a.mp3"), root.url("Music/A.mp3")));
    EXPECT_EQ(entries(root.path("Music")), QStringList({"a.mp3"}));

    // A plain rename whose old name is taken meanwhile comes back under a free one, and redo
    // never goes over a file that has taken the new name.
    const FileAction toB = *files.rename(root.url("Music/a.mp3"), "b.mp3");
    root.write("Music/a.mp3", "newcomer");
    const FileAction fromB = files.undo(toB);
    // a.mp3 is held by the newcomer, so the file returns as a (2).mp3. The second part stays
    // b.mp3, which is what redo then tries first.
    EXPECT_EQ(fromB, FileAction::renamed(root.url("Music/a (2).mp3"), root.url("Music/b.mp3")));
    root.write("Music/b.mp3", "another newcomer");
    EXPECT_EQ(files.redo(fromB), FileAction::renamed(root.url("Music/a (2).mp3"), root.url("Music/b (2).mp3")));
    // The bytes "a" have gone from a.mp3 to A.mp3 and back, to b.mp3, to a (2).mp3 and at last to
    // b (2).mp3.
    EXPECT_EQ(treeOf(root.path("Music")),
              (Tree {{"a.mp3", "newcomer"}, {"b.mp3", "another newcomer"}, {"b (2).mp3", "a"}}));
}

TEST_F(FileActionsUndo, aCopyGoesToTheTrashAndRedoMakesAFreshOne)
{
    TempFolder root;
    root.write("Music/a.mp3", "alpha");
    root.makeFolder("Sorted");
    const FileActions files;
    const FileAction copied = *files.copy(root.url("Music/a.mp3"), root.url("Sorted"), NameClash::keepBoth).action;
    // The record stays as it was although the copy is now in the Trash: redo copies the source
    // again and does not need the trashed one.
    EXPECT_EQ(files.undo(copied), copied);
    EXPECT_EQ(entries(m_trash + "/files"), QStringList({"a.mp3"}));
    EXPECT_EQ(files.redo(copied), copied);
    EXPECT_EQ(treeOf(root.path("Sorted")), (Tree {{"a.mp3", "alpha"}}));
    EXPECT_EQ(entries(m_trash + "/files"), QStringList({"a.mp3"})) << "the trashed copy stays where it is";
}

TEST_F(FileActionsUndo, aConversionKeepsItsSourceUnlessItWasSetToRemoveIt)
{
    TempFolder root;
    root.write("Music/song.wav", "wave");
    root.write("Music/song.mp3", "converted");
    const FileActions files;
    const FileAction kept = FileAction::converted(root.url("Music/song.wav"), root.url("Music/song.mp3"), std::nullopt, false);
    const FileAction undone = files.undo(kept);
    // The output now points into the Trash. That is how redo finds the file and brings it back
    // without converting again.
    EXPECT_EQ(undone, FileAction::converted(root.url("Music/song.wav"), QUrl::fromLocalFile(m_trash + "/files/song.mp3"),
                                            std::nullopt, false));
    EXPECT_EQ(treeOf(root.path("Music")), (Tree {{"song.wav", "wave"}}));
    // Redo takes the output out of the Trash, so the record is the first one again and the Trash
    // ends empty, unlike after a redone copy.
    EXPECT_EQ(files.redo(undone), kept);
    EXPECT_EQ(treeOf(root.path("Music")), (Tree {{"song.wav", "wave"}, {"song.mp3", "converted"}}));
    expectTrashInOrder(m_trash);
    EXPECT_EQ(entries(m_trash + "/files"), QStringList());

    // Removing the source: undo brings it back under a free name when its own was taken, and
    // redo sends it to the Trash again.
    const FileAction removing = FileAction::converted(root.url("Music/song.wav"), root.url("Music/song.mp3"),
                                                      files.trash(root.url("Music/song.wav")).as<FileAction::Trashed>()->trashed,
                                                      true);
    root.write("Music/song.wav", "newcomer");
    const FileAction back = files.undo(removing);
    // Three things change at once: the source is song (2).wav, the output lies in the Trash and no
    // trashed source is named. The flag stays true, and it tells redo to trash the source again.
    EXPECT_EQ(back, FileAction::converted(root.url("Music/song (2).wav"), QUrl::fromLocalFile(m_trash + "/files/song.mp3"),
                                          std::nullopt, true));
    EXPECT_EQ(treeOf(root.path("Music")), (Tree {{"song.wav", "newcomer"}, {"song (2).wav", "wave"}}));
    const FileAction again = files.redo(back);
    // The output gets its old name and not song (2).mp3, for it is numbered on its own and
    // song.mp3 is free. The source goes to the Trash under its current name.
    EXPECT_EQ(again, FileAction::converted(root.url("Music/song (2).wav"), root.url("Music/song.mp3"),
                                           QUrl::fromLocalFile(m_trash + "/files/song (2).wav"), true));
    EXPECT_EQ(treeOf(root.path("Music")), (Tree {{"song.wav", "newcomer"}, {"song.mp3", "converted"}}));
    expectTrashInOrder(m_trash);
}

// Whatever an undo or redo must start from is checked first: when it is gone, nothing moves.
TEST_F(FileActionsUndo, aMissingStartingItemChangesNothing)
{
    struct Case {
        const char *name;
        bool undoes;
        std::function<FileAction(TempFolder &)> record; // over the tree made below
        // Path under the root that the error must name. The other items the step starts from
        // exist, so nothing else can be what is reported.
        const char *missing;
    };
    const Case cases[] = {
        {"undo trashed", true, [](TempFolder &f) { return FileAction::trashed(f.url("Music/gone.mp3"), f.url("Bin/gone.mp3")); },
         "Bin/gone.mp3"},
        {"undo moved", true, [](TempFolder &f) { return FileAction::moved(f.url("Music/a.mp3"), f.url("Sorted/gone.mp3")); },
         "Sorted/gone.mp3"},
        {"undo copied", true, [](TempFolder &f) { return FileAction::copied(f.url("Music/a.mp3"), f.url("Sorted/gone.mp3")); },
         "Sorted/gone.mp3"},
        {"undo renamed", true, [](TempFolder &f) { return FileAction::renamed(f.url("Music/a.mp3"), f.url("Music/gone.mp3")); },
         "Music/gone.mp3"},
        {"undo converted, output gone", true,
         [](TempFolder &f) { return FileAction::converted(f.url("Music/a.mp3"), f.url("Music/gone.flac"), std::nullopt, false); },
         "Music/gone.flac"},
        // The output must not go to the Trash when the source cannot come back.
        {"undo converted, trashed source gone", true,
         [](TempFolder &f) {
             // Music/a.mp3 plays the output and is there. An undo that trashed it before looking
             // for the source would change the tree and fail the comparison.
             return FileAction::converted(f.url("Music/old.wav"), f.url("Music/a.mp3"), f.url("Bin/old.wav"), true);
         },
         "Bin/old.wav"},
        {"redo trashed", false, [](TempFolder &f) { return FileAction::trashed(f.url("Music/gone.mp3"), f.url("Bin/gone.mp3")); },
         "Music/gone.mp3"},
        {"redo moved", false, [](TempFolder &f) { return FileAction::moved(f.url("Music/gone.mp3"), f.url("Sorted/a.mp3")); },
         "Music/gone.mp3"},
        {"redo copied", false, [](TempFolder &f) { return FileAction::copied(f.url("Music/gone.mp3"), f.url("Sorted/a.mp3")); },
         "Music/gone.mp3"},
        {"redo renamed", false, [](TempFolder &f) { return FileAction::renamed(f.url("Music/gone.mp3"), f.url("Music/b.mp3")); },
         "Music/gone.mp3"},
        {"redo converted, output gone", false,
         [](TempFolder &f) { return FileAction::converted(f.url("Music/a.mp3"), f.url("Bin/gone.flac"), std::nullopt, true); },
         "Bin/gone.flac"},
        // The output must not come back when the source it replaces is gone.
        {"redo converted, source gone", false,
         [](TempFolder &f) { return FileAction::converted(f.url("Music/gone.wav"), f.url("Bin/out.flac"), std::nullopt, true); },
         "Music/gone.wav"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        root.write("Music/a.mp3", "alpha");
        root.write("Bin/out.flac", "output");
        root.makeFolder("Sorted");
        FileActions files;
        // The trash lies inside root this time, so the trees compared also show anything that went
        // into it or came out.
        files.testTrash = root.url("Bin");
        const Tree before = treeOf(root.path());
        const FileAction record = c.record(root);
        const auto error = thrown<FileActionError>([&] { c.undoes ? files.undo(record) : files.redo(record); });
        EXPECT_EQ(error, FileActionError::missing(root.url(c.missing)));
        EXPECT_EQ(treeOf(root.path()), before);
    }
}

TEST_F(FileActionsUndo, aSourceThatCannotComeBackLeavesTheConversionAsItWas)
{
    // The source's folder has gone since the conversion, so the source cannot be put back:
    // the output returns from the Trash rather than leave both files there.
    TempFolder root;
    root.write("Old/song.wav", "wave");
    root.write("Music/song.mp3", "converted");
    const FileActions files;
    const QUrl trashedSource = files.trash(root.url("Old/song.wav")).as<FileAction::Trashed>()->trashed;
    // rmdir removes only an empty folder, which Old is once song.wav has been trashed.
    QDir().rmdir(root.path("Old"));
    const FileAction record = FileAction::converted(root.url("Old/song.wav"), root.url("Music/song.mp3"), trashedSource, true);

    // Both starting items exist, so the check for missing ones passes and the failure comes later,
    // from the put-back itself. Hence a system error and not FileActionError.
    EXPECT_EQ(systemErrorOf([&] { files.undo(record); }), ENOENT);
    EXPECT_EQ(treeOf(root.path()), (Tree {{"Music", "<folder>"}, {"Music/song.mp3", "converted"}}));
    // The source is still in the Trash with its record, and the output is no longer there, so the
    // same undo can be tried again.
    EXPECT_EQ(entries(m_trash + "/files"), QStringList({"song.wav"}));
    expectTrashInOrder(m_trash);
}

TEST_F(FileActionsUndo, redoingAConversionBringsTheOutputBackBeforeTheSourceLeaves)
{
    // Trashing the source fails (its test trash is gone): the output is back, the source stays.
    TempFolder root, bin;
    root.write("Music/song.wav", "wave");
    bin.write("song.mp3", "converted");
    FileActions files;
    // No folder of this name exists, so trashing the source fails after the output has come back.
    files.testTrash = root.url("No such trash");
    // The record gives no place for the output other than the bin, so redo takes the folder from
    // the source: the file ends up as Music/song.mp3.
    const FileAction undone = FileAction::converted(root.url("Music/song.wav"), bin.url("song.mp3"), std::nullopt, true);

    EXPECT_EQ(systemErrorOf([&] { files.redo(undone); }), ENOENT);
    // Both files remain in Music: redo does not take the output back when its second step fails.
    // The other order could have left neither there.
    EXPECT_EQ(treeOf(root.path()),
              (Tree {{"Music", "<folder>"}, {"Music/song.wav", "wave"}, {"Music/song.mp3", "converted"}}));
}
