// What happens to the user's files when a send goes wrong half-way: whatever the fault, each
// file is afterwards whole at its source or whole at its destination, never lost and never
// half-copied. Faults are made to happen mid-copy from the progress callback, which runs on
// the copying thread between pieces of the copy.
#include "core/base/Cancellation.h"
#include "core/files/FileActions.h"
#include "platform/SystemError.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace moravel;
using moravel::test::TempFolder;
using namespace std::chrono_literals;

namespace {

using Files = std::map<QString, QByteArray>; // relative path → bytes

QByteArray pattern(qint64 size, char seed)
{
    QByteArray bytes(size, '\0');
    char *out = bytes.data(); // once: indexing checks for sharing byte by byte
    for (qint64 i = 0; i < size; ++i)
        out[i] = char(seed + i % 97);
    return bytes;
}

// Large enough for several pieces of the copy, so that there is a middle to act in.
const Files album {
    {"01.mp3", pattern(6 << 20, 'a')},
    {"02.mp3", pattern(6 << 20, 'b')},
    {"CD 2/03.mp3", pattern(6 << 20, 'c')},
};
const QByteArray track = pattern(12 << 20, 't');

void writeAll(TempFolder &root, const QString &folder, const Files &files)
{
    for (const auto &[name, bytes] : files)
        root.write(folder + '/' + name, bytes);
}

// Every file lies whole in at least one of the places, and no place holds anything but whole
// files of the set.
void expectEachWholeSomewhere(const Files &files, const QStringList &places)
{
    std::map<QString, int> wholeCopies;
    for (const QString &place : places) {
        for (const auto &[name, bytes] : test::filesIn(place)) {
            const auto expected = files.find(name);
            if (expected == files.end()) {
                ADD_FAILURE() << "stray file " << (place + '/' + name).toStdString();
                continue;
            }
            EXPECT_TRUE(bytes == expected->second) << "half a file at " << (place + '/' + name).toStdString();
            wholeCopies[name] += bytes == expected->second ? 1 : 0;
        }
    }
    for (const auto &[name, bytes] : files)
        EXPECT_GE(wholeCopies[name], 1) << name.toStdString() << " is lost";
}

// A progress callback that does `action` once the copy is under way: the first report comes at
// once, so it waits there until the next piece of the copy reports, and acts on that.
ProgressCallback halfWay(std::function<void()> action, std::shared_ptr<bool> acted)
{
    auto waited = std::make_shared<bool>(false);
    return [=](double fraction) {
        if (fraction == 0.0 && !*waited) {
            *waited = true;
            std::this_thread::sleep_for(120ms);
        } else if (fraction > 0.0 && fraction < 1.0 && !*acted) {
            *acted = true;
            action();
        }
    };
}

template<typename Work>
QByteArray outcomeOf(Work &&work)
{
    try {
        const FileActionOutcome outcome = work();
        return outcome.kind == FileActionOutcome::Kind::done ? "done" : "not done";
    } catch (const SystemError &error) {
        return "error " + QByteArray::number(error.code());
    } catch (const FileActionError &error) {
        return error.kind() == FileActionError::Kind::verifyFailed ? "verifyFailed" : "file action error";
    } catch (const std::exception &error) {
        return QByteArray("stopped: ") + error.what();
    }
}

struct ChildEnd {
    QByteArray output;
    bool killed = false;
};

// Runs `work` in a child process of its own, for limits and deaths that must not touch the
// test process.
ChildEnd inChildProcess(const std::function<QByteArray()> &work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {"no pipe"};
    const pid_t child = ::fork();
    if (child < 0)
        return {"no child"};
    if (child == 0) {
        ::close(fds[0]);
        const QByteArray result = work();
        if (::write(fds[1], result.constData(), size_t(result.size())) != result.size())
            ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        end.output.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    end.killed = WIFSIGNALED(status);
    return end;
}

void makeWritableAgain(const QString &folder)
{
    // So that the temporary folder can be removed also when the tests run unprivileged.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class Faults : public ::testing::Test {
protected:
    Faults()
    {
        files.treatsEveryFolderAsAnotherDrive = true;
        root.makeFolder("Tracks");
        root.makeFolder("Inbox");
        root.makeFolder("Keepers");
    }
    QUrl url(const QString &relative) const { return root.url(relative); }

    TempFolder root;
    FileActions files;
};

} // namespace

TEST_F(Faults, aSourceFileDeletedMidMoveArrivesWhole)
{
    root.write("Tracks/x.mp3", track);
    auto acted = std::make_shared<bool>(false);
    const QByteArray outcome = outcomeOf([&] {
        return files.move(url("Tracks/x.mp3"), url("Keepers"), NameClash::keepBoth,
                          halfWay([&] { QFile::remove(root.path("Tracks/x.mp3")); }, acted));
    });
    EXPECT_TRUE(*acted);
    EXPECT_EQ(outcome, "done");
    expectEachWholeSomewhere({{"x.mp3", track}}, {root.path("Tracks"), root.path("Keepers")});
    EXPECT_EQ(test::filesIn(root.path("Keepers")).size(), 1u);
}

TEST_F(Faults, anAlbumFolderTakenAwayMidMoveStaysWholeWhereItWent)
{
    writeAll(root, "Inbox/Album", album);
    root.makeFolder("Elsewhere");
    for (bool moves : {true, false}) {
        auto acted = std::make_shared<bool>(false);
        const auto takeAway = halfWay(
            [&] { QFile::rename(root.path(moves ? "Inbox/Album" : "Elsewhere/Album"), root.path(moves ? "Elsewhere/Album" : "Inbox/Album")); },
            acted);
        const QByteArray outcome = outcomeOf([&] {
            return moves ? files.moveFolder(url("Inbox/Album"), url("Keepers"), NameClash::keepBoth, takeAway)
                         : files.copyFolder(url("Elsewhere/Album"), url("Keepers"), NameClash::keepBoth, takeAway);
        });
        EXPECT_TRUE(*acted);
        EXPECT_EQ(outcome, "error " + QByteArray::number(ENOENT));
        EXPECT_TRUE(QDir(root.path("Keepers")).isEmpty());
    }
    expectEachWholeSomewhere(album, {root.path("Inbox/Album")});
}

TEST_F(Faults, aDestinationThatTurnsReadOnlyGetsNoHalfCopy)
{
    root.write("Tracks/x.mp3", track);
    writeAll(root, "Inbox/Album", album);
    test::shareWithOthers(root.path());
    const auto result = test::whereFilePermissionsHold([&] {
        // Made by whoever runs the copy, so that it may take the permissions away.
        QDir().mkpath(root.path("Out"));
        const auto readOnly = [&] {
            QDirIterator it(root.path("Out"), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            while (it.hasNext())
                QFile::setPermissions(it.next(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            QFile::setPermissions(root.path("Out"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        };
        auto actedOnFile = std::make_shared<bool>(false);
        auto actedOnFolder = std::make_shared<bool>(false);
        QByteArray answer = outcomeOf([&] {
            return files.move(url("Tracks/x.mp3"), url("Out"), NameClash::keepBoth, halfWay(readOnly, actedOnFile));
        });
        QFile::setPermissions(root.path("Out"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        answer += " / " + outcomeOf([&] {
            return files.moveFolder(url("Inbox/Album"), url("Out"), NameClash::keepBoth, halfWay(readOnly, actedOnFolder));
        });
        answer += *actedOnFile && *actedOnFolder ? " / acted" : " / never acted";
        return answer;
    });
    ASSERT_TRUE(result);
    const QByteArray denied = "error " + QByteArray::number(EACCES);
    EXPECT_EQ(*result, denied + " / " + denied + " / acted");
    makeWritableAgain(root.path("Out"));
    EXPECT_TRUE(test::filesIn(root.path("Out")).empty());
    expectEachWholeSomewhere({{"x.mp3", track}}, {root.path("Tracks")});
    expectEachWholeSomewhere(album, {root.path("Inbox/Album")});
}

TEST_F(Faults, aDestinationWithoutRoomGetsNoHalfCopy)
{
    root.write("Tracks/x.mp3", track);
    writeAll(root, "Inbox/Album", {{"a.mp3", pattern(100'000, 'a')}, {"b.mp3", track}});
    const ChildEnd end = inChildProcess([&] {
        // No file may grow past 1 MiB: a write beyond fails as on a full disk.
        const rlimit limit {1 << 20, 1 << 20};
        ::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return QByteArray("no limit");
        QByteArray answer = outcomeOf([&] { return files.move(url("Tracks/x.mp3"), url("Keepers"), NameClash::keepBoth); });
        return answer + " / " + outcomeOf([&] { return files.moveFolder(url("Inbox/Album"), url("Keepers"), NameClash::keepBoth); });
    });
    const QByteArray tooBig = "error " + QByteArray::number(EFBIG);
    EXPECT_EQ(end.output, tooBig + " / " + tooBig);
    EXPECT_TRUE(QDir(root.path("Keepers")).isEmpty());
    expectEachWholeSomewhere({{"x.mp3", track}}, {root.path("Tracks")});
    expectEachWholeSomewhere({{"a.mp3", pattern(100'000, 'a')}, {"b.mp3", track}}, {root.path("Inbox/Album")});
}

TEST_F(Faults, aCopyStoppedHalfWayLeavesNothingBehind)
{
    root.write("Tracks/x.mp3", track);
    writeAll(root, "Inbox/Album", album);
    auto actedOnFile = std::make_shared<bool>(false);
    auto actedOnFolder = std::make_shared<bool>(false);
    const auto stop = [] { throw std::runtime_error("cancelled"); };
    EXPECT_EQ(outcomeOf([&] { return files.move(url("Tracks/x.mp3"), url("Keepers"), NameClash::keepBoth, halfWay(stop, actedOnFile)); }),
              "stopped: cancelled");
    EXPECT_EQ(outcomeOf([&] {
                  return files.copyFolder(url("Inbox/Album"), url("Keepers"), NameClash::keepBoth, halfWay(stop, actedOnFolder));
              }),
              "stopped: cancelled");
    EXPECT_TRUE(*actedOnFile && *actedOnFolder);
    EXPECT_TRUE(QDir(root.path("Keepers")).isEmpty());
    expectEachWholeSomewhere({{"x.mp3", track}}, {root.path("Tracks")});
    expectEachWholeSomewhere(album, {root.path("Inbox/Album")});
}

// The same through the stop token: nothing stops a send but a copy's own token.
TEST_F(Faults, aCopyStoppedThroughItsTokenLeavesNothingBehind)
{
    root.write("Tracks/x.mp3", track);
    writeAll(root, "Inbox/Album", album);
    for (bool folder : {false, true}) {
        std::stop_source stop;
        auto acted = std::make_shared<bool>(false);
        const ProgressCallback progress = halfWay([&stop] { stop.request_stop(); }, acted);
        EXPECT_EQ(outcomeOf([&] {
                      return folder ? files.moveFolder(url("Inbox/Album"), url("Keepers"), NameClash::keepBoth, progress,
                                                       stop.get_token())
                                    : files.move(url("Tracks/x.mp3"), url("Keepers"), NameClash::keepBoth, progress,
                                                 stop.get_token());
                  }),
                  "stopped: cancelled");
        EXPECT_TRUE(*acted);
    }
    std::stop_source before;
    before.request_stop();
    EXPECT_THROW(FileActions::copyVerified(url("Tracks/x.mp3"), url("Keepers/x.mp3"), {}, before.get_token()), Cancelled);
    EXPECT_TRUE(QDir(root.path("Keepers")).isEmpty());
    expectEachWholeSomewhere({{"x.mp3", track}}, {root.path("Tracks")});
    expectEachWholeSomewhere(album, {root.path("Inbox/Album")});
}

TEST_F(Faults, aProgramKilledMidCopyLeavesNoHalfFile)
{
    root.write("Tracks/x.mp3", track);
    writeAll(root, "Inbox/Album", album);
    for (bool folder : {false, true}) {
        const ChildEnd end = inChildProcess([&] {
            auto acted = std::make_shared<bool>(false);
            const auto die = halfWay([] { ::raise(SIGKILL); }, acted);
            if (folder)
                files.moveFolder(url("Inbox/Album"), url("Keepers"), NameClash::keepBoth, die);
            else
                files.move(url("Tracks/x.mp3"), url("Keepers"), NameClash::keepBoth, die);
            return QByteArray("survived");
        });
        EXPECT_TRUE(end.killed) << end.output.toStdString();
    }
    // The single file never showed; of the folder, only whole files did.
    EXPECT_FALSE(QFileInfo::exists(root.path("Keepers/x.mp3")));
    expectEachWholeSomewhere({{"x.mp3", track}}, {root.path("Tracks")});
    expectEachWholeSomewhere(album, {root.path("Inbox/Album"), root.path("Keepers/Album")});
}

TEST_F(Faults, aSourceThatChangesWhileCopiedFailsVerification)
{
    root.write("Tracks/x.mp3", track);
    auto acted = std::make_shared<bool>(false);
    const auto grow = [&] {
        QFile file(root.path("Tracks/x.mp3"));
        if (file.open(QIODevice::Append))
            file.write("appended");
    };
    EXPECT_EQ(outcomeOf([&] { return files.move(url("Tracks/x.mp3"), url("Keepers"), NameClash::keepBoth, halfWay(grow, acted)); }),
              "verifyFailed");
    EXPECT_TRUE(*acted);
    EXPECT_TRUE(QDir(root.path("Keepers")).isEmpty());
    expectEachWholeSomewhere({{"x.mp3", track + "appended"}}, {root.path("Tracks")});
}

// A move whose source cannot be removed must not leave the item twice: refused before copying,
// or the copy taken back when the source turned undeletable meanwhile.
TEST_F(Faults, aSourceThatCannotBeRemovedLeavesOneItem)
{
    root.write("Locked/x.mp3", "locked");
    test::shareWithOthers(root.path());
    QFile::setPermissions(root.path("Locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                   | QFileDevice::ExeOther);
    const auto result = test::whereFilePermissionsHold([&] {
        // Made by whoever runs the move, so that it may take the permission away mid-copy.
        QDir().mkpath(root.path("Out"));
        root.write("Mine/y.mp3", track);
        auto acted = std::make_shared<bool>(false);
        const auto lock = [&] { QFile::setPermissions(root.path("Mine"), QFileDevice::ReadOwner | QFileDevice::ExeOwner); };
        QByteArray answer = outcomeOf([&] { return files.move(url("Locked/x.mp3"), url("Out"), NameClash::keepBoth); });
        answer += " / " + outcomeOf([&] { return files.move(url("Mine/y.mp3"), url("Out"), NameClash::keepBoth, halfWay(lock, acted)); });
        return answer + (*acted ? " / acted" : " / never acted");
    });
    ASSERT_TRUE(result);
    const QByteArray denied = "error " + QByteArray::number(EACCES);
    EXPECT_EQ(*result, denied + " / " + denied + " / acted");
    makeWritableAgain(root.path("Locked"));
    makeWritableAgain(root.path("Mine"));
    EXPECT_TRUE(QDir(root.path("Out")).isEmpty());
    expectEachWholeSomewhere({{"x.mp3", "locked"}}, {root.path("Locked")});
    expectEachWholeSomewhere({{"y.mp3", track}}, {root.path("Mine")});
}

// A callback that throws on its final report of 1 stops the send like any other throw: the
// verified copy goes again, and a move across drives keeps its source.
TEST_F(Faults, aProgressCallbackThatThrowsAtTheEndTakesTheCopyBack)
{
    root.write("Tracks/x.mp3", track);
    writeAll(root, "Inbox/Album", album);
    const ProgressCallback throwsAtTheEnd = [](double fraction) {
        if (fraction == 1.0)
            throw std::runtime_error("at the end");
    };
    const QByteArray stopped = "stopped: at the end";
    EXPECT_EQ(outcomeOf([&] { return files.move(url("Tracks/x.mp3"), url("Keepers"), NameClash::keepBoth, throwsAtTheEnd); }), stopped);
    EXPECT_EQ(outcomeOf([&] { return files.copy(url("Tracks/x.mp3"), url("Keepers"), NameClash::keepBoth, throwsAtTheEnd); }), stopped);
    EXPECT_EQ(outcomeOf([&] { return files.moveFolder(url("Inbox/Album"), url("Keepers"), NameClash::keepBoth, throwsAtTheEnd); }), stopped);
    EXPECT_EQ(outcomeOf([&] { return files.copyFolder(url("Inbox/Album"), url("Keepers"), NameClash::keepBoth, throwsAtTheEnd); }), stopped);
    EXPECT_EQ(test::entries(root.path("Keepers")), QStringList());
    EXPECT_EQ(test::filesIn(root.path("Tracks")), (test::Tree {{"x.mp3", track}}));
    EXPECT_EQ(test::filesIn(root.path("Inbox/Album")), album);
}

// An empty file sent where a FIFO holds its name: sizes agree, but only a regular file can be
// the same file, so the FIFO is never opened (an open would wait for a writer for ever).
TEST_F(Faults, aFifoUnderTheNameAtTheDestinationIsNeverOpened)
{
    root.write("Tracks/x.mp3", "");
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.path("Keepers/x.mp3")).constData(), 0600), 0);
    const ChildEnd end = inChildProcess([&] {
        ::alarm(60); // a hang ends the child instead of the test run
        QByteArray answer = outcomeOf([&] { return files.copy(url("Tracks/x.mp3"), url("Keepers"), NameClash::skip); });
        return answer + " / " + outcomeOf([&] { return files.move(url("Tracks/x.mp3"), url("Keepers"), NameClash::keepBoth); });
    });
    EXPECT_FALSE(end.killed);
    EXPECT_EQ(end.output, "not done / done");
    EXPECT_EQ(test::entries(root.path("Keepers")), QStringList({"x (2).mp3", "x.mp3"}));
    EXPECT_EQ(test::entries(root.path("Tracks")), QStringList());
}
