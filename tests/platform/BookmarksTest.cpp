/*
 * Makes bookmarks for files and folders in a temporary folder, changes the tree underneath them,
 * and checks what they resolve to. A resolved bookmark is a path and a flag that is true when the
 * item was renamed or another now stands in its place. An item renamed within its folder comes
 * first, then one of the same kind at the old path; otherwise the result is nullopt.
 */
#include "platform/Bookmarks.h"
#include "platform/SystemError.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>

using namespace moravel;
using moravel::test::TempFolder;

TEST(Bookmarks, resolvesAtItsPathWhileTheItemIsThere)
{
    TempFolder dir;
    const QString folder = dir.makeFolder("Music/Techno");
    const QString file = dir.write("Music/a.mp3");
    const QByteArray folderMark = Bookmarks::make(folder);
    EXPECT_EQ(Bookmarks::resolve(folderMark), (Bookmarks::Resolved{folder, false}));
    EXPECT_EQ(Bookmarks::resolve(Bookmarks::make(file)), (Bookmarks::Resolved{file, false}));
    // A bookmark that has been through Base64 text resolves as before, so it can be kept where
    // only text fits.
    EXPECT_EQ(Bookmarks::resolve(QByteArray::fromBase64(folderMark.toBase64())), (Bookmarks::Resolved{folder, false}));
    // Made through a link, it resolves at the link's path.
    const QString alias = dir.link(folder, "Alias");
    // The link is not followed to its target: the path given back is the alias, not Music/Techno.
    EXPECT_EQ(Bookmarks::resolve(Bookmarks::make(alias)), (Bookmarks::Resolved{alias, false}));
}

TEST(Bookmarks, followsAnItemRenamedWithinItsFolder)
{
    TempFolder dir;
    const QString folder = dir.makeFolder("Music/Techno");
    const QByteArray mark = Bookmarks::make(folder);
    ASSERT_TRUE(QDir().rename(folder, dir.path("Music/Techno 2024")));
    EXPECT_EQ(Bookmarks::resolve(mark), (Bookmarks::Resolved{dir.path("Music/Techno 2024"), true}));

    // A new folder under the old name does not win over the renamed one.
    dir.makeFolder("Music/Techno");
    // Both folders now exist, so a lookup by path alone would give the wrong one.
    EXPECT_EQ(Bookmarks::resolve(mark), (Bookmarks::Resolved{dir.path("Music/Techno 2024"), true}));
}

TEST(Bookmarks, takesAnotherItemOfTheSameKindAtThePathAsStale)
{
    TempFolder dir;
    const QString folder = dir.makeFolder("Music/Techno");
    const QByteArray mark = Bookmarks::make(folder);
    // Moved out of its folder while it still exists, so the new one cannot reuse its inode.
    ASSERT_TRUE(QDir().rename(folder, dir.path("Elsewhere")));
    dir.makeFolder("Music/Techno");
    // The original lives on in Elsewhere but is not followed out of its parent folder. The new
    // folder at the old path is taken instead, flagged true although the path is unchanged.
    EXPECT_EQ(Bookmarks::resolve(mark), (Bookmarks::Resolved{folder, true}));
}

TEST(Bookmarks, findsNothingWhenTheItemIsGoneOrChangedKind)
{
    TempFolder dir;
    const QString folder = dir.makeFolder("Music/Techno");
    const QString file = dir.write("Music/a.mp3");
    const QByteArray folderMark = Bookmarks::make(folder);
    const QByteArray fileMark = Bookmarks::make(file);

    // Nothing is left at the path and no renamed sibling exists, so neither way of finding the
    // item succeeds.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(Bookmarks::resolve(folderMark), std::nullopt);
    dir.write("Music/Techno", "a file where the folder was");
    EXPECT_EQ(Bookmarks::resolve(folderMark), std::nullopt) << "a folder's bookmark never gives a file";

    ASSERT_TRUE(QFile::remove(file));
    dir.makeFolder("Music/a.mp3");
    EXPECT_EQ(Bookmarks::resolve(fileMark), std::nullopt) << "nor a file's a folder";

    ASSERT_TRUE(QDir(dir.path("Music")).removeRecursively());
    EXPECT_EQ(Bookmarks::resolve(fileMark), std::nullopt) << "its folder is gone too";
}

TEST(Bookmarks, rejectsWhatIsNoBookmarkAndWhatCannotBeMarked)
{
    // Empty input, a short fragment, a plain path and 40 bytes of filler must all give nullopt
    // rather than throw.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("MVBK"), QByteArray("/tmp"), QByteArray(40, 'x')})
        EXPECT_EQ(Bookmarks::resolve(bytes), std::nullopt);
    TempFolder dir;
    QByteArray truncated = Bookmarks::make(dir.path());
    // Starts as a real bookmark, so its beginning is genuine and only the missing rest can give it
    // away.
    truncated.truncate(22);
    EXPECT_EQ(Bookmarks::resolve(truncated), std::nullopt);

    // Caught by hand rather than with EXPECT_THROW because the error's code and path are checked
    // too.
    try {
        Bookmarks::make(dir.path("missing"));
        FAIL() << "expected a SystemError";
    } catch (const SystemError &e) {
        EXPECT_EQ(e.code(), ENOENT);
        EXPECT_EQ(e.path(), dir.path("missing"));
    }
    // Making a bookmark reports failure by throwing, while resolving one reports it by nullopt. A
    // relative path counts as a failure.
    EXPECT_THROW(Bookmarks::make("relative/folder"), SystemError);
    EXPECT_TRUE(Bookmarks::startAccessing(dir.path()));
}
