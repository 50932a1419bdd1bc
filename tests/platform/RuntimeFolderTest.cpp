/*
 * Checks how the program's own folder is made under the session's runtime folder, against real
 * directories in a temporary tree. The tests pass a runtime path straight to pathUnder, and the
 * last one goes through path and the environment instead. A success gives the path of a folder
 * with mode 0700. An unsuitable runtime folder, or something else already under the name, gives
 * nullopt.
 */
#include "platform/RuntimeFolder.h"

#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

mode_t modeOf(const QString &path)
{
    // Zeroed first, so a failed lstat gives mode 0, which matches no expected mode. lstat looks at
    // a link itself, and the mask drops the file type bits.
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// A runtime folder as the system makes it: the user's, closed to others.
QString privateRuntime(TempFolder &dir)
{
    const QString path = dir.makeFolder(QStringLiteral("run"));
    // Set explicitly, because the mode a new folder gets depends on the umask of the test process.
    chmod(QFile::encodeName(path).constData(), 0700);
    return path;
}

} // namespace

TEST(RuntimeFolder, isMadeInsideTheRuntimeFolderClosedToOthers)
{
    TempFolder dir;
    const QString runtime = privateRuntime(dir);
    const std::optional<QString> made = RuntimeFolder::pathUnder(runtime);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, runtime + "/moravel");
    EXPECT_EQ(modeOf(*made), mode_t(0700));
    // The trailing slash must not show in the result, and a folder that already exists is no
    // failure.
    EXPECT_EQ(RuntimeFolder::pathUnder(runtime + "/"), made) << "found again";
}

TEST(RuntimeFolder, anExistingFolderOpenToOthersIsClosedAgain)
{
    TempFolder dir;
    const QString runtime = privateRuntime(dir);
    const QString folder = dir.makeFolder(QStringLiteral("run/moravel"));
    chmod(QFile::encodeName(folder).constData(), 0777);
    ASSERT_TRUE(RuntimeFolder::pathUnder(runtime));
    EXPECT_EQ(modeOf(folder), mode_t(0700));
}

TEST(RuntimeFolder, thereIsNoneWithoutAPrivateRuntimeFolder)
{
    TempFolder dir;
    const QString open = dir.makeFolder(QStringLiteral("open"));
    chmod(QFile::encodeName(open).constData(), 0755);
    EXPECT_EQ(RuntimeFolder::pathUnder(QString()), std::nullopt) << "unset";
    EXPECT_EQ(RuntimeFolder::pathUnder(QStringLiteral("run")), std::nullopt) << "relative";
    EXPECT_EQ(RuntimeFolder::pathUnder(dir.path("missing")), std::nullopt);
    EXPECT_EQ(RuntimeFolder::pathUnder(open), std::nullopt) << "others may enter it";
    // A refusal must come before anything is created in the open folder.
    EXPECT_FALSE(QFile::exists(open + "/moravel"));
    EXPECT_EQ(RuntimeFolder::pathUnder(dir.write(QStringLiteral("file"))), std::nullopt);
}

TEST(RuntimeFolder, aLinkOrAFileInItsPlaceIsRefused)
{
    TempFolder dir;
    const QString runtime = privateRuntime(dir);
    const QString elsewhere = dir.makeFolder(QStringLiteral("elsewhere"));
    // The link leads to a real folder of the same user, and is refused all the same.
    dir.link(elsewhere, QStringLiteral("run/moravel"));
    EXPECT_EQ(RuntimeFolder::pathUnder(runtime), std::nullopt);

    TempFolder other;
    const QString runtime2 = privateRuntime(other);
    other.write(QStringLiteral("run/moravel"));
    EXPECT_EQ(RuntimeFolder::pathUnder(runtime2), std::nullopt);
}

TEST(RuntimeFolder, followsXdgRuntimeDir)
{
    // The test programs run with a private runtime folder of their own.
    const std::optional<QString> made = RuntimeFolder::path();
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR")) + "/moravel");
}
