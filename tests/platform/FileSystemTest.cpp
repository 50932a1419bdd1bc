#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Thrown.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::contents;
using moravel::test::entries;
using moravel::test::systemErrorOf;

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
        EXPECT_EQ(systemErrorOf([&] { move(folder.path("Album"), folder.path("Empty")); }), EEXIST);
        EXPECT_EQ(systemErrorOf([&] { move(folder.path("Album"), folder.path("Other")); }), EEXIST);
        EXPECT_EQ(systemErrorOf([&] { move(folder.path("Album"), folder.path("b.mp3")); }), EEXIST);
        EXPECT_EQ(systemErrorOf([&] { move(folder.path("gone.mp3"), folder.path("new.mp3")); }), ENOENT);
        EXPECT_NE(systemErrorOf([&] { move(folder.path("Album"), folder.path("Album/inside")); }), 0);
        EXPECT_EQ(contents(folder.path("a.mp3")), "a");
        EXPECT_EQ(contents(folder.path("b.mp3")), "b");
        EXPECT_EQ(entries(folder.path("Album")), QStringList({"1.mp3"}));
        EXPECT_EQ(entries(folder.path("Empty")), QStringList());
        EXPECT_EQ(entries(folder.path()), QStringList({"Album", "Empty", "Other", "a.mp3", "b.mp3", "dangling"}));

        move(folder.path("a.mp3"), folder.path("c.mp3"));
        move(folder.path("Album"), folder.path("Empty/Album"));
        EXPECT_EQ(contents(folder.path("c.mp3")), "a");
        EXPECT_EQ(entries(folder.path("Empty/Album")), QStringList({"1.mp3"}));
        EXPECT_FALSE(QFileInfo::exists(folder.path("a.mp3")));
        EXPECT_FALSE(QFileInfo::exists(folder.path("Album")));
    }
}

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
    EXPECT_EQ(systemErrorOf([&] { FileSystem::moveItem(folder.path("Track.mp3"), folder.path("TRACK.mp3")); }), EEXIST);
    EXPECT_EQ(entries(folder.path()), QStringList({"TRACK.mp3", "Track.mp3"}));
}

TEST(FileSystem, movingToAnotherVolumeSaysSo)
{
    QTemporaryDir other("/dev/shm/moravel-XXXXXX");
    TempFolder folder;
    struct stat a {}, b {};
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
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    for (const char *path : {"Album/01.mp3", "Album/CD 2"})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder.path(path)).constData(), times, 0), 0);
    QFile::setPermissions(folder.path("Album/CD 2/02.mp3"), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    QFile::setPermissions(folder.path("Album/CD 2"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    qint64 lastReport = 0;
    FileSystem::copyItem(folder.path("Album"), folder.path("Copy"), [&](qint64 bytes) {
        EXPECT_GT(bytes, lastReport);
        lastReport = bytes;
    });
    EXPECT_EQ(lastReport, (5 << 20) + 1 + 3);
    EXPECT_EQ(entries(folder.path("Copy")), QStringList({".hidden", "01.mp3", "CD 2", "empty.mp3", "link.mp3"}));
    EXPECT_EQ(contents(folder.path("Copy/01.mp3")), QByteArray(5 << 20, 'a'));
    EXPECT_EQ(contents(folder.path("Copy/CD 2/02.mp3")), "two");
    EXPECT_EQ(QFileInfo(folder.path("Copy/link.mp3")).symLinkTarget(), folder.path("Copy/01.mp3"));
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
    QFile::setPermissions(folder.path("Album/CD 2"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(folder.path("Copy/CD 2"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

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
                                          if (bytes > (10 << 20))
                                              throw std::runtime_error("stop");
                                      }),
                 std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(folder.path("Stopped")));
    EXPECT_EQ(entries(folder.path()), QStringList({"Album", "Big", "Taken", "taken.mp3"}));
}

TEST(FileSystem, aFailedCopyLeavesNoPartOfItself)
{
    TempFolder folder;
    folder.write("Album/a.mp3", QByteArray(100'000, 'a'));
    folder.write("Album/b.mp3", "b");
    folder.write("Album/c.mp3", "c");
    folder.makeFolder("Out");
    test::shareWithOthers(folder.path());
    QFile::setPermissions(folder.path("Album/b.mp3"), QFileDevice::Permissions());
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
    FileSystem::removeItem(folder.path("Tree"), &removedAny);
    EXPECT_FALSE(removedAny);
    EXPECT_EQ(FileSystem::removalBlocker(folder.path("gone")), 0);

    test::shareWithOthers(folder.path());
    QFile::setPermissions(folder.path("Locked/inside"), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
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
    EXPECT_EQ(*result, QByteArray::number(EACCES) + ' ' + QByteArray::number(EACCES) + ' '
                           + QByteArray::number(::geteuid() == 0 ? EPERM : 0) + " 0 0");
    EXPECT_FALSE(QFileInfo::exists(folder.path("Open")));
    QFile::setPermissions(folder.path("Locked/inside"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
