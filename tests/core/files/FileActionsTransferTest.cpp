/*
 * Sends files and folders between temporary folders and checks the outcome, the bytes on both
 * sides and the progress reported. The Sends tests run twice over the same expectations, once as a
 * rename and once with every folder treated as another drive; progress is where the two runs may
 * differ. The plain tests after them cover stepped progress, a real second volume, folder sizes
 * and a resident file that cannot be read. A test hands Progress::callback() to a send, then
 * checks the collected values with expectWellFormed().
 */
#include "core/files/FileActions.h"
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
#include <chrono>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::contents;
using moravel::test::entries;
using moravel::test::systemErrorOf;

namespace {

// Every progress value reported, and the threads they came from.
struct Progress {
    std::vector<double> values;
    std::vector<std::thread::id> threads;
    // The callback keeps a pointer to this object, so the Progress must stay alive and in place
    // until the send returns. It takes no lock and relies on being called from one thread at a
    // time.
    ProgressCallback callback()
    {
        return [this](double value) {
            values.push_back(value);
            threads.push_back(std::this_thread::get_id());
        };
    }
    void expectWellFormed() const
    {
        // Guards values.back() below: on an empty list the assertion leaves this helper, though
        // the calling test goes on.
        ASSERT_FALSE(values.empty());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_GE(values[i], 0.0);
            EXPECT_LE(values[i], 1.0);
            if (i > 0) {
                EXPECT_GE(values[i], values[i - 1]);
            }
        }
        EXPECT_EQ(values.back(), 1.0);
    }
};

enum class Path { rename, copy };

// Each behaviour of a send holds on both roads: a rename within one volume, and the copy road
// that every move takes between drives.
class Sends : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        files.treatsEveryFolderAsAnotherDrive = GetParam() == Path::copy;
        root.makeFolder("Inbox");
        root.makeFolder("Keepers");
    }

    // Without a name this gives the folder itself, which serves as the destination of a send; with
    // one, the item inside it.
    QUrl inbox(const QString &name = {}) const { return root.url(name.isEmpty() ? "Inbox" : "Inbox/" + name); }
    QUrl keepers(const QString &name = {}) const { return root.url(name.isEmpty() ? "Keepers" : "Keepers/" + name); }

    TempFolder root;
    FileActions files;
};

} // namespace

TEST_P(Sends, moveAndCopyAFileWithItsBytes)
{
    const QByteArray bytes(300'000, 'x');
    root.write("Inbox/x.mp3", bytes);
    root.write("Inbox/y.mp3", "y");

    Progress progress;
    EXPECT_EQ(files.move(inbox("x.mp3"), keepers(), NameClash::keepBoth, progress.callback()),
              FileActionOutcome::done(FileAction::moved(inbox("x.mp3"), keepers("x.mp3"))));
    EXPECT_EQ(contents(root.path("Keepers/x.mp3")), bytes);
    EXPECT_FALSE(QFileInfo::exists(root.path("Inbox/x.mp3")));
    // A rename moves no bytes and reports nothing, not even the final 1.0, so a caller cannot wait
    // for that value to learn that the send is over.
    if (GetParam() == Path::rename) {
        EXPECT_TRUE(progress.values.empty());
    } else {
        progress.expectWellFormed();
        for (std::thread::id thread : progress.threads)
            EXPECT_EQ(thread, std::this_thread::get_id());
    }

    EXPECT_EQ(files.copy(inbox("y.mp3"), keepers(), NameClash::skip),
              FileActionOutcome::done(FileAction::copied(inbox("y.mp3"), keepers("y.mp3"))));
    EXPECT_EQ(contents(root.path("Keepers/y.mp3")), "y");
    EXPECT_EQ(contents(root.path("Inbox/y.mp3")), "y");
}

TEST_P(Sends, keepBothNumbersTheNewcomerAndSkipLeavesEverything)
{
    root.write("Inbox/x.mp3", "incoming");
    root.write("Keepers/x.mp3", "resident, longer");
    root.write("Keepers/x (2).mp3", "resident");  // same size, other bytes: not the same file

    // The outcome names the resident that is in the way, not the source, and the source stays put:
    // the copy right after still finds it.
    EXPECT_EQ(files.move(inbox("x.mp3"), keepers(), NameClash::skip),
              FileActionOutcome::nameTaken(keepers("x.mp3")));
    EXPECT_EQ(files.copy(inbox("x.mp3"), keepers(), NameClash::skip),
              FileActionOutcome::nameTaken(keepers("x.mp3")));
    EXPECT_EQ(entries(root.path("Keepers")), QStringList({"x (2).mp3", "x.mp3"}));

    EXPECT_EQ(files.copy(inbox("x.mp3"), keepers(), NameClash::keepBoth),
              FileActionOutcome::done(FileAction::copied(inbox("x.mp3"), keepers("x (3).mp3"))));
    // Only the same name is looked at for a duplicate: the numbered copy does not count.
    EXPECT_EQ(files.move(inbox("x.mp3"), keepers(), NameClash::keepBoth),
              FileActionOutcome::done(FileAction::moved(inbox("x.mp3"), keepers("x (4).mp3"))));
    EXPECT_EQ(contents(root.path("Keepers/x (4).mp3")), "incoming");
    EXPECT_EQ(contents(root.path("Keepers/x.mp3")), "resident, longer");
    EXPECT_EQ(contents(root.path("Keepers/x (2).mp3")), "resident");
    EXPECT_EQ(contents(root.path("Keepers/x (3).mp3")), "incoming");
}

TEST_P(Sends, recognisesTheSameFileAlreadyThere)
{
    root.write("Inbox/x.mp3", QByteArray(250'000, 'a'));
    root.write("Keepers/x.mp3", QByteArray(250'000, 'a'));
    // alreadyThere changes nothing, and even a move leaves its source in Inbox, so each call in
    // the loop meets the same two files.
    for (NameClash clash : NameClashes::allCases) {
        EXPECT_EQ(files.move(inbox("x.mp3"), keepers(), clash), FileActionOutcome::alreadyThere(keepers("x.mp3")));
        EXPECT_EQ(files.copy(inbox("x.mp3"), keepers(), clash), FileActionOutcome::alreadyThere(keepers("x.mp3")));
    }
    EXPECT_EQ(entries(root.path("Inbox")), QStringList({"x.mp3"}));
    EXPECT_EQ(entries(root.path("Keepers")), QStringList({"x.mp3"}));

    // A file is never its own duplicate: sent to its own folder it is a name clash.
    EXPECT_EQ(files.move(inbox("x.mp3"), inbox(), NameClash::skip), FileActionOutcome::nameTaken(inbox("x.mp3")));
    // Inbox/../Inbox is the same folder spelled another way. Comparing path texts would miss that
    // and call the file its own duplicate; the returned URL keeps the spelling it was given.
    EXPECT_EQ(files.copy(inbox("x.mp3"), root.url("Inbox/../Inbox"), NameClash::keepBoth),
              FileActionOutcome::done(FileAction::copied(inbox("x.mp3"), root.url("Inbox/../Inbox/x (2).mp3"))));
    // The source's own name counts as taken, so a move within its folder ends as a rename: with
    // x.mp3 and x (2).mp3 there, it becomes x (3).mp3.
    EXPECT_EQ(files.move(inbox("x.mp3"), inbox(), NameClash::keepBoth),
              FileActionOutcome::done(FileAction::moved(inbox("x.mp3"), inbox("x (3).mp3"))));
    EXPECT_EQ(entries(root.path("Inbox")), QStringList({"x (2).mp3", "x (3).mp3"}));
}

TEST_P(Sends, moveAndCopyWholeAlbumFolders)
{
    root.write("Inbox/Album/01.mp3", QByteArray(200'000, '1'));
    root.write("Inbox/Album/CD 2/02.mp3", "2");
    root.write("Inbox/Album/.hidden", "h");
    root.write("Inbox/Album/cover.jpg", "c");

    Progress progress;
    EXPECT_EQ(files.copyFolder(inbox("Album"), keepers(), NameClash::keepBoth, progress.callback()),
              FileActionOutcome::done(FileAction::copied(inbox("Album"), keepers("Album"))));
    progress.expectWellFormed();
    EXPECT_EQ(entries(root.path("Keepers/Album")), QStringList({".hidden", "01.mp3", "CD 2", "cover.jpg"}));
    EXPECT_EQ(contents(root.path("Keepers/Album/01.mp3")), QByteArray(200'000, '1'));

    // Differing only in hidden files, the folder there is the same folder.
    QFile::remove(root.path("Keepers/Album/.hidden"));
    // Now one side has .hidden and the other .DS_Store, while the visible names and bytes agree.
    root.write("Keepers/Album/.DS_Store", "other hidden");
    EXPECT_EQ(files.moveFolder(inbox("Album"), keepers(), NameClash::keepBoth),
              FileActionOutcome::alreadyThere(keepers("Album")));

    // One more visible file makes it a different folder, and so a name clash. keepBoth then puts
    // the whole folder beside it as Album (2) and merges nothing into the resident.
    root.write("Keepers/Album/extra.mp3");
    EXPECT_EQ(files.moveFolder(inbox("Album"), keepers(), NameClash::skip), FileActionOutcome::nameTaken(keepers("Album")));
    EXPECT_EQ(files.moveFolder(inbox("Album"), keepers(), NameClash::keepBoth),
              FileActionOutcome::done(FileAction::moved(inbox("Album"), keepers("Album (2)"))));
    EXPECT_FALSE(QFileInfo::exists(root.path("Inbox/Album")));
    EXPECT_EQ(entries(root.path("Keepers/Album (2)")), QStringList({".hidden", "01.mp3", "CD 2", "cover.jpg"}));
    EXPECT_EQ(contents(root.path("Keepers/Album (2)/CD 2/02.mp3")), "2");
    EXPECT_EQ(entries(root.path("Keepers/Album")), QStringList({".DS_Store", "01.mp3", "CD 2", "cover.jpg", "extra.mp3"}));
}

TEST_P(Sends, aFileHoldingTheFolderNameIsNoDuplicate)
{
    root.write("Inbox/Album/01.mp3");
    root.write("Keepers/Album", "a file");
    EXPECT_EQ(files.copyFolder(inbox("Album"), keepers(), NameClash::skip), FileActionOutcome::nameTaken(keepers("Album")));
    EXPECT_EQ(files.moveFolder(inbox("Album"), keepers(), NameClash::keepBoth),
              FileActionOutcome::done(FileAction::moved(inbox("Album"), keepers("Album (2)"))));
    EXPECT_EQ(contents(root.path("Keepers/Album")), "a file");
}

TEST_P(Sends, refuseAFolderIntoItselfAndADestinationThatIsNoFolder)
{
    root.write("Inbox/Album/01.mp3");
    root.write("Inbox/Album/Sub/02.mp3");
    root.write("Inbox/x.mp3");
    root.write("Keepers/file.mp3");
    // The link lies outside Album but leads into it, so the refusal has to follow links rather
    // than compare the start of the paths.
    root.link(root.path("Inbox/Album/Sub"), "Shortcut");

    for (bool moves : {true, false}) {
        for (const QUrl &into : {inbox("Album"), inbox("Album/Sub"), root.url("Shortcut")}) {
            const int error = systemErrorOf([&] {
                if (moves)
                    files.moveFolder(inbox("Album"), into, NameClash::keepBoth);
                else
                    files.copyFolder(inbox("Album"), into, NameClash::keepBoth);
            });
            // A folder sent into itself would have to contain itself, and a copy would go on
            // meeting its own output.
            EXPECT_EQ(error, EINVAL) << into.toLocalFile().toStdString();
        }
        // The destination must already be a folder: a file there gives ENOTDIR, an absent one
        // ENOENT, and the send does not create it.
        EXPECT_EQ(systemErrorOf([&] { files.move(inbox("x.mp3"), keepers("file.mp3"), NameClash::keepBoth); }), ENOTDIR);
        EXPECT_EQ(systemErrorOf([&] { files.copy(inbox("x.mp3"), keepers("none"), NameClash::keepBoth); }), ENOENT);
        EXPECT_EQ(systemErrorOf([&] { files.moveFolder(inbox("Album"), keepers("file.mp3"), NameClash::keepBoth); }), ENOTDIR);
    }
    EXPECT_EQ(entries(root.path("Inbox/Album")), QStringList({"01.mp3", "Sub"}));
    EXPECT_EQ(entries(root.path("Inbox/Album/Sub")), QStringList({"02.mp3"}));
    EXPECT_EQ(entries(root.path("Keepers")), QStringList({"file.mp3"}));
}

TEST_P(Sends, anEmptyFileReportsOnlyItsEnd)
{
    root.write("Inbox/silence.mp3", "");
    Progress progress;
    EXPECT_EQ(files.move(inbox("silence.mp3"), keepers(), NameClash::keepBoth, progress.callback()),
              FileActionOutcome::done(FileAction::moved(inbox("silence.mp3"), keepers("silence.mp3"))));
    // With 0 bytes to copy there is no share to report, so the copy road gives the single value
    // 1.0 and the rename none.
    EXPECT_EQ(progress.values, GetParam() == Path::copy ? std::vector<double> {1.0} : std::vector<double> {});
    EXPECT_EQ(QFileInfo(root.path("Keepers/silence.mp3")).size(), 0);
}

// The suffix replaces the running number in each test's name, and may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(FileActions, Sends, ::testing::Values(Path::rename, Path::copy),
                         [](const auto &info) { return info.param == Path::rename ? "byRename" : "byCopy"; });

// A slow receiver sees the copy in steps; hidden files, which the expected size leaves out,
// never push a report past 1.
TEST(FileActions, progressRisesInStepsAndNeverPassesOne)
{
    TempFolder root;
    root.write("Inbox/x.mp3", QByteArray(12 << 20, 'x'));
    root.write("Inbox/Album/01.mp3", QByteArray(1 << 20, '1'));
    // Only the 1 MiB of 01.mp3 counts towards the expected size while 13 MiB are written, so an
    // uncapped share would climb to 13.
    root.write("Inbox/Album/.big hidden file", QByteArray(12 << 20, 'h'));
    root.makeFolder("Keepers");
    FileActions files;
    files.treatsEveryFolderAsAnotherDrive = true;
    for (const char *source : {"Inbox/x.mp3", "Inbox/Album"}) {
        Progress progress;
        // Reports come on the sending thread, so sleeping here holds up the copy itself. The last
        // value needs no wait.
        const auto slow = [&](double value) {
            progress.callback()(value);
            if (value < 1.0)
                std::this_thread::sleep_for(std::chrono::milliseconds(110));
        };
        EXPECT_EQ(files.move(root.url(source), root.url("Keepers"), NameClash::keepBoth, slow).kind,
                  FileActionOutcome::Kind::done);
        progress.expectWellFormed();
        EXPECT_GE(progress.values.size(), 3u) << source;
    }
}

TEST(FileActions, movesBetweenRealVolumesByCopying)
{
    // On Linux /dev/shm is usually a memory file system of its own, which makes it a second volume
    // without any setup.
    QTemporaryDir other("/dev/shm/moravel-XXXXXX");
    TempFolder root;
    root.write("Inbox/Album/01.mp3", QByteArray(100'000, '1'));
    root.write("Inbox/x.mp3", "x");
    if (!other.isValid() || FileActions::isSameVolume(root.url("Inbox"), QUrl::fromLocalFile(other.path())))
        GTEST_SKIP() << "no second volume";
    const QUrl there = QUrl::fromLocalFile(other.path());
    const FileActions files;
    Progress progress;
    EXPECT_EQ(files.move(root.url("Inbox/x.mp3"), there, NameClash::keepBoth, progress.callback()),
              FileActionOutcome::done(FileAction::moved(root.url("Inbox/x.mp3"), QUrl::fromLocalFile(other.path() + "/x.mp3"))));
    EXPECT_EQ(progress.values.back(), 1.0);
    EXPECT_EQ(files.moveFolder(root.url("Inbox/Album"), there, NameClash::keepBoth).kind, FileActionOutcome::Kind::done);
    EXPECT_EQ(entries(root.path("Inbox")), QStringList());
    EXPECT_EQ(contents(other.path() + "/Album/01.mp3"), QByteArray(100'000, '1'));
}

TEST(FileActions, describesFolderContentsAndSizes)
{
    TempFolder root;
    root.write("Album/01.mp3", "12345");
    root.write("Album/CD 2/02.mp3", "123");
    // Each hidden text is 7 bytes long, so counting one would turn the total of 8 below into 15.
    root.write("Album/.hidden", "ignored");
    root.write("Album/.Hidden Folder/03.mp3", "ignored");
    root.write("Album/empty.mp3", "");
    // Links are neither listed nor followed; otherwise 01.mp3 and 02.mp3 would count twice.
    root.link("01.mp3", "Album/link.mp3");
    root.link(root.path("Album/CD 2"), "Album/linked folder");
    // Names are relative to the folder, with subfolders kept in them and no entry for the
    // subfolder itself; sizes are in bytes, 5 + 3 + 0 = 8 in total.
    const FileActions::FolderContents expected {{"01.mp3", 5}, {"CD 2/02.mp3", 3}, {"empty.mp3", 0}};
    EXPECT_EQ(FileActions::folderContents(root.url("Album")), expected);
    EXPECT_EQ(FileActions::folderContents(root.url("Album/")), expected);
    EXPECT_EQ(FileActions::itemSize(root.url("Album")), 8);
    EXPECT_EQ(FileActions::itemSize(root.url("Album/01.mp3")), 5);
    // No value, as against the 0 of an empty file, tells a missing item apart; folderContents
    // instead gives an empty list.
    EXPECT_EQ(FileActions::itemSize(root.url("gone")), std::nullopt);
    EXPECT_TRUE(FileActions::folderContents(root.url("gone")).empty());
    EXPECT_TRUE(FileActions::isSameVolume(root.url("Album/01.mp3"), root.url()));
    EXPECT_FALSE(FileActions::isSameVolume(root.url("gone"), root.url()));
    EXPECT_FALSE(FileActions::isSameVolume(root.url("Album/01.mp3"), QUrl::fromLocalFile("/proc")));
}

TEST(FileActions, anUnreadableSameSizedFileThereStopsTheSendBeforeAnyChange)
{
    TempFolder root;
    root.write("Inbox/x.mp3", "same size");
    // Both texts are 9 bytes long, so size cannot tell them apart and the resident has to be read.
    root.write("Keepers/x.mp3", "SAME SIZE");
    test::shareWithOthers(root.path());
    QFile::setPermissions(root.path("Keepers/x.mp3"), QFileDevice::Permissions());
    // A privileged user may read a file without permission bits, so the send runs where those bits
    // count; its errno comes back as decimal text.
    const auto result = test::whereFilePermissionsHold([&] {
        const FileActions files;
        return QByteArray::number(systemErrorOf([&] { files.move(root.url("Inbox/x.mp3"), root.url("Keepers"), NameClash::keepBoth); }));
    });
    ASSERT_TRUE(result);
    // Unable to tell a duplicate from a clash, the send stops rather than pick a number, and both
    // folders stay as they were.
    EXPECT_EQ(*result, QByteArray::number(EACCES));
    EXPECT_EQ(entries(root.path("Inbox")), QStringList({"x.mp3"}));
    EXPECT_EQ(entries(root.path("Keepers")), QStringList({"x.mp3"}));
}
