/*
 * Moves real files and folders to the Trash and back, and checks both halves of each trashed item:
 * the item under files and its .trashinfo record under info. The fixture points XDG_DATA_HOME at a
 * fresh folder, so the home trash lies inside the test's own tree. readInfo parses the records
 * independently of the code under test. The tests cover name clashes, failures, putting back, a
 * second volume and names near the length limit.
 */
#include "platform/SystemError.h"
#include "platform/Trash.h"
#include "tests/support/TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;

namespace {

// Each test trashes into a data folder of its own, made fresh (the process-wide one from the
// test set-up may hold other tests' items when they share a process).
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qgetenv("XDG_DATA_HOME");
        // Checked before anything is trashed: a fatal failure in SetUp keeps the test body from
        // running. TearDown still runs and puts the saved value back.
        ASSERT_TRUE(QFileInfo(QFile::decodeName(m_saved)).absoluteFilePath().startsWith(QDir::tempPath()))
            << "the tests must not reach the user's own Trash";
        // The folder is named but not created, which lets a test start from an account without a
        // data folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path("share")));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_saved); }

    QString trash() const { return m_data.path("share/Trash"); }

    TempFolder m_data;
    QByteArray m_saved;
};

struct TrashInfo {
    QString path;
    QDateTime deleted;
};

// Read the way a file manager reads it: a desktop-entry style group with a URL-escaped path
// and a local time.
TrashInfo readInfo(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = f.readAll().split('\n');
    TrashInfo info;
    if (lines.value(0) != "[Trash Info]")
        return {};
    for (const QByteArray &line : lines) {
        // The escapes are undone on bytes, before decoding to text, because one character can span
        // several of them: ‘ is %E2%80%98.
        if (line.startsWith("Path="))
            info.path = QFile::decodeName(QByteArray::fromPercentEncoding(line.mid(5)));
        // The date carries no offset, so it is parsed as local time and compares correctly with
        // currentDateTime.
        if (line.startsWith("DeletionDate="))
            info.deleted = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
    }
    return info;
}

} // namespace

TEST_F(TrashTest, keepsBothOfTwoSameNamedItemsWithRecordsAFileManagerReads)
{
    TempFolder folder;
    folder.write("one/x.mp3", "first");
    folder.write("two/x.mp3", "second");
    folder.write("one/Album/a.mp3");
    folder.write("two/Album/b.mp3");
    folder.write("odd/100% ‘fun’ #1?.mp3", "odd");
    // A record holds whole seconds. An item trashed at 12:00:05.7 is recorded as 12:00:05, which
    // would lie before a start time of 12:00:05.6 without this second of slack.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    EXPECT_EQ(Trash::moveToTrash(folder.path("one/x.mp3")), trash() + "/files/x.mp3");
    // The number goes before a file's extension, so the type stays recognisable. A folder gets it
    // at the end.
    EXPECT_EQ(Trash::moveToTrash(folder.path("two/x.mp3")), trash() + "/files/x (2).mp3");
    EXPECT_EQ(Trash::moveToTrash(folder.path("one/Album")), trash() + "/files/Album");
    EXPECT_EQ(Trash::moveToTrash(folder.path("two/Album")), trash() + "/files/Album (2)");
    EXPECT_EQ(Trash::moveToTrash(folder.path("odd/100% ‘fun’ #1?.mp3")), trash() + "/files/100% ‘fun’ #1?.mp3");

    EXPECT_FALSE(QFileInfo::exists(folder.path("one/x.mp3")));
    QFile second(trash() + "/files/x (2).mp3");
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "second");
    EXPECT_TRUE(QFileInfo::exists(trash() + "/files/Album (2)/b.mp3"));

    const struct {
        const char *name;
        const char *original;
    } records[] = {
        {"x.mp3", "one/x.mp3"},
        {"x (2).mp3", "two/x.mp3"},
        {"Album (2)", "two/Album"},
        {"100% ‘fun’ #1?.mp3", "odd/100% ‘fun’ #1?.mp3"},
    };
    for (const auto &r : records) {
        // The record is named after the item as it stands in the Trash, number included, while its
        // Path holds the original name. This pairing is how an item finds its way back.
        const TrashInfo info = readInfo(trash() + "/info/" + r.name + ".trashinfo");
        EXPECT_EQ(info.path, folder.path(r.original)) << r.name;
        EXPECT_TRUE(info.deleted.isValid()) << r.name;
        EXPECT_GE(info.deleted, before) << r.name;
        EXPECT_LE(info.deleted, QDateTime::currentDateTime()) << r.name;
    }
    QFile raw(trash() + "/info/100% ‘fun’ #1?.mp3.trashinfo");
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Checks the raw text, since readInfo would hide an escape that is missing. Slashes stay as
    // they are, the percent sign itself becomes %25, and the newline shows that nothing follows
    // the path.
    EXPECT_TRUE(raw.readAll().contains("/odd/100%25%20%E2%80%98fun%E2%80%99%20%231%3F.mp3\n"));
}

TEST_F(TrashTest, makesTheDataFolderOfAFreshAccountFirst)
{
    TempFolder folder;
    folder.write("x.mp3");
    // Guards the premise: with the folder already present, the test would prove nothing about
    // making it.
    ASSERT_FALSE(QFileInfo::exists(m_data.path("share")));
    const QString trashed = Trash::moveToTrash(folder.path("x.mp3"));
    EXPECT_EQ(trashed, trash() + "/files/x.mp3");
    EXPECT_TRUE(QFileInfo(trashed).isFile());
    // Neither the group nor others may list what the user has deleted.
    EXPECT_EQ(QFileInfo(trash()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST_F(TrashTest, aMissingItemFailsAndLeavesNoRecord)
{
    TempFolder folder;
    try {
        Trash::moveToTrash(folder.path("gone.mp3"));
        // Reached only when nothing was thrown, which is itself the failure.
        ADD_FAILURE();
    } catch (const SystemError &error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    // A record without its item would show up in file managers as something that cannot be
    // restored.
    EXPECT_TRUE(QDir(trash() + "/info").isEmpty());
}

TEST_F(TrashTest, putsBackWithoutReplacingAndDropsTheRecord)
{
    TempFolder folder;
    folder.write("Music/x.mp3", "trashed");
    const QString trashed = Trash::moveToTrash(folder.path("Music/x.mp3"));
    const QString record = trash() + "/info/x.mp3.trashinfo";
    // Takes the original name while the item is in the Trash, so putting it back there would
    // overwrite this file.
    folder.write("Music/x.mp3", "newcomer");

    try {
        Trash::putBack(trashed, folder.path("Music/x.mp3"));
        ADD_FAILURE();
    } catch (const SystemError &error) {
        EXPECT_EQ(error.code(), EEXIST);
    }
    // A refused return leaves the item and its record together, so it can be tried again under
    // another name, as happens next.
    EXPECT_TRUE(QFileInfo::exists(trashed));
    EXPECT_TRUE(QFileInfo::exists(record));

    Trash::putBack(trashed, folder.path("Music/x (2).mp3"));
    EXPECT_FALSE(QFileInfo::exists(trashed));
    EXPECT_FALSE(QFileInfo::exists(record));
    QFile back(folder.path("Music/x (2).mp3"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "trashed");

    // An item that is in no trash simply moves; no other file is touched.
    folder.write("plain/files/y.mp3");
    folder.write("plain/info/y.mp3.trashinfo", "not a record");
    // The folders are laid out like a trash, with files and info side by side, but the parent is
    // none. The similar looking record must therefore survive.
    Trash::putBack(folder.path("plain/files/y.mp3"), folder.path("y.mp3"));
    EXPECT_TRUE(QFileInfo::exists(folder.path("y.mp3")));
    EXPECT_TRUE(QFileInfo::exists(folder.path("plain/info/y.mp3.trashinfo")));
}

// Items on another volume go to that volume's own trash, with the path relative to its top.
TEST_F(TrashTest, usesTheVolumesOwnTrashElsewhere)
{
    // /dev/shm is normally a memory file system of its own, which makes it a second volume without
    // needing special rights.
    QTemporaryDir other("/dev/shm/moravel-XXXXXX");
    struct stat a {}, b {};
    // stat needs an existing folder to tell which device the home trash would be on.
    QDir().mkpath(m_data.path("share"));
    // Different device numbers prove that there are two volumes. The test also steps back when a
    // trash already exists at the top, since it would mix its item with the user's and delete that
    // folder at the end.
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(m_data.path("share")).constData(), &b) != 0 || a.st_dev == b.st_dev
        || QFileInfo::exists("/dev/shm/.Trash") || QFileInfo::exists(QString("/dev/shm/.Trash-%1").arg(::getuid())))
        GTEST_SKIP() << "no second volume with a free top to trash on";
    const QString volumeTrash = QString("/dev/shm/.Trash-%1").arg(::getuid());
    QFile file(other.path() + "/x.mp3");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const QString trashed = Trash::moveToTrash(other.path() + "/x.mp3");
    EXPECT_EQ(trashed, volumeTrash + "/files/x.mp3");
    // sizeof counts the terminating null, so sizeof "/dev/shm/" - 1 is 9, the length of the
    // prefix. What remains is like moravel-AbCdEf/x.mp3, relative to the volume's top.
    EXPECT_EQ(readInfo(volumeTrash + "/info/x.mp3.trashinfo").path, other.path().mid(int(sizeof "/dev/shm/") - 1) + "/x.mp3");
    struct stat st {};
    // lstat makes sure that the mode belongs to the folder itself and not to the target of a link.
    ASSERT_EQ(::lstat(QFile::encodeName(volumeTrash).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Trash::putBack(trashed, other.path() + "/x.mp3");
    EXPECT_TRUE(QFileInfo::exists(other.path() + "/x.mp3"));
    // This trash lies outside both temporary folders, so nothing else removes it, and a leftover
    // would make the next run skip.
    QDir(volumeTrash).removeRecursively();
}

// A name of 250 bytes fits its folder but not its record's name ("….trashinfo"): in the Trash
// it is shortened before its extension, whole characters at a time, while the record keeps the
// full original path and putting back restores the full name.
TEST_F(TrashTest, longNamesAreShortenedInTheTrashAndComeBackWhole)
{
    TempFolder folder;
    const QString longFile = QString(243, u'a') + "ü.mp3"; // 250 bytes
    // 124 characters of two bytes and two of one byte. With the 10 bytes of ".trashinfo" the
    // record's name would need 260 bytes, above the usual limit of 255.
    const QString longFolder = QString(124, u'é') + "xx";  // 250 bytes
    folder.write("one/" + longFile, "first");
    folder.write("two/" + longFile, "second");
    folder.write("one/" + longFolder + "/a.mp3", "in the folder");

    const QString first = Trash::moveToTrash(folder.path("one/" + longFile));
    const QString second = Trash::moveToTrash(folder.path("two/" + longFile));
    const QString album = Trash::moveToTrash(folder.path("one/" + longFolder));
    for (const QString &trashed : {first, second, album}) {
        const QString name = QFileInfo(trashed).fileName();
        // The record's name is the longer of the two, so if it fits, the item's name does as well.
        // The limit counts encoded bytes, not characters.
        EXPECT_LE(QFile::encodeName(name + ".trashinfo").size(), 255) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(QFile::encodeName(name)), name) << "cut inside a character";
        EXPECT_TRUE(QFileInfo::exists(trashed));
    }
    EXPECT_TRUE(first.endsWith(".mp3"));
    // Both files shorten to the same name, so the second still needs its number, and there must be
    // room for it before the extension.
    EXPECT_TRUE(second.endsWith(" (2).mp3")) << second.toStdString();
    // Up to 245 bytes are left beside ".trashinfo", enough for 122 of these characters. Asking for
    // 100 checks that not much more is cut than necessary.
    EXPECT_TRUE(QFileInfo(album).fileName().startsWith(QString(100, u'é')));
    // The shortened name is found from the item, but the record has to lead back to the full one.
    EXPECT_EQ(readInfo(trash() + "/info/" + QFileInfo(second).fileName() + ".trashinfo").path, folder.path("two/" + longFile));
    EXPECT_EQ(readInfo(trash() + "/info/" + QFileInfo(album).fileName() + ".trashinfo").path, folder.path("one/" + longFolder));

    Trash::putBack(second, folder.path("two/" + longFile));
    Trash::putBack(album, folder.path("one/" + longFolder));
    QFile back(folder.path("two/" + longFile));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "second");
    EXPECT_TRUE(QFileInfo::exists(folder.path("one/" + longFolder + "/a.mp3")));
    // The first file was not put back, so its record alone remains. The other two went with their
    // items.
    EXPECT_EQ(QDir(trash() + "/info").entryList(QDir::Files), QStringList({QFileInfo(first).fileName() + ".trashinfo"}));
}
