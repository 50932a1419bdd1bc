#include "platform/StateFile.h"
#include "platform/SystemError.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::contents;
using moravel::test::entries;

namespace {

using Status = StateFile::Contents::Status;

const char *statusName(Status status)
{
    switch (status) {
    case Status::missing: return "missing";
    case Status::read: return "read";
    case Status::unreadable: return "unreadable";
    }
    return "?";
}

} // namespace

// Only a regular file of a sane size is read; nothing under the name ever makes the read wait
// or grow without bound (a FIFO would wait for a writer for ever, /dev/zero never ends).
TEST(StateFile, readsRegularFilesOfASaneSizeOnlyAndNeverWaits)
{
    TempFolder folder;
    folder.write("state.json", "{}");
    folder.write("empty.json", "");
    folder.link("state.json", "link.json");
    folder.link("gone.json", "dangling.json");
    folder.link("/dev/zero", "zero.json");
    folder.makeFolder("folder.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.path("fifo.json")).constData(), 0600), 0);
    {
        QFile big(folder.path("big.json"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(StateFile::sizeLimit + 1)); // sparse: takes no room
    }
    const struct {
        const char *name;
        Status status;
        QByteArray data;
    } cases[] = {
        {"state.json", Status::read, "{}"},       {"empty.json", Status::read, ""},
        {"link.json", Status::read, "{}"},        {"missing.json", Status::missing, {}},
        {"dangling.json", Status::missing, {}},   {"zero.json", Status::unreadable, {}},
        {"folder.json", Status::unreadable, {}},  {"fifo.json", Status::unreadable, {}},
        {"big.json", Status::unreadable, {}},
    };
    for (const auto &c : cases) {
        const StateFile::Contents read = StateFile::read(folder.path(c.name));
        EXPECT_STREQ(statusName(read.status), statusName(c.status)) << c.name;
        EXPECT_EQ(read.data, c.data) << c.name;
    }
}

// What the program could not use is moved aside before a write replaces it, under the first
// free name; nothing else ever is.
TEST(StateFile, whatCouldNotBeUsedIsKeptAsideBeforeTheNextWrite)
{
    TempFolder folder;
    const QString path = folder.write("settings.json", "{not json");
    folder.write("settings.json.unreadable", "an older one");
    StateFile::keepBeforeNextWrite(path);
    StateFile::write(path, "{\"a\":1}");
    EXPECT_EQ(contents(path), "{\"a\":1}");
    EXPECT_EQ(contents(folder.path("settings.json (2).unreadable")), "{not json");
    EXPECT_EQ(contents(folder.path("settings.json.unreadable")), "an older one");
    // Once kept, later writes simply replace.
    StateFile::write(path, "{\"a\":2}");
    EXPECT_EQ(entries(folder.path()), QStringList({"settings.json", "settings.json (2).unreadable", "settings.json.unreadable"}));

    // A link to something that is no file is kept as the link; a new file takes the name.
    const QString zero = folder.link("/dev/zero", "playlist.json");
    EXPECT_EQ(StateFile::read(zero).status, Status::unreadable);
    StateFile::write(zero, "[]");
    EXPECT_TRUE(QFileInfo(folder.path("playlist.json")).isFile() && !QFileInfo(folder.path("playlist.json")).isSymLink());
    EXPECT_EQ(QFileInfo(folder.path("playlist.json.unreadable")).symLinkTarget(), "/dev/zero");
}

TEST(StateFile, writesThroughALinkToAFileAndKeepsItsPermissions)
{
    TempFolder folder;
    const QString real = folder.write("dotfiles/settings.json", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = folder.link(real, "settings.json");
    StateFile::write(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(folder.path("dotfiles")), QStringList({"settings.json"})) << "no temporary left";

    // A folder in the way fails and is left as it was.
    folder.makeFolder("taken.json/inside");
    EXPECT_THROW(StateFile::write(folder.path("taken.json"), "x"), SystemError);
    EXPECT_EQ(entries(folder.path("taken.json")), QStringList({"inside"}));
    EXPECT_EQ(entries(folder.path()), QStringList({"dotfiles", "settings.json", "taken.json"}));
}
