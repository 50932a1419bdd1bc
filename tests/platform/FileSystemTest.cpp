/*
 * Runs the FileSystem functions on real files and compares the resulting errno values, names and
 * contents with what is expected. The tests go from naming and moving through copying and removing
 * to the temporary names that a copy works under and that a later cleanup recognises. After a
 * refusal or a broken-off copy the whole folder is often listed, hidden names included, so a
 * forgotten temporary fails the test just as a lost file does. Checks that depend on permissions
 * run inside whereFilePermissionsHold, because root is not bound by them. The switch for unnamed
 * temporary files is shared by the whole process, so a guard object turns it back on.
 */
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Thrown.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::contents;
using moravel::test::entries;
using moravel::test::systemErrorOf;

// Number 1 leaves a name as it is; from 2 on the number goes before the last dot, so "a.b.flac"
// becomes "a.b (2).flac". A dot at the very start or end begins no extension. With splitting off,
// as for folders, "Vol. 2" gets its number at the end instead of being cut at its dot.
TEST(FileSystem, numbersNamesBeforeTheExtensionOfFilesAndAfterFolders)
{
    const struct {
        const char *name;
        int number;
        bool splits;
        const char *expected;
    } cases[] = {
        {"Track.mp3", 1, true, "Track.mp3"},    {"Track.mp3", 2, true, "Track (2).mp3"},
        {"Notes", 3, true, "Notes (3)"},        {"a.b.flac", 2, true, "a.b (2).flac"},
        {".hidden", 2, true, ".hidden (2)"},    {"trailing.", 2, true, "trailing. (2)"},
        {"Vol. 2", 2, false, "Vol. 2 (2)"},     {"Album", 12, false, "Album (12)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileSystem::numberedName(c.name, c.number, c.splits), QString(c.expected)) << c.name;
}

// A dangling link has an entry in the folder but nothing behind it. Code that looks for a free
// name must therefore ask isNameTaken: exists answers false here although the name cannot be given
// to a new item.
TEST(FileSystem, nameTakenCountsDanglingLinksWhileExistsFollowsThem)
{
    TempFolder folder;
    folder.write("file");
    folder.link("missing-target", "dangling");
    EXPECT_TRUE(FileSystem::exists(folder.path("file")));
    EXPECT_FALSE(FileSystem::exists(folder.path("dangling")));
    EXPECT_TRUE(FileSystem::isNameTaken(folder.path("dangling")));
    EXPECT_FALSE(FileSystem::isNameTaken(folder.path("nothing")));
}

// Both ways of moving refuse every taken name, whatever holds it, and leave both items alone.
TEST(FileSystem, movesNeverReplaceAnything)
{
    using Move = void (*)(const QString &, const QString &);
    // Both functions have the same signature, so one set of checks holds them to the same errors
    // and the same final state.
    const Move moves[] = {&FileSystem::moveItem, &FileSystem::moveItemClaimingFirst};
    for (Move move : moves) {
        TempFolder folder;
        folder.write("a.mp3", "a");
        folder.write("b.mp3", "b");
        folder.write("Album/1.mp3", "1");
        folder.makeFolder("Empty");
        folder.write("Other/2.mp3", "2");
        folder.link("nowhere", "dangling");

        EXPECT_EQ(systemErrorOf([&] { move(folder.path("a.mp3"), folder.path("b.mp3")); }), EEXIST);
        EXPECT_EQ(systemErrorOf([&] { move(folder.path("a.mp3"), folder.path("dangling")); }), EEXIST);
        // A plain rename(2) puts a folder in the place of an empty one without complaint, so this
        // case needs a refusal of its own.
        EXPECT_EQ(systemErrorOf([&] { move(folder.path("Album"), folder.path("Empty")); }), EEXIST);
        EXPECT_EQ(systemErrorOf([&] { move(folder.path("Album"), folder.path("Other")); }), EEXIST);
        EXPECT_EQ(systemErrorOf([&] { move(folder.path("Album"), folder.path("b.mp3")); }), EEXIST);
        // The target name is free here and only the source is missing. The full listing below also
        // proves that no "new.mp3" was left behind by the attempt.
        EXPECT_EQ(systemErrorOf([&] { move(folder.path("gone.mp3"), folder.path("new.mp3")); }), ENOENT);
        // A folder cannot go inside itself. Which error says so is left open; it only has to fail.
        EXPECT_NE(systemErrorOf([&] { move(folder.path("Album"), folder.path("Album/inside")); }), 0);
        EXPECT_EQ(contents(folder.path("a.mp3")), "a");
        EXPECT_EQ(contents(folder.path("b.mp3")), "b");
        EXPECT_EQ(entries(folder.path("Album")), QStringList({"1.mp3"}));
        EXPECT_EQ(entries(folder.path("Empty")), QStringList());
        EXPECT_EQ(entries(folder.path()), QStringList({"Album", "Empty", "Other", "a.mp3", "b.mp3", "dangling"}));

        // The moves that succeed come last, since the refusals above need both sources in place.
        // "Empty" can take the album inside it although it could not be replaced by it.
        move(folder.path("a.mp3"), folder.path("c.mp3"));
        move(folder.path("Album"), folder.path("Empty/Album"));
        EXPECT_EQ(contents(folder.path("c.mp3")), "a");
        EXPECT_EQ(entries(folder.path("Empty/Album")), QStringList({"1.mp3"}));
        EXPECT_FALSE(QFileInfo::exists(folder.path("a.mp3")));
        EXPECT_FALSE(QFileInfo::exists(folder.path("Album")));
    }
}

// A change of letter case alone must go through as a rename and leave one entry, not two.
TEST(FileSystem, renamesAChangeOfLetterCaseAndKeepsASecondNameOfTheFile)
{
    TempFolder folder;
    folder.write("track.mp3", "t");
    FileSystem::moveItem(folder.path("track.mp3"), folder.path("Track.mp3"));
    EXPECT_EQ(entries(folder.path()), QStringList({"Track.mp3"}));

    // Two names of one file, as a case-insensitive volume would show them: the name in the way
    // is its own entry here, so it must stay, and no temporary name may be left behind.
    ASSERT_EQ(::link(QFile::encodeName(folder.path("Track.mp3")).constData(),
                     QFile::encodeName(folder.path("TRACK.mp3")).constData()),
              0);
    // For two hard links to one file, rename(2) reports success and does nothing, so both names
    // would stay while the caller believed the move was done. Hence EEXIST is expected.
    EXPECT_EQ(systemErrorOf([&] { FileSystem::moveItem(folder.path("Track.mp3"), folder.path("TRACK.mp3")); }), EEXIST);
    EXPECT_EQ(entries(folder.path()), QStringList({"TRACK.mp3", "Track.mp3"}));
}

// A move does not turn into a copy when the target is on another volume: the caller gets EXDEV and
// the source stays, so it can decide to copy.
TEST(FileSystem, movingToAnotherVolumeSaysSo)
{
    QTemporaryDir other("/dev/shm/moravel-XXXXXX");
    TempFolder folder;
    struct stat a {}, b {};
    // The device numbers are compared last, once both stat calls have filled their structures.
    // Equal numbers mean one volume, where the move would simply succeed, so the test is skipped.
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(folder.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second volume to move to";
    folder.write("a.mp3");
    EXPECT_EQ(systemErrorOf([&] { FileSystem::moveItem(folder.path("a.mp3"), other.path() + "/a.mp3"); }), EXDEV);
    EXPECT_TRUE(QFileInfo::exists(folder.path("a.mp3")));
}

TEST(FileSystem, copiesAWholeTreeWithItsPermissionsAndTimes)
{
    TempFolder folder;
    folder.write("Album/01.mp3", QByteArray(5 << 20, 'a'));
    folder.write("Album/.hidden", "h");
    folder.write("Album/CD 2/02.mp3", "two");
    folder.write("Album/empty.mp3", "");
    folder.link("01.mp3", "Album/link.mp3");
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'000'000'000, Qt::UTC);
    // The first entry is the access time, the second the modification time that is compared below.
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    // Adding an entry to a folder changes its modification time, so "CD 2" is dated only after its
    // track has been written. The copy faces the same order: it has to date a folder after filling
    // it.
    for (const char *path : {"Album/01.mp3", "Album/CD 2"})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder.path(path)).constData(), times, 0), 0);
    QFile::setPermissions(folder.path("Album/CD 2/02.mp3"), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // An ordinary user cannot create files in a folder without write permission. A copy that gave
    // "CD 2" these permissions before writing 02.mp3 into it would fail with EACCES.
    QFile::setPermissions(folder.path("Album/CD 2"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    qint64 lastReport = 0;
    // The observer gets a running total for the whole tree, not a count per file. The total must
    // grow with each call, so the empty file may not cause a report that repeats the last one.
    FileSystem::copyItem(folder.path("Album"), folder.path("Copy"), [&](qint64 bytes) {
        EXPECT_GT(bytes, lastReport);
        lastReport = bytes;
    });
    // 01.mp3 gives 5242880 bytes, .hidden 1 and 02.mp3 3, together 5242884. The empty file and the
    // link add nothing.
    EXPECT_EQ(lastReport, (5 << 20) + 1 + 3);
    EXPECT_EQ(entries(folder.path("Copy")), QStringList({".hidden", "01.mp3", "CD 2", "empty.mp3", "link.mp3"}));
    EXPECT_EQ(contents(folder.path("Copy/01.mp3")), QByteArray(5 << 20, 'a'));
    EXPECT_EQ(contents(folder.path("Copy/CD 2/02.mp3")), "two");
    // The link holds the relative name "01.mp3". Copied as a link with that text, it leads to the
    // track in the copy, not back to the one in the album.
    EXPECT_EQ(QFileInfo(folder.path("Copy/link.mp3")).symLinkTarget(), folder.path("Copy/01.mp3"));
    // Qt keeps the owner, user, group and other bits in one hexadecimal digit each, so this mask
    // compares all four sets.
    EXPECT_EQ(QFileInfo(folder.path("Copy/CD 2/02.mp3")).permissions() & 0x7777,
              QFileInfo(folder.path("Album/CD 2/02.mp3")).permissions() & 0x7777);
    EXPECT_EQ(QFileInfo(folder.path("Copy/CD 2")).permissions() & 0x7777,
              QFileInfo(folder.path("Album/CD 2")).permissions() & 0x7777);
    EXPECT_EQ(QFileInfo(folder.path("Copy/01.mp3")).lastModified().toUTC(), old);
    EXPECT_EQ(QFileInfo(folder.path("Copy/CD 2")).lastModified().toUTC(), old);

    // What the copy made can be taken back, read-only folders and all.
    FileSystem::CopiedItems again = FileSystem::copyItem(folder.path("Album"), folder.path("Again"), {}, true);
    again.remove();
    EXPECT_FALSE(QFileInfo::exists(folder.path("Again")));
    // An ordinary user cannot unlink entries of a folder without write permission, so both folders
    // get it back before the test ends.
    QFile::setPermissions(folder.path("Album/CD 2"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(folder.path("Copy/CD 2"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// An existing target folder is refused as a whole. Had the two been merged, 02.mp3 would appear in
// "Taken" or its 01.mp3 would read "new".
TEST(FileSystem, copyNeverMergesOrReplacesAndTakesBackOnlyWhatItMade)
{
    TempFolder folder;
    folder.write("Album/01.mp3", "new");
    folder.write("Album/02.mp3", "new");
    folder.write("Taken/01.mp3", "old");
    folder.write("taken.mp3", "old");

    EXPECT_EQ(systemErrorOf([&] { FileSystem::copyItem(folder.path("Album"), folder.path("Taken")); }), EEXIST);
    EXPECT_EQ(systemErrorOf([&] { FileSystem::copyItem(folder.path("Album/01.mp3"), folder.path("taken.mp3")); }), EEXIST);
    EXPECT_EQ(entries(folder.path("Taken")), QStringList({"01.mp3"}));
    EXPECT_EQ(contents(folder.path("Taken/01.mp3")), "old");
    EXPECT_EQ(contents(folder.path("taken.mp3")), "old");

    // Stopped half-way by its observer: nothing of the copy stays.
    folder.write("Big/a.bin", QByteArray(9 << 20, 'a'));
    folder.write("Big/b.bin", QByteArray(9 << 20, 'b'));
    EXPECT_THROW(FileSystem::copyItem(folder.path("Big"), folder.path("Stopped"),
                                      [](qint64 bytes) {
                                          // Each file has 9 MiB, so a total above 10 MiB is
                                          // reached only in the second one, whichever that is. The
                                          // stop thus comes when one file is complete and another
                                          // is in progress, and both have to go.
                                          if (bytes > (10 << 20))
                                              throw std::runtime_error("stop");
                                      }),
                 std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(folder.path("Stopped")));
    // Listing the parent also catches a leftover under a temporary name, which the check for
    // "Stopped" would miss.
    EXPECT_EQ(entries(folder.path()), QStringList({"Album", "Big", "Taken", "taken.mp3"}));
}

// Here the copy fails by itself, not through its observer: b.mp3 cannot be opened for reading.
// Whatever was copied before it must go again, and the caller must still see the EACCES that began
// it, not an error from the tidying up.
TEST(FileSystem, aFailedCopyLeavesNoPartOfItself)
{
    TempFolder folder;
    folder.write("Album/a.mp3", QByteArray(100'000, 'a'));
    folder.write("Album/b.mp3", "b");
    folder.write("Album/c.mp3", "c");
    folder.makeFolder("Out");
    test::shareWithOthers(folder.path());
    QFile::setPermissions(folder.path("Album/b.mp3"), QFileDevice::Permissions());
    // The error number comes back as text, and the expectations are checked outside the call. An
    // empty result would mean that no answer was obtained, which is why it is asserted first.
    const auto result = test::whereFilePermissionsHold([&] {
        return QByteArray::number(systemErrorOf([&] { FileSystem::copyItem(folder.path("Album"), folder.path("Out/Album")); }));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, QByteArray::number(EACCES));
    EXPECT_EQ(entries(folder.path("Out")), QStringList());
}

TEST(FileSystem, removesTreesAndTellsWhatWouldStopIt)
{
    TempFolder folder;
    folder.write("Tree/a/b/c.mp3");
    folder.write("Tree/.hidden");
    folder.write("Locked/inside/x.mp3");
    folder.write("Sticky/others.mp3");
    folder.write("Open/mine.mp3");
    bool removedAny = false;
    FileSystem::removeItem(folder.path("Tree"), &removedAny);
    EXPECT_TRUE(removedAny);
    EXPECT_FALSE(QFileInfo::exists(folder.path("Tree")));
    // Removing what is already gone is no error. The flag still holds true from the call before,
    // so this also shows that it is set to false and not merely left alone.
    FileSystem::removeItem(folder.path("Tree"), &removedAny);
    EXPECT_FALSE(removedAny);
    EXPECT_EQ(FileSystem::removalBlocker(folder.path("gone")), 0);

    test::shareWithOthers(folder.path());
    // Unlinking needs write permission on the folder that holds the entry, not on the file. x.mp3
    // is therefore stuck, and so is "Locked" above it, whose blocker lies one level further down.
    QFile::setPermissions(folder.path("Locked/inside"), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // In a folder with the sticky bit, only the owner of the file or of the folder may remove an
    // entry, even though everybody may write there.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path("Sticky")).constData(), 01777), 0);
    const auto result = test::whereFilePermissionsHold([&] {
        QByteArray answers;
        for (const char *path : {"Locked", "Locked/inside/x.mp3", "Sticky/others.mp3", "Open"})
            answers += QByteArray::number(FileSystem::removalBlocker(folder.path(path))) + ' ';
        bool removedAny = false;
        answers += QByteArray::number(systemErrorOf([&] { FileSystem::removeItem(folder.path("Open"), &removedAny); }));
        return answers;
    });
    ASSERT_TRUE(result);
    // The answers come in the order of the list, followed by the error of removing "Open". On
    // Linux, where EACCES is 13 and EPERM is 1, that reads "13 13 0 0 0" for an ordinary user, who
    // owns the sticky folder. When the test is started as root, the check runs as somebody else
    // and the third answer is 1.
    EXPECT_EQ(*result, QByteArray::number(EACCES) + ' ' + QByteArray::number(EACCES) + ' '
                           + QByteArray::number(::geteuid() == 0 ? EPERM : 0) + " 0 0");
    EXPECT_FALSE(QFileInfo::exists(folder.path("Open")));
    QFile::setPermissions(folder.path("Locked/inside"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

namespace {

// Turns unnamed temporary files off for as long as it lives, as on FAT, exFAT and many FUSE
// mounts.
class WithoutUnnamedFiles {
public:
    WithoutUnnamedFiles() { FileSystem::setUnnamedTemporaryFilesAllowed(false); }
    // This sets the switch to true and does not restore an earlier value, so of two nested guards
    // the inner one would end the effect of the outer.
    ~WithoutUnnamedFiles() { FileSystem::setUnnamedTemporaryFilesAllowed(true); }
};

// The names a copy's observer sees in the destination folder half-way through.
QStringList namesHalfWay(const QString &from, const QString &to, const QString &folder)
{
    QStringList seen;
    FileSystem::copyItem(from, to, [&](qint64) {
        // The first listing that shows anything is kept. As long as the folder looks empty it is
        // listed again at the next report, so an empty result means that no report saw a name
        // there.
        if (seen.isEmpty())
            seen = entries(folder);
    });
    return seen;
}

} // namespace

// A reader of the destination folder must never find a partial copy under its final name. A file
// without a name does that where the volume supports it; elsewhere, and for folders, a temporary
// name stands in until the copy is whole.
TEST(FileSystem, aCopyShowsItsNameOnlyWhenWholeAlsoWithoutUnnamedFiles)
{
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "no unnamed files");
        // The guard lives in an optional so that it exists only in the second pass and ends with
        // it, also when an assertion leaves the test early.
        std::optional<WithoutUnnamedFiles> without;
        if (!unnamed)
            without.emplace();
        TempFolder folder;
        folder.write("Big Track.mp3", QByteArray(9 << 20, 't'));
        folder.write("Album/01.mp3", QByteArray(5 << 20, '1'));
        folder.write("Album/CD 2/02.mp3", QByteArray(5 << 20, '2'));
        folder.makeFolder("Out");

        const QStringList fileHalfWay = namesHalfWay(folder.path("Big Track.mp3"), folder.path("Out/Big Track.mp3"), folder.path("Out"));
        if (unnamed) {
            EXPECT_EQ(fileHalfWay, QStringList());
        } else {
            ASSERT_EQ(fileHalfWay.size(), 1);
            EXPECT_TRUE(FileSystem::isTemporaryName(fileHalfWay[0])) << fileHalfWay[0].toStdString();
        }
        // A folder cannot be unnamed, so both passes expect a temporary name here. It begins with
        // a dot and sorts before "Big Track.mp3", the finished copy from the step above, which
        // makes it the first of the two.
        const QStringList folderHalfWay = namesHalfWay(folder.path("Album"), folder.path("Out/Album"), folder.path("Out"));
        ASSERT_EQ(folderHalfWay.size(), 2);
        EXPECT_TRUE(FileSystem::isTemporaryName(folderHalfWay[0])) << folderHalfWay[0].toStdString();
        EXPECT_EQ(folderHalfWay[1], "Big Track.mp3");

        EXPECT_EQ(entries(folder.path("Out")), QStringList({"Album", "Big Track.mp3"}));
        EXPECT_EQ(contents(folder.path("Out/Big Track.mp3")), QByteArray(9 << 20, 't'));
        EXPECT_EQ(test::filesIn(folder.path("Out/Album")), test::filesIn(folder.path("Album")));

        // Stopped half-way, and when the name is taken at the last moment, nothing stays.
        const auto stop = [](qint64 bytes) {
            // The limit of 1 MiB lies within the first file of either copy, since the smallest
            // source has 5 MiB.
            if (bytes > (1 << 20))
                throw std::runtime_error("stop");
        };
        EXPECT_THROW(FileSystem::copyItem(folder.path("Big Track.mp3"), folder.path("Out/Stopped.mp3"), stop), std::runtime_error);
        EXPECT_THROW(FileSystem::copyItem(folder.path("Album"), folder.path("Out/Stopped"), stop), std::runtime_error);
        // Makes an observer that creates the given name at its first report and does nothing
        // afterwards. The name was free when the copy started, so only the last step, giving the
        // copy its final name, can notice the clash.
        const auto takeName = [&](const QString &name) {
            return [&folder, name, taken = false](qint64) mutable {
                if (!std::exchange(taken, true))
                    folder.write("Out/" + name, "someone else's");
            };
        };
        EXPECT_EQ(systemErrorOf([&] { FileSystem::copyItem(folder.path("Big Track.mp3"), folder.path("Out/Late.mp3"), takeName("Late.mp3")); }), EEXIST);
        // Writing "Late/x" makes "Late" a folder with something in it, so the finished folder copy
        // meets a folder of the same name and may neither merge with it nor replace it.
        EXPECT_EQ(systemErrorOf([&] { FileSystem::copyItem(folder.path("Album"), folder.path("Out/Late"), takeName("Late/x")); }), EEXIST);
        EXPECT_EQ(entries(folder.path("Out")), QStringList({"Album", "Big Track.mp3", "Late", "Late.mp3"}));
        EXPECT_EQ(contents(folder.path("Out/Late.mp3")), "someone else's");
        EXPECT_EQ(entries(folder.path("Out/Late")), QStringList({"x"}));
    }
}

// Cleanup deletes by name, so the shape has to be strict: the leading dot and prefix, an optional
// known purpose, an identifier in upper-case hexadecimal groups of 8, 4, 4, 4 and 12 digits, and
// then nothing or an extension.
TEST(FileSystem, temporaryNamesAreHiddenAndKnownByTheirShape)
{
    const QString tag = FileSystem::temporaryName({}, "mp3");
    const QString convert = FileSystem::temporaryName("convert", "flac");
    const QString copy = FileSystem::temporaryName("copy");
    EXPECT_TRUE(QRegularExpression("^\\.moravel-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.mp3$").match(tag).hasMatch()) << tag.toStdString();
    EXPECT_TRUE(convert.startsWith(".moravel-convert-") && convert.endsWith(".flac")) << convert.toStdString();
    EXPECT_NE(FileSystem::temporaryName("copy"), copy);
    EXPECT_TRUE(FileSystem::temporaryName({}, "").endsWith('.'));
    for (const QString &name : {tag, convert, copy, QString(".moravel-0D2A3F4B-1C2D-4E5F-8A9B-0C1D2E3F4A5B")})
        EXPECT_TRUE(FileSystem::isTemporaryName(name)) << name.toStdString();
    // Each of these misses one part of the shape: the prefix, the identifier, upper-case digits, a
    // dot before the trailing "x", the leading dot, or a known purpose. Accepting one would let
    // cleanup delete a file that is not a temporary of this kind.
    for (const char *name : {"track.mp3", ".moravel-rename-123-4", ".moravel-convert-", ".moravel-0d2a3f4b-1c2d-4e5f-8a9b-0c1d2e3f4a5b",
                             ".moravel-0D2A3F4B-1C2D-4E5F-8A9B-0C1D2E3F4A5Bx", "moravel-convert-0D2A3F4B-1C2D-4E5F-8A9B-0C1D2E3F4A5B.mp3",
                             ".moravel-other-0D2A3F4B-1C2D-4E5F-8A9B-0C1D2E3F4A5B"})
        EXPECT_FALSE(FileSystem::isTemporaryName(name)) << name;
}

// Three things decide what goes: the name's shape, the age, and lying directly in the folder that
// is cleaned.
TEST(FileSystem, staleTemporariesGoAndEverythingElseStays)
{
    TempFolder folder;
    const QString staleFile = FileSystem::temporaryName({}, "mp3");
    const QString staleCopy = FileSystem::temporaryName("copy");
    const QString staleFolder = FileSystem::temporaryName("copy");
    folder.write(staleFile, "half");
    folder.write(staleCopy, "half");
    folder.write(staleFolder + "/CD 2/01.mp3", "whole");
    // A folder copy may have been given its source's permissions before it was killed.
    QFile::setPermissions(folder.path(staleFolder + "/CD 2"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The stale folder and the one inside it have both lost write permission, so the removal has
    // to give it back before it can empty them.
    QFile::setPermissions(folder.path(staleFolder), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    folder.write(".moravel-rename-12-3", "the only copy of a renamed track");
    folder.write("track.mp3", "a track");
    folder.write("Album/" + FileSystem::temporaryName("copy"), "in another folder");
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A limit two seconds ahead makes items created a moment ago count as old, without waiting and
    // without changing their times.
    const timespec later {now.tv_sec + 2, now.tv_nsec};

    FileSystem::removeStaleTemporaries(folder.path(), {now.tv_sec - 60, 0});
    // The six are the three temporaries, the rename leftover, the track and "Album".
    EXPECT_EQ(entries(folder.path()).size(), 6) << "nothing is older than a minute";
    FileSystem::removeStaleTemporaries(folder.path(), later);
    EXPECT_EQ(entries(folder.path()), QStringList({".moravel-rename-12-3", "Album", "track.mp3"}));
    // The temporary in "Album" is as old as the others but survives, since cleanup does not go
    // down into subfolders.
    EXPECT_EQ(entries(folder.path("Album")).size(), 1);
}

TEST(FileSystem, theProcessStartedBeforeAnythingItMakes)
{
    TempFolder folder;
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder.write("new")).constData(), &st), 0);
    // The start time is asked for only after the file exists. A function that just took the
    // current time when called would give a later time than the file's and fail the next check.
    const timespec start = FileSystem::processStartTime();
    EXPECT_TRUE(start.tv_sec < st.st_ctim.tv_sec || (start.tv_sec == st.st_ctim.tv_sec && start.tv_nsec <= st.st_ctim.tv_nsec));
    // Without a lower bound a start time of zero would pass the check above, and cleanup would
    // then find nothing stale.
    EXPECT_GT(start.tv_sec, st.st_ctim.tv_sec - 3600) << "a test process runs for less than an hour";
    // Nothing of the running process is stale to it.
    FileSystem::removeStaleTemporariesOnce(folder.path());
    folder.write(FileSystem::temporaryName("copy"), "in use");
    // With the process start as its limit, cleanup must spare the copy in use, which was made
    // after it. The two entries left are that copy and "new".
    FileSystem::removeStaleTemporaries(folder.path(), FileSystem::processStartTime());
    EXPECT_EQ(entries(folder.path()).size(), 2);
}
