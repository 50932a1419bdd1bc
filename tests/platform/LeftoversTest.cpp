#include "platform/Leftovers.h"

#include "platform/FileSystem.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Runs `work` as an earlier run that is killed as soon as it is done: in a process of its own
// that ends without taking anything back (no destructor runs, as after SIGKILL).
void asAKilledRun(const QString &journal, const std::function<void()> &work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        Leftovers::setJournal(journal);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
}

// An earlier run that claimed `target` for `source` with an empty placeholder and was killed
// there; `then` is what became of the two afterwards.
void claimAndDie(const QString &journal, const QString &target, const QString &source, const std::function<void()> &then = {})
{
    asAKilledRun(journal, [&] {
        new Leftovers::Claim(target, source); // never ended
        writeFile(target, {});
        if (then)
            then();
    });
}

} // namespace

// A placeholder goes only when it is provably the earlier run's own: empty, and the item it
// claimed the name for still where it was. A file the rename reached, or an empty file that
// the user's item became, stays.
TEST(Leftovers, aStartTakesAwayOnlyPlaceholdersThatAreProvablyItsOwn)
{
    TempFolder dir;
    const QString journal = dir.path("state/leftovers.journal");
    const QString keepers = dir.path("Keepers");
    dir.write("Tracks/a.mp3", "a");
    dir.write("Tracks/b.mp3", "b");
    dir.write("Tracks/empty.mp3", "");
    claimAndDie(journal, keepers + "/a.mp3", dir.path("Tracks/a.mp3"));
    claimAndDie(journal, keepers + "/b.mp3", dir.path("Tracks/b.mp3"), [&] {
        ::rename(QFile::encodeName(dir.path("Tracks/b.mp3")).constData(), QFile::encodeName(keepers + "/b.mp3").constData());
    });
    claimAndDie(journal, keepers + "/empty.mp3", dir.path("Tracks/empty.mp3"), [&] {
        ::rename(QFile::encodeName(dir.path("Tracks/empty.mp3")).constData(),
                 QFile::encodeName(keepers + "/empty.mp3").constData());
    });
    EXPECT_EQ(entries(keepers), QStringList({"a.mp3", "b.mp3", "empty.mp3"}));

    Leftovers::setJournal(journal);
    Leftovers::clearEarlierRuns();
    EXPECT_EQ(treeOf(keepers), (Tree {{"b.mp3", "b"}, {"empty.mp3", ""}}));
    EXPECT_EQ(treeOf(dir.path("Tracks")), (Tree {{"a.mp3", "a"}}));
    Leftovers::setJournal({});
}

// A placeholder on a drive that is not there at the start stays written down, and goes when a
// later run first writes into its folder.
TEST(Leftovers, whatLiesOnADriveThatIsAwayWaitsForTheNextWriteThere)
{
    TempFolder dir;
    const QString journal = dir.path("state/leftovers.journal");
    const QString drive = dir.path("Drive");
    dir.write("Drive/Tracks/a.mp3", "a");
    claimAndDie(journal, drive + "/Keepers/a.mp3", drive + "/Tracks/a.mp3");
    const QString away = dir.path("Away");
    ASSERT_EQ(::rename(QFile::encodeName(drive).constData(), QFile::encodeName(away).constData()), 0) << "unplugged";

    Leftovers::setJournal(journal);
    Leftovers::clearEarlierRuns();
    ASSERT_EQ(::rename(QFile::encodeName(away).constData(), QFile::encodeName(drive).constData()), 0) << "plugged in";
    EXPECT_EQ(entries(drive + "/Keepers"), QStringList({"a.mp3"}));
    FileSystem::removeStaleTemporariesOnce(drive + "/Keepers");
    EXPECT_EQ(entries(drive + "/Keepers"), QStringList());
    EXPECT_EQ(contents(drive + "/Tracks/a.mp3"), "a");
    Leftovers::setJournal({});
}
