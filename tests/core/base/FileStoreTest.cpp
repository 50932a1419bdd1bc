/*
 * Writes, reads and removes named blobs in temporary folders and looks at the resulting files
 * directly. A name maps to a .json file in the store's folder, and a write creates missing folders
 * and puts a new file in the old one's place. Writing reports failure by throwing a SystemError,
 * while reading gives nullopt for a missing or unreadable file. The permission tests therefore set
 * up their files first and take the rights away afterwards.
 */
#include "core/base/FileStore.h"
#include "platform/SystemError.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::contents;

TEST(FileStore, applicationFolderIsMoravelInTheUsersDataFolder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Noted beforehand because the folder may already exist for the user running the tests; what
    // counts is that the call does not change that.
    const bool existed = QFile::exists(data + "/Moravel");
    EXPECT_EQ(applicationSupportFolder().toLocalFile(), data + "/Moravel/");
    EXPECT_EQ(QFile::exists(data + "/Moravel"), existed) << "locating the folder does not make it";
}

TEST(FileStore, keepsEachNameAsAJsonFileMadeOnFirstWrite)
{
    TempFolder dir;
    // Neither this folder nor its parents exist yet, so the first read must cope with that and the
    // first write has to make the whole chain.
    FileStore store(QUrl::fromLocalFile(dir.path("account/Application Data/Moravel")));
    EXPECT_EQ(store.read("folder-access"), std::nullopt);

    store.write("[1]", "folder-access");
    EXPECT_EQ(contents(dir.path("account/Application Data/Moravel/folder-access.json")), "[1]");
    EXPECT_EQ(store.read("folder-access"), QByteArray("[1]"));

    // A file of zero bytes and a missing file must stay distinct for callers: the first reads as
    // an empty array, the second as nullopt.
    store.write("", "empty");
    EXPECT_EQ(QFileInfo(dir.path("account/Application Data/Moravel/empty.json")).size(), 0);
    EXPECT_EQ(store.read("empty"), QByteArray("")) << "an empty blob is not nothing";
    EXPECT_TRUE(store.read("empty")->isEmpty());

    store.remove("folder-access");
    EXPECT_EQ(store.read("folder-access"), std::nullopt);
    EXPECT_NO_THROW(store.remove("folder-access")) << "deleting what is not there is no error";
    EXPECT_NO_THROW(store.remove("never-written"));
}

TEST(FileStore, aWriteReplacesTheFileInOneStep)
{
    TempFolder dir;
    FileStore store(dir.url());
    store.write("old", "x");
    // The inode number tells the two ways of writing apart. Overwriting in place would keep it; a
    // new file is made while the old one still exists, so it must have a different number.
    struct stat before {};
    ASSERT_EQ(stat(QFile::encodeName(dir.path("x.json")).constData(), &before), 0);
    store.write("new", "x");
    struct stat after {};
    ASSERT_EQ(stat(QFile::encodeName(dir.path("x.json")).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file took the old one's place";
    EXPECT_EQ(store.read("x"), QByteArray("new"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.json"}) << "no temporary left";
}

TEST(FileStore, aFolderThatCannotBeMadeFailsWithTheSystemsErrorAndWritesNothing)
{
    TempFolder dir;
    // With a plain file where a folder is needed, creating the folder below it fails with ENOTDIR,
    // and the error names the file in the way instead of the store's full path.
    dir.write("blocked", "a file where a folder should be");
    FileStore store(QUrl::fromLocalFile(dir.path("blocked/Moravel")));
    try {
        store.write("{}", "folder-access");
        FAIL() << "expected a SystemError";
    } catch (const SystemError &e) {
        EXPECT_EQ(e.code(), ENOTDIR);
        EXPECT_EQ(e.path(), dir.path("blocked"));
    }
    EXPECT_EQ(contents(dir.path("blocked")), "a file where a folder should be");
}

TEST(FileStore, aFailedWriteLeavesTheOldFileAndReadingSwallowsErrors)
{
    TempFolder dir;
    const QString folder = dir.makeFolder("store");
    FileStore(QUrl::fromLocalFile(folder)).write("old", "grants");
    test::shareWithOthers(dir.path());
    // Everyone may list and enter the folder but nobody may write to it. Replacing a file needs
    // write permission on the folder, so the write fails while the old file stays readable.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    QFile::setPermissions(folder + "/grants.json", QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The outcome comes back as bytes, one word for the write and then the content read, and is
    // checked once the permissions are restored.
    const auto result = test::whereFilePermissionsHold([&folder]() -> QByteArray {
        FileStore store(QUrl::fromLocalFile(folder));
        QByteArray report;
        try {
            store.write("new", "grants");
            report += "written;";
        } catch (const SystemError &e) {
            report += e.code() == EACCES ? "EACCES;" : "other error;";
        }
        report += store.read("grants").value_or("none");
        return report;
    });
    // Write permission returns before the first assertion, since a failed ASSERT leaves the test
    // at once and the folder's entries could not be removed without it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "EACCES;old");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"grants.json"});

    // With no permission bits left the file exists but cannot be opened, which read must report as
    // nullopt without throwing.
    QFile::setPermissions(folder + "/grants.json", {});
    const auto unreadable = test::whereFilePermissionsHold([&folder]() -> QByteArray {
        return FileStore(QUrl::fromLocalFile(folder)).read("grants") ? "data" : "none";
    });
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(*unreadable, "none");
}
