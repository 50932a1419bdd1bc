/*
 * Checks how Volumes maps paths to drives and volumes, parses the mount table and reports its
 * changes. Parsing and comparing run on fixed text and hand-made Mount lists, so they need no real
 * drive; the last test mounts a tmpfs and waits for the signals. The drive folders are static
 * state shared by the whole process, so a test that replaces them does so through DriveFolders,
 * which restores the default when its scope ends.
 */
#include "platform/FileStatus.h"
#include "platform/UserHome.h"
#include "platform/Volumes.h"
#include "tests/support/TempFolder.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;
using Change = Volumes::Change;

namespace {
// The destructor also runs when an ASSERT leaves the test early, so a failing test does not pass
// its folders on to the next one.
struct DriveFolders {
    explicit DriveFolders(const QStringList &folders) { Volumes::setDriveFolders(folders); }
    ~DriveFolders() { Volumes::setDriveFolders(std::nullopt); }
};
} // namespace

TEST(Volumes, drivesAppearInTheUsualFolders)
{
    const QString user = UserHome::userName();
    EXPECT_EQ(Volumes::driveFolders(), (QStringList{"/media/" + user, "/run/media/" + user, "/mnt", "/Volumes"}));
    {
        DriveFolders standIn({"/tmp/x/media/"});
        EXPECT_EQ(Volumes::driveFolders(), QStringList{"/tmp/x/media"});
    }
    EXPECT_EQ(Volumes::driveFolders().size(), 4);
}

TEST(Volumes, aDriveRootIsTheFirstFolderInsideADriveFolder)
{
    DriveFolders standIn({"/media/me", "/run/media/me", "/mnt", "/Volumes"});
    const struct {
        const char *path;
        std::optional<QString> root;
    } cases[] = {
        {"/media/me/Ext/Sorted/Techno", "/media/me/Ext"},
        {"/media/me/Ext", "/media/me/Ext"},
        {"/media/me/Ext/", "/media/me/Ext"},
        {"/run/media/me/USB STICK/a", "/run/media/me/USB STICK"},
        {"/mnt/data/x", "/mnt/data"},
        {"/Volumes/DJ/Sets/12", "/Volumes/DJ"},
        {"/media/me", std::nullopt},
        {"/media/meg/Ext", std::nullopt},
        {"/media/other/Ext", std::nullopt},
        {"/mnt", std::nullopt},
        {"/Volumes", std::nullopt},
        {"/VolumesX/a", std::nullopt},
        {"/home/me/Music", std::nullopt},
        {"/", std::nullopt},
    };
    // /media/meg/Ext starts with the text /media/me but gives no root, because a match has to end
    // at a slash. A drive folder itself, such as /mnt, has no root either.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Volumes::driveRoot(c.path), c.root);
    }
}

TEST(Volumes, knowsTheVolumeOfAPath)
{
    TempFolder dir;
    const auto volume = Volumes::volumeOf(dir.path());
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->device, FileStatus::of(dir.path())->device);
    EXPECT_TRUE(dir.path().startsWith(volume->rootPath));
    EXPECT_TRUE(volume->isInternal.has_value());
    EXPECT_EQ(Volumes::volumeOf(dir.path("missing")), std::nullopt);
}

TEST(Volumes, readsTheMountTable)
{
    // The text has the layout of /proc/self/mountinfo, where a space in a path is written \040 and
    // a backslash \134. The garbage line and the empty one give no entry, so five lines make three
    // mounts.
    const QByteArray text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "36 22 8:17 / /media/me/USB\\040STICK rw,nosuid master:1 - vfat /dev/sdb1 rw,uid=1000\n"
        "40 22 0:5 /sub /srv/back\\134slash rw - tmpfs tmpfs rw\n"
        "garbage line\n"
        "\n";
    const std::vector<Volumes::Mount> table = Volumes::parseMountTable(text);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].mountPoint, "/");
    EXPECT_EQ(table[0].fsType, "ext4");
    EXPECT_EQ(table[1].id, 36);
    EXPECT_EQ(table[1].mountPoint, "/media/me/USB STICK");
    EXPECT_EQ(table[1].device, quint64(makedev(8, 17)));
    EXPECT_EQ(table[1].source, "/dev/sdb1");
    EXPECT_EQ(table[2].fsRoot, "/sub");
    EXPECT_EQ(table[2].mountPoint, "/srv/back\\slash");
    EXPECT_FALSE(Volumes::mountTable().empty());
}

TEST(Volumes, tellsMountsUnmountsAndNewNamesApart)
{
    // minor sets both the device number and the source name, so mounts with equal minors count as
    // one drive.
    auto mount = [](int id, const char *point, unsigned minor, const char *type = "ext4") {
        return Volumes::Mount{id, quint64(makedev(8, minor)), "/", point, type, QString("/dev/sdb%1").arg(minor)};
    };
    // Minor 17 goes from Old to New under another mount id and counts as renamed; 18 is only in
    // before, 19 only in after. /proc and /sys share minor 0 but give no change.
    const std::vector<Volumes::Mount> before{mount(1, "/", 1), mount(2, "/media/me/Old", 17),
                                             mount(3, "/media/me/Gone", 18), mount(4, "/proc", 0, "proc")};
    const std::vector<Volumes::Mount> after{mount(1, "/", 1), mount(5, "/media/me/New", 17),
                                            mount(6, "/media/me/Fresh", 19), mount(7, "/sys", 0, "sysfs")};
    EXPECT_EQ(Volumes::changes(before, after),
              (std::vector<Change>{{Change::Kind::renamed, "/media/me/New", "/media/me/Old"},
                                   {Change::Kind::unmounted, "/media/me/Gone", {}},
                                   {Change::Kind::mounted, "/media/me/Fresh", {}}}));
    EXPECT_TRUE(Volumes::changes(after, after).empty());
}

// Mounts a small memory file system in a mount namespace of this test's own, so nothing
// outside the test sees it. Needs the right to make one (root, as CI runs).
TEST(Volumes, watchesTheMountTable)
{
    // The conditions run left to right, so without root neither call is made. Making the tree
    // private keeps later mounts from propagating out of the new namespace.
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount namespace here";
    TempFolder dir;
    const QString point = dir.makeFolder("Ext");
    // The spies are connected before the mount, so they are listening when its signal comes.
    Volumes watcher;
    QSignalSpy mounted(&watcher, &Volumes::mounted);
    QSignalSpy unmounted(&watcher, &Volumes::unmounted);
    ASSERT_EQ(mount("moravel-test", QFile::encodeName(point).constData(), "tmpfs", 0, "size=64k"), 0);
    EXPECT_TRUE(mounted.wait(2000));
    ASSERT_EQ(mounted.count(), 1);
    EXPECT_EQ(mounted.at(0).at(0).toString(), point);
    ASSERT_EQ(umount(QFile::encodeName(point).constData()), 0);
    EXPECT_TRUE(unmounted.wait(2000));
    ASSERT_EQ(unmounted.count(), 1);
    EXPECT_EQ(unmounted.at(0).at(0).toString(), point);
}
