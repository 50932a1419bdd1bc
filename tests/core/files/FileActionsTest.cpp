/*
 * Checks on real temporary files how file actions are recorded, which free names they pick, and
 * how trashing and renaming treat names already taken. The first two tests only build and compare
 * values; the rest lay out a small tree in a TempFolder, call FileActions on it and compare both
 * the returned record and the names and bytes left behind. Failures arrive in two forms: system
 * errors, read as an errno through systemErrorOf, and FileActionError, compared by value. The
 * desktop Trash outlives a single test, so the test that uses it empties it first.
 */
#include "core/files/FileActions.h"
#include "platform/SystemError.h"
#include "platform/Trash.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Thrown.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::contents;
using moravel::test::entries;
using moravel::test::systemErrorOf;

namespace {

QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

TEST(FileAction, answersWhereItStartedAndWhatAConversionWrote)
{
    const QUrl a = url("/m/a.flac"), b = url("/m/b.mp3"), t = url("/t/a.flac");
    EXPECT_EQ(FileAction::trashed(a, t).startLocation(), a);
    EXPECT_EQ(FileAction::moved(a, b).startLocation(), a);
    EXPECT_EQ(FileAction::copied(a, b).startLocation(), a);
    EXPECT_EQ(FileAction::renamed(a, b).startLocation(), a);
    EXPECT_EQ(FileAction::converted(a, b, t, true).startLocation(), a);
    // The output name is the last part of the output path, so /m/b.mp3 gives b.mp3; a record that
    // is no conversion has none, even though a move has a destination too.
    EXPECT_EQ(FileAction::converted(a, b, std::nullopt, false).outputFileName(), QString("b.mp3"));
    EXPECT_EQ(FileAction::moved(a, b).outputFileName(), std::nullopt);

    // Equal only by case and every field.
    EXPECT_EQ(FileAction::moved(a, b), FileAction::moved(a, b));
    EXPECT_NE(FileAction::moved(a, b), FileAction::renamed(a, b));
    EXPECT_NE(FileAction::moved(a, b), FileAction::moved(a, t));
    // Each pair differs in one field alone, first the trashed source and then the removal flag, so
    // leaving either out of the comparison would fail here.
    EXPECT_NE(FileAction::converted(a, b, t, true), FileAction::converted(a, b, std::nullopt, true));
    EXPECT_NE(FileAction::converted(a, b, t, true), FileAction::converted(a, b, t, false));
    EXPECT_EQ(FileAction::converted(a, b, t, true).kind(), FileAction::Kind::converted);
    // Asserted, not merely expected, because the next line dereferences the same result, which is
    // empty when the record is of another kind.
    ASSERT_TRUE(FileAction::copied(a, b).as<FileAction::Copied>());
    EXPECT_EQ(FileAction::copied(a, b).as<FileAction::Copied>()->copy, b);
    EXPECT_FALSE(FileAction::copied(a, b).as<FileAction::Moved>());

    EXPECT_EQ(FileActionOutcome::alreadyThere(a), FileActionOutcome::alreadyThere(a));
    EXPECT_NE(FileActionOutcome::alreadyThere(a), FileActionOutcome::nameTaken(a));
    EXPECT_NE(FileActionOutcome::done(FileAction::moved(a, b)), FileActionOutcome::done(FileAction::copied(a, b)));
    EXPECT_EQ(FileActionError::missing(a), FileActionError::missing(a));
    EXPECT_FALSE(FileActionError::missing(a) == FileActionError::missing(b));
}

TEST(NameClash, readsAndWritesItsStoredTexts)
{
    EXPECT_EQ(NameClashes::rawValue(NameClash::keepBoth), "keepBoth");
    EXPECT_EQ(NameClashes::rawValue(NameClash::skip), "skip");
    for (NameClash clash : NameClashes::allCases)
        EXPECT_EQ(NameClashes::fromRawValue(NameClashes::rawValue(clash)), clash);
    // Reading is exact: a different capital, a trailing space or an empty text gives no value
    // rather than a default.
    for (const char *text : {"", "KeepBoth", "skip ", "replace"})
        EXPECT_EQ(NameClashes::fromRawValue(text), std::nullopt) << text;
    EXPECT_EQ(NameClashes::allCases[0], NameClash::keepBoth);
}

TEST(FileActions, findsTheFirstFreeNameForAFileOrAFolder)
{
    TempFolder folder;
    // Numbering starts at 2 and takes the first gap: a (2).mp3 pushes a.mp3 on to 3, while b
    // (3).mp3 leaves 2 free for b.mp3.
    folder.write("a.mp3");
    folder.write("a (2).mp3");
    folder.write("b.mp3");
    folder.write("b (3).mp3");
    folder.write("Notes");
    folder.makeFolder("taken.mp3");
    folder.write("Album");
    // A folder's dot starts no extension, so the number goes after the whole name: Vol. 2 (2),
    // where a file rule would split it at the dot.
    folder.makeFolder("Vol. 2");
    // A link to nothing still holds its name, although an existence check that follows links would
    // call the name free.
    folder.link("nowhere", "dangling.mp3");
    const struct {
        const char *name;
        bool isFolder;
        const char *expected;
    } cases[] = {
        {"free.mp3", false, "free.mp3"},         {"a.mp3", false, "a (3).mp3"},
        {"b.mp3", false, "b (2).mp3"},           {"Notes", false, "Notes (2)"},
        {"taken.mp3", false, "taken (2).mp3"},   {"Album", true, "Album (2)"},
        {"Vol. 2", true, "Vol. 2 (2)"},          {"dangling.mp3", false, "dangling (2).mp3"},
        {"Free Album", true, "Free Album"},
    };
    for (const auto &c : cases) {
        const QUrl found = c.isFolder ? FileActions::uniqueFolderURL(folder.url(), c.name)
                                      : FileActions::uniqueURL(folder.url(), c.name);
        EXPECT_EQ(found, folder.url(c.expected)) << c.name;
    }
}

TEST(FileActions, trashesIntoTheTestTrashUnderFreeNames)
{
    TempFolder folder;
    folder.write("one/x.mp3", "first");
    folder.write("two/x.mp3", "second");
    folder.write("one/Vol. 2/a.mp3");
    folder.write("two/Vol. 2/b.mp3");
    folder.makeFolder("trash");
    FileActions files;
    // With testTrash set, trashed items land straight in that folder, and the record names the
    // place they really got, which undo needs.
    files.testTrash = folder.url("trash");

    EXPECT_EQ(files.trash(folder.url("one/x.mp3")), FileAction::trashed(folder.url("one/x.mp3"), folder.url("trash/x.mp3")));
    EXPECT_EQ(files.trash(folder.url("two/x.mp3")),
              FileAction::trashed(folder.url("two/x.mp3"), folder.url("trash/x (2).mp3")));
    EXPECT_EQ(files.trash(folder.url("one/Vol. 2")), FileAction::trashed(folder.url("one/Vol. 2"), folder.url("trash/Vol. 2")));
    EXPECT_EQ(files.trash(folder.url("two/Vol. 2")),
              FileAction::trashed(folder.url("two/Vol. 2"), folder.url("trash/Vol. 2 (2)")));
    EXPECT_EQ(contents(folder.path("trash/x (2).mp3")), "second");
    EXPECT_EQ(entries(folder.path("trash/Vol. 2 (2)")), QStringList({"b.mp3"}));
    EXPECT_EQ(entries(folder.path("one")), QStringList());

    EXPECT_EQ(systemErrorOf([&] { files.trash(folder.url("gone.mp3")); }), ENOENT);
    EXPECT_EQ(entries(folder.path("trash")), QStringList({"Vol. 2", "Vol. 2 (2)", "x (2).mp3", "x.mp3"}));
}

TEST(FileActions, trashesIntoTheDesktopTrashWhereItReallyLies)
{
    // The tests' own data folder (set up per test process), never the user's.
    const QString home = Trash::homeTrashPath();
    // Has to stand before the removal: a failed assertion ends the test, so a Trash outside the
    // temporary folder is never deleted.
    ASSERT_TRUE(home.startsWith(QDir::tempPath())) << home.toStdString();
    QDir(home).removeRecursively();

    TempFolder folder;
    folder.write("one/x.mp3", "first");
    folder.write("two/x.mp3", "second");
    const FileActions files;
    const FileAction first = files.trash(folder.url("one/x.mp3"));
    const FileAction second = files.trash(folder.url("two/x.mp3"));
    EXPECT_EQ(first, FileAction::trashed(folder.url("one/x.mp3"), url(home + "/files/x.mp3")));
    EXPECT_EQ(second, FileAction::trashed(folder.url("two/x.mp3"), url(home + "/files/x (2).mp3")));
    EXPECT_EQ(contents(home + "/files/x (2).mp3"), "second");
    EXPECT_EQ(entries(home + "/info"), QStringList({"x (2).mp3.trashinfo", "x.mp3.trashinfo"}));
    // The record is named after the item in the Trash, but its Path is where the file came from,
    // two/x.mp3 without the number.
    EXPECT_TRUE(contents(home + "/info/x (2).mp3.trashinfo").startsWith("[Trash Info]\nPath=" + QFile::encodeName(folder.path("two/x.mp3")) + "\n"));
    EXPECT_EQ(systemErrorOf([&] { files.trash(folder.url("one/x.mp3")); }), ENOENT);
}

TEST(FileActions, renamesWithinTheFolderAndNeverOverAnotherFile)
{
    TempFolder folder;
    folder.write("track.mp3", "track");
    folder.write("a.mp3", "a");
    folder.write("b.mp3", "b");
    // Two names that differ only in case must exist side by side, so this test needs a file system
    // that tells case apart.
    folder.write("Other.mp3", "other");
    folder.write("other.mp3", "lower");
    const FileActions files;

    // The same name, also in another Unicode form, changes nothing.
    EXPECT_EQ(files.rename(folder.url("a.mp3"), "a.mp3"), std::nullopt);
    folder.write("Café.mp3", "nfc");
    // The decomposed form spells é as e plus a combining accent. It counts as the same name, so
    // the file keeps its composed name, as the listing below shows.
    EXPECT_EQ(files.rename(folder.url("Café.mp3"), QString("Café.mp3").normalized(QString::NormalizationForm_D)),
              std::nullopt);

    EXPECT_EQ(files.rename(folder.url("track.mp3"), "Track.mp3"),
              FileAction::renamed(folder.url("track.mp3"), folder.url("Track.mp3")));
    // A taken name is numbered here, unlike the change of case further down, which fails instead.
    EXPECT_EQ(files.rename(folder.url("a.mp3"), "b.mp3"), FileAction::renamed(folder.url("a.mp3"), folder.url("b (2).mp3")));
    // A change of case only takes exactly that name: where another file holds it, the rename
    // fails rather than replace it.
    EXPECT_EQ(systemErrorOf([&] { files.rename(folder.url("other.mp3"), "Other.mp3"); }), EEXIST);
    EXPECT_EQ(systemErrorOf([&] { files.rename(folder.url("gone.mp3"), "new.mp3"); }), ENOENT);

    EXPECT_EQ(entries(folder.path()), QStringList({"Café.mp3", "Other.mp3", "Track.mp3", "b (2).mp3", "b.mp3", "other.mp3"}));
    EXPECT_EQ(contents(folder.path("b (2).mp3")), "a");
    EXPECT_EQ(contents(folder.path("b.mp3")), "b");
    EXPECT_EQ(contents(folder.path("Other.mp3")), "other");
    EXPECT_EQ(contents(folder.path("other.mp3")), "lower");
}

TEST(FileActions, refusesNamesThatAreNoPlainFileName)
{
    TempFolder folder;
    folder.write("Music/a.mp3");
    const FileActions files;
    // These cover an empty name, the two dot names, relative and absolute paths, and a name with a
    // zero character, at which a C string would end and leave just a.
    for (const QString &name : {QString(), QString("."), QString(".."), QString("../a.mp3"), QString("sub/a.mp3"),
                                QString("/tmp/a.mp3"), QString("a") + QChar(u'\0') + QString(".mp3")}) {
        try {
            files.rename(folder.url("Music/a.mp3"), name);
            ADD_FAILURE() << name.toStdString();
        } catch (const FileActionError &error) {
            EXPECT_EQ(error, FileActionError::invalidName(folder.url("Music/a.mp3")));
        }
    }
    EXPECT_EQ(entries(folder.path()), QStringList({"Music"}));
    EXPECT_EQ(entries(folder.path("Music")), QStringList({"a.mp3"}));
}
