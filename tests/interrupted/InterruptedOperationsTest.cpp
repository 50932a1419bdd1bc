// Operations killed at random moments: a program (tests/interrupted/helper) runs one move, copy,
// conversion or tag write, a session's tag edit of several files or its convert run, or a run
// of playlist saves, and is sent SIGKILL at a random point of it, fifty times for each.
// Afterwards every file is whole at its source or its destination, nothing half-done shows
// under any name the user or a folder scan would see (only the program's own hidden
// temporaries may be left), and the next run of the same operation clears those temporaries
// and lands under the plain name, never "x (2)". With unnamed temporary files, without them (as
// on FAT and many FUSE mounts), and as on exFAT through FUSE, which has neither unnamed files
// nor RENAME_NOREPLACE nor hard links: there a name is claimed with an empty placeholder before
// the rename takes it over, and a kill between the two leaves the placeholder under the final
// name until the next run that writes into that folder, or the next start, takes it away.
#include "core/tags/TagFile.h"
#include "core/tracks/FolderScanner.h"
#include "core/tracks/SavedPlaylist.h"
#include "platform/AudioFileReader.h"
#include "platform/FileSystem.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <random>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

using namespace moravel;
using namespace moravel::test;
using namespace std::chrono_literals;

namespace {

constexpr int trials = 50;

// The helper program serving runs (its --serve mode): started once per test process, each run
// a process forked from it. Starting the helper afresh for each of a test's hundred-odd runs
// spent most of the test loading its libraries.
class Helper {
public:
    static Helper &get()
    {
        static Helper helper;
        return helper;
    }

    // Starts a run writing its output into the FIFO `output`; its process id, or -1.
    pid_t start(const QString &output, const QStringList &arguments)
    {
        if (m_pid < 0)
            return -1;
        QByteArray request = QFile::encodeName(output);
        for (const QString &argument : arguments)
            request += '\t' + QFile::encodeName(argument);
        request += '\n';
        if (::write(m_requests, request.constData(), size_t(request.size())) != ssize_t(request.size()))
            return -1;
        QByteArray reply;
        for (char c = 0; c != '\n';) {
            const ssize_t n = ::read(m_replies, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return -1;
            reply.append(c);
        }
        bool ok = false;
        const pid_t pid = pid_t(reply.trimmed().toLong(&ok));
        return ok ? pid : -1;
    }

    // A name for a run's FIFO, in a folder of the helper's own.
    QString nextOutput() { return m_fifos.filePath(QString::number(++m_runs)); }

private:
    Helper()
    {
        int requests[2];
        int replies[2];
        if (::pipe2(requests, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0 || !m_fifos.isValid())
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, requests[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, replies[1], STDOUT_FILENO);
        QByteArray program(MORAVEL_TEST_OPERATION);
        QByteArray serve("--serve");
        char *argv[] = {program.data(), serve.data(), nullptr};
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(requests[0]);
        ::close(replies[1]);
        m_requests = requests[1];
        m_replies = replies[0];
    }
    ~Helper()
    {
        // The end of its input ends the server.
        ::close(m_requests);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        ::close(m_replies);
    }

    QTemporaryDir m_fifos;
    pid_t m_pid = -1;
    int m_requests = -1;
    int m_replies = -1;
    int m_runs = 0;
};

// One run of the helper program.
class Run {
public:
    // Starts the helper and waits until it is about to begin the operation.
    explicit Run(const QStringList &arguments)
    {
        const QString output = Helper::get().nextOutput();
        if (::mkfifo(QFile::encodeName(output).constData(), 0600) != 0)
            return;
        m_pid = Helper::get().start(output, arguments);
        if (m_pid > 0)
            m_output = ::open(QFile::encodeName(output).constData(), O_RDONLY | O_CLOEXEC);
        ::unlink(QFile::encodeName(output).constData());
        m_ready = m_output >= 0 && readLine() == "ready";
    }
    ~Run()
    {
        if (m_pid > 0)
            end();
        if (m_output >= 0)
            ::close(m_output);
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    bool isReady() const { return m_ready; }

    // Kills it; true when the operation had not ended yet. The end of its output is the end of
    // the process: nothing else holds the FIFO open.
    bool kill()
    {
        ::kill(m_pid, SIGKILL);
        m_pid = -1;
        QByteArray last;
        for (QByteArray line; !(line = readLine()).isNull();)
            last = line;
        return last != "done";
    }

    // Lets it finish; its last line ("done", or "failed: …"). `done` is told when the line came.
    QByteArray end(std::chrono::steady_clock::time_point *done = nullptr)
    {
        QByteArray last;
        for (QByteArray line; !(line = readLine()).isNull();) {
            last = line;
            if (done)
                *done = std::chrono::steady_clock::now();
        }
        m_pid = -1;
        return last;
    }

private:
    // A line without its end; null at the end of the output.
    QByteArray readLine()
    {
        if (m_output < 0)
            return {};
        QByteArray line;
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(m_output, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return line.isEmpty() ? QByteArray() : line;
            if (c == '\n')
                return line.isEmpty() ? QByteArray("") : line;
            line.append(c);
        }
    }

    pid_t m_pid = -1;
    int m_output = -1;
    bool m_ready = false;
};

QStringList visibleIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

QStringList hiddenIn(const QString &folder)
{
    QStringList hidden;
    for (const QString &name : entries(folder))
        if (name.startsWith(u'.'))
            hidden << name;
    return hidden;
}

// Only the program's own temporaries may lie hidden in the folder.
void expectOnlyTemporariesHidden(const QString &folder)
{
    for (const QString &name : hiddenIn(folder))
        EXPECT_TRUE(FileSystem::isTemporaryName(name)) << "hidden " << name.toStdString() << " in " << folder.toStdString();
}

QByteArray pattern(qint64 size, char seed)
{
    QByteArray bytes(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 89);
    return bytes;
}

// An operation to kill: how to set its files up afresh, its helper arguments, and what must
// hold after a kill and after the run that follows it.
struct Operation {
    std::function<void()> reset;
    QStringList arguments;
    std::function<void()> afterKill;
    std::function<void()> afterRetry;
    // What must hold once the next start has cleared what the kill left, before any retry.
    std::function<void()> afterStart = {};
};

// How the file system behaves: what the helper is told to take for it.
enum class Mode { unnamedFiles, namedTemporaries, asOnExfat };

QStringList flags(Mode mode)
{
    switch (mode) {
    case Mode::unnamedFiles:
        return {};
    case Mode::namedTemporaries:
        return {QStringLiteral("--named-temporaries")};
    case Mode::asOnExfat:
        return {QStringLiteral("--as-on-exfat")};
    }
    return {};
}

// On exFAT a kill between the claim of a name and the rename leaves an empty placeholder there.
bool isPlaceholder(const QString &path, Mode mode)
{
    return mode == Mode::asOnExfat && QFileInfo(path).isFile() && QFileInfo(path).size() == 0;
}

// Runs the operation once to learn how long it takes, then `trials` times killed at a random
// moment of that span, each followed by a run to its end; every other time the program starts
// once in between, as after a kill it would, and clears what the kill left.
void killAtRandom(const Operation &operation, Mode mode)
{
    const QStringList arguments = operation.arguments + flags(mode);
    std::vector<long> spans;
    for (int run = 0; run < 3; ++run) {
        operation.reset();
        Run calibration(arguments);
        ASSERT_TRUE(calibration.isReady());
        const auto started = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point done;
        ASSERT_EQ(calibration.end(&done), "done");
        spans.push_back(long(std::chrono::duration_cast<std::chrono::microseconds>(done - started).count()));
    }
    std::sort(spans.begin(), spans.end());
    const long span = spans[1];
    std::mt19937 random(12345);
    // The span a kill is drawn from follows what the runs take on this machine now: it shrinks
    // after a run that was done before its kill and grows back after one killed at work.
    long longest = std::max<long>(1, span * 11 / 10);
    int killedAtWork = 0;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        operation.reset();
        bool atWork = false;
        {
            Run run(arguments);
            ASSERT_TRUE(run.isReady());
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long>(0, longest)(random)));
            atWork = run.kill();
            killedAtWork += atWork ? 1 : 0;
            longest = atWork ? std::min(longest * 5 / 4 + 1, 2 * span + 1) : std::max<long>(1, longest / 2);
        }
        operation.afterKill();
        if (atWork && operation.afterStart && trial % 2 == 1) {
            Run start(QStringList {QStringLiteral("start")} + flags(mode));
            ASSERT_TRUE(start.isReady());
            ASSERT_EQ(start.end(), "done");
            operation.afterStart();
        }
        // A run that ended before its kill left nothing to clear.
        if (atWork) {
            Run retry(arguments);
            ASSERT_TRUE(retry.isReady());
            retry.end();
            operation.afterRetry();
        }
        if (::testing::Test::HasFailure())
            return;
    }
    ::testing::Test::RecordProperty("killedAtWork" + arguments.front().toStdString(), killedAtWork);
    EXPECT_GE(killedAtWork, trials / 5) << "too few kills landed while the operation ran";
}

class Interrupted : public ::testing::TestWithParam<Mode> {
protected:
    Mode mode() const { return GetParam(); }
    TempFolder root;
};

} // namespace

namespace {

void fileSends(TempFolder &root, const char *kind, Mode mode)
{
    const QByteArray track = pattern(3 << 20, 't');
    {
        const bool moves = QByteArray(kind) == "move";
        const QString from = root.path("Tracks");
        const QString to = root.path("Keepers");
        // `placeholders`: whether a kill's placeholder may still show.
        const auto whole = [&](bool placeholders) {
            int whole = 0;
            for (const QString &folder : {from, to}) {
                expectOnlyTemporariesHidden(folder);
                for (const QString &name : visibleIn(folder)) {
                    EXPECT_EQ(name, "Big Track.mp3") << folder.toStdString();
                    if (placeholders && folder == to && isPlaceholder(to + '/' + name, mode))
                        continue;
                    EXPECT_TRUE(contents(folder + '/' + name) == track) << "half a file in " << folder.toStdString();
                    ++whole;
                }
            }
            EXPECT_GE(whole, 1) << "the track is lost";
            if (!moves) {
                EXPECT_EQ(visibleIn(from), QStringList({"Big Track.mp3"}));
            }
        };
        const auto wholeWhereItIs = [&] { whole(true); };
        const Operation operation {
            [&] {
                QDir(from).removeRecursively();
                QDir(to).removeRecursively();
                root.write("Tracks/Big Track.mp3", track);
                root.makeFolder("Keepers");
            },
            {kind, root.path("Tracks/Big Track.mp3"), to},
            wholeWhereItIs,
            [&] {
                whole(false);
                EXPECT_EQ(visibleIn(to), QStringList({"Big Track.mp3"})) << "a retry lands under the plain name";
                EXPECT_EQ(hiddenIn(to), QStringList()) << "the retry clears what the kill left";
            },
            [&] {
                whole(false);
                EXPECT_EQ(hiddenIn(to), QStringList()) << "the start clears what the kill left";
            },
        };
        killAtRandom(operation, mode);
    }
}

void albumSends(TempFolder &root, const char *kind, Mode mode)
{
    Tree album;
    for (int i = 0; i < 12; ++i)
        album[QString("%1.mp3").arg(i, 2, 10, QChar('0'))] = pattern(120'000 + i, char('a' + i));
    for (int i = 0; i < 12; ++i)
        album[QString("CD 2/%1.mp3").arg(i, 2, 10, QChar('0'))] = pattern(100'000 + i, char('A' + i));
    {
        const bool moves = QByteArray(kind) == "move";
        const QString from = root.path("Tracks");
        const QString to = root.path("Keepers");
        bool sourceWasWhole = true;
        const auto whole = [&](bool placeholders) {
            expectOnlyTemporariesHidden(to);
            // The album shows at the destination whole or not at all (on exFAT, a kill may
            // leave the empty folder that claimed its name).
            EXPECT_TRUE(visibleIn(to).isEmpty() || visibleIn(to) == QStringList({"Album"}));
            const bool placeholder = placeholders && mode == Mode::asOnExfat && entries(to + "/Album").isEmpty();
            if (visibleIn(to).contains("Album") && !placeholder) {
                EXPECT_TRUE(filesIn(to + "/Album") == album) << "a partial album folder";
            }
            // Of the source, what is there is whole, and every file is somewhere.
            const Tree left = filesIn(from + "/Album");
            for (const auto &[path, bytes] : left)
                EXPECT_TRUE(album.count(path) && album.at(path) == bytes) << "half a file " << path.toStdString();
            if (!visibleIn(to).contains("Album") || placeholder) {
                EXPECT_TRUE(left == album) << "files lost";
            }
            if (!moves) {
                EXPECT_TRUE(left == album) << "the copy's source changed";
            }
            sourceWasWhole = left == album;
        };
        const auto wholeWhereItIs = [&] { whole(true); };
        const Operation operation {
            [&] {
                QDir(from).removeRecursively();
                QDir(to).removeRecursively();
                for (const auto &[path, bytes] : album)
                    root.write("Tracks/Album/" + path, bytes);
                root.makeFolder("Keepers");
            },
            {kind, root.path("Tracks/Album"), to},
            wholeWhereItIs,
            [&] {
                EXPECT_EQ(hiddenIn(to), QStringList()) << "the retry clears what the kill left";
                EXPECT_TRUE(filesIn(to + "/Album") == album);
                // A move killed while it removed its source leaves the rest of the source; its
                // retry brings that along as a second folder. Otherwise the album lands once,
                // under its own name.
                if (sourceWasWhole) {
                    EXPECT_EQ(visibleIn(to), QStringList({"Album"}));
                    if (!moves) {
                        EXPECT_TRUE(filesIn(from + "/Album") == album);
                    }
                }
            },
            [&] {
                whole(false);
                EXPECT_EQ(hiddenIn(to), QStringList()) << "the start clears what the kill left";
            },
        };
        killAtRandom(operation, mode);
    }
}

} // namespace

TEST_P(Interrupted, fileMoves)
{
    fileSends(root, "move", mode());
}

TEST_P(Interrupted, fileCopies)
{
    fileSends(root, "copy", mode());
}

TEST_P(Interrupted, albumFolderMoves)
{
    albumSends(root, "move", mode());
}

TEST_P(Interrupted, albumFolderCopies)
{
    albumSends(root, "copy", mode());
}

TEST_P(Interrupted, tagWrites)
{
    TempFolder fixtures;
    const QString original = fixtures.path("original.mp3");
    makeAudioFile(original, AudioFormat::mp3, 5.0);
    const QByteArray before = contents(original);
    const std::int64_t frames = AudioFileReader::open(original)->length();
    const QString cover = fixtures.write("cover.jpg", QByteArray::fromHex("FFD8FFE000104A464946") + pattern(150'000, 'j'));
    const QString path = root.path("Music/x.mp3");
    const QUrl url = QUrl::fromLocalFile(path);
    const auto wholeAsBeforeOrAfter = [&] {
        EXPECT_EQ(visibleIn(root.path("Music")), QStringList({"x.mp3"}));
        expectOnlyTemporariesHidden(root.path("Music"));
        if (contents(path) == before)
            return;
        const EditableTags tags = TagFile::read(url, true);
        EXPECT_EQ(tags.value(TagField::title), "Written") << "neither the old file nor the new one";
        EXPECT_EQ(tags.artwork, contents(cover));
        EXPECT_EQ(AudioFileReader::open(path)->length(), frames);
    };
    const Operation operation {
        [&] {
            QDir(root.path("Music")).removeRecursively();
            root.write("Music/x.mp3", before);
        },
        {"tag", path, "Written", cover},
        wholeAsBeforeOrAfter,
        [&] {
            wholeAsBeforeOrAfter();
            EXPECT_EQ(TagFile::read(url, false).value(TagField::title), "Written");
            EXPECT_EQ(hiddenIn(root.path("Music")), QStringList()) << "the retry clears what the kill left";
        },
        [&] {
            wholeAsBeforeOrAfter();
            EXPECT_EQ(hiddenIn(root.path("Music")), QStringList()) << "the start clears what the kill left";
        },
    };
    killAtRandom(operation, mode());
}

TEST_P(Interrupted, conversions)
{
    TempFolder fixtures;
    const QString source = fixtures.path("a.flac");
    makeAudioFile(source, AudioFormat::flac, 1.0);
    const QByteArray flac = contents(source);
    const QString folder = root.path("Music");
    const auto onlyWholeFilesShow = [&](bool placeholders) {
        expectOnlyTemporariesHidden(folder);
        if (mode() == Mode::unnamedFiles) {
            EXPECT_EQ(hiddenIn(folder), QStringList()) << "an unnamed file goes with the process";
        }
        EXPECT_TRUE(contents(folder + "/a.flac") == flac) << "the source changed";
        for (const QString &name : visibleIn(folder)) {
            EXPECT_TRUE(name == "a.flac" || name == "a.mp3" || name == "a (2).mp3") << name.toStdString();
            if (placeholders && isPlaceholder(folder + '/' + name, mode()))
                continue;
            if (name.endsWith(".mp3")) {
                const auto reader = AudioFileReader::open(folder + '/' + name);
                EXPECT_NEAR(double(reader->length()) / reader->sampleRate(), 1.0, 0.1) << "a half-converted " << name.toStdString();
            }
        }
        // The scan lists only what shows.
        std::vector<QString> scanned;
        for (const Track &track : FolderScanner::scan({QUrl::fromLocalFile(folder)}, true))
            scanned.push_back(QFileInfo(track.url.toLocalFile()).fileName());
        std::vector<QString> shown;
        for (const QString &name : visibleIn(folder))
            shown.push_back(name);
        std::sort(scanned.begin(), scanned.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(scanned, shown);
    };
    const Operation operation {
        [&] {
            QDir(folder).removeRecursively();
            root.write("Music/a.flac", flac);
        },
        {"convert", folder + "/a.flac", "mp3"},
        [&] { onlyWholeFilesShow(true); },
        [&] {
            onlyWholeFilesShow(false);
            EXPECT_TRUE(visibleIn(folder).contains("a.mp3"));
            EXPECT_EQ(hiddenIn(folder), QStringList()) << "the retry clears what the kill left";
        },
        [&] {
            onlyWholeFilesShow(false);
            EXPECT_EQ(hiddenIn(folder), QStringList()) << "the start clears what the kill left";
        },
    };
    killAtRandom(operation, mode());
}

// The session's tag edit of several files: each file is its old or its new version.
TEST_P(Interrupted, sessionTagWrites)
{
    TempFolder fixtures;
    const QStringList names {"a.mp3", "b.flac", "c.m4a"};
    std::map<QString, QByteArray> before;
    std::map<QString, std::int64_t> frames;
    for (const QString &name : names) {
        const QString path = fixtures.path(name);
        makeAudioFile(path, name.endsWith("mp3") ? AudioFormat::mp3 : name.endsWith("flac") ? AudioFormat::flac : AudioFormat::m4a, 2.0);
        before[name] = contents(path);
        frames[name] = AudioFileReader::open(path)->length();
    }
    const QString cover = fixtures.write("cover.jpg", QByteArray::fromHex("FFD8FFE000104A464946") + pattern(100'000, 'k'));
    const QString folder = root.path("Music");
    const QString state = root.path("State");
    const auto eachOldOrNew = [&] {
        EXPECT_EQ(visibleIn(folder), QStringList({"a.mp3", "b.flac", "c.m4a"}));
        expectOnlyTemporariesHidden(folder);
        for (const QString &name : names) {
            const QString path = folder + '/' + name;
            if (contents(path) == before[name])
                continue;
            const EditableTags tags = TagFile::read(QUrl::fromLocalFile(path), true);
            EXPECT_EQ(tags.value(TagField::title), "Written") << name.toStdString() << ": neither the old file nor the new one";
            EXPECT_EQ(tags.artwork, contents(cover)) << name.toStdString();
            EXPECT_EQ(AudioFileReader::open(path)->length(), frames[name]) << name.toStdString();
        }
    };
    const Operation operation {
        [&] {
            QDir(folder).removeRecursively();
            QDir(state).removeRecursively();
            QDir().mkpath(state);
            for (const QString &name : names)
                root.write("Music/" + name, before[name]);
        },
        {"session-tags", folder, state, "Written", cover},
        eachOldOrNew,
        [&] {
            eachOldOrNew();
            for (const QString &name : names)
                EXPECT_EQ(TagFile::read(QUrl::fromLocalFile(folder + '/' + name), false).value(TagField::title), "Written");
            EXPECT_EQ(hiddenIn(folder), QStringList()) << "the retry clears what the kill left";
        },
        [&] {
            eachOldOrNew();
            EXPECT_EQ(hiddenIn(folder), QStringList()) << "the start clears what the kill left";
        },
    };
    killAtRandom(operation, mode());
}

// The session's conversion of three WAVs to FLACs that replace them: every track is its whole
// WAV in place, or a whole FLAC in place with its WAV in the Trash.
TEST_P(Interrupted, sessionConversions)
{
    TempFolder fixtures;
    const QStringList tracks {"a", "b", "c"};
    const QString source = fixtures.path("tone.wav");
    makeAudioFile(source, AudioFormat::wav, 1.0);
    const QByteArray wav = contents(source);
    const QString folder = root.path("Music");
    const QString state = root.path("State");
    const QString trash = state + "/Trash";
    const auto wholeFlac = [](const QString &path) {
        const auto reader = AudioFileReader::open(path);
        return reader && std::abs(double(reader->length()) / reader->sampleRate() - 1.0) < 0.01;
    };
    const auto whole = [&](bool placeholders) {
        expectOnlyTemporariesHidden(folder);
        const auto withoutPlaceholders = [&](const QString &in) {
            QStringList names;
            for (const QString &name : visibleIn(in))
                if (!placeholders || !isPlaceholder(in + '/' + name, mode()))
                    names << name;
            return names;
        };
        const QStringList shown = withoutPlaceholders(folder);
        const QStringList trashed = withoutPlaceholders(trash);
        for (const QString &name : shown) {
            EXPECT_TRUE(name.endsWith(".wav") || name.endsWith(".flac")) << name.toStdString();
            if (name.endsWith(".wav")) {
                EXPECT_TRUE(contents(folder + '/' + name) == wav) << "a changed source " << name.toStdString();
            } else {
                EXPECT_TRUE(wholeFlac(folder + '/' + name)) << "a half-converted " << name.toStdString();
            }
        }
        for (const QString &name : trashed)
            EXPECT_TRUE(contents(trash + '/' + name) == wav) << "half a source in the Trash";
        for (const QString &track : tracks) {
            if (shown.contains(track + ".wav"))
                continue;
            EXPECT_TRUE(shown.contains(track + ".flac")) << track.toStdString() << " is lost";
            EXPECT_EQ(trashed.filter(QRegularExpression("^" + track + "( \\(\\d+\\))?\\.wav$")).size(), 1)
                << track.toStdString() << "'s source is not in the Trash";
        }
    };
    const auto eachWholeSomewhere = [&] { whole(true); };
    const Operation operation {
        [&] {
            QDir(folder).removeRecursively();
            QDir(state).removeRecursively();
            QDir().mkpath(state);
            for (const QString &track : tracks)
                root.write("Music/" + track + ".wav", wav);
        },
        {"session-convert", folder, state},
        eachWholeSomewhere,
        [&] {
            whole(false);
            EXPECT_TRUE(visibleIn(folder).filter(".wav").isEmpty()) << "the retry converts what was left";
            EXPECT_EQ(hiddenIn(folder), QStringList()) << "the retry clears what the kill left";
        },
        [&] {
            whole(false);
            EXPECT_EQ(hiddenIn(folder), QStringList()) << "the start clears what the kill left";
            EXPECT_EQ(hiddenIn(trash), QStringList());
        },
    };
    killAtRandom(operation, mode());
}

// The session's playlist saves, one after another: whenever the program dies, playlist.json
// is one whole saved playlist, the one before or a later one, and a later run clears what the
// kill left.
TEST(InterruptedSaves, thePlaylistFileIsAlwaysOneWholeSave)
{
    TempFolder root;
    constexpr int paths = 400;
    const QString folder = root.path("Moravel");
    const QString file = folder + "/playlist.json";
    // Whole: every path of one run, in order, with its first track playing.
    const auto oneWholeSave = [&] {
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "the file is gone";
        const std::optional<SavedPlaylist> playlist = SavedPlaylist::decoded(saved.readAll());
        ASSERT_TRUE(playlist.has_value()) << "not a whole saved playlist";
        ASSERT_EQ(playlist->paths.size(), size_t(paths));
        const QString run = playlist->paths.front().section('/', 2, 2);
        for (int n = 0; n < paths; ++n)
            ASSERT_EQ(playlist->paths[size_t(n)], QString("/Music/%1/Track %2.mp3").arg(run).arg(n));
        EXPECT_EQ(playlist->playingPath, playlist->paths.front());
        EXPECT_EQ(visibleIn(folder), QStringList({"playlist.json"}));
        expectOnlyTemporariesHidden(folder);
    };
    SavedPlaylist first;
    for (int n = 0; n < paths; ++n)
        first.paths.push_back(QString("/Music/Run 0/Track %1.mp3").arg(n));
    first.playingPath = first.paths.front();
    const Operation operation {
        [&] {
            QDir(folder).removeRecursively();
            first.save(QUrl::fromLocalFile(file));
        },
        {"playlist", file, "12", QString::number(paths)},
        oneWholeSave,
        [&] {
            oneWholeSave();
            EXPECT_EQ(hiddenIn(folder), QStringList()) << "the next run clears what the kill left";
        },
        [&] {
            oneWholeSave();
            EXPECT_EQ(hiddenIn(folder), QStringList()) << "the next start clears what the kill left";
        },
    };
    killAtRandom(operation, Mode::unnamedFiles);
}

INSTANTIATE_TEST_SUITE_P(, Interrupted, ::testing::Values(Mode::unnamedFiles, Mode::namedTemporaries, Mode::asOnExfat),
                         [](const ::testing::TestParamInfo<Mode> &info) {
                             switch (info.param) {
                             case Mode::unnamedFiles:
                                 return std::string("withUnnamedFiles");
                             case Mode::namedTemporaries:
                                 return std::string("withoutUnnamedFiles");
                             case Mode::asOnExfat:
                                 return std::string("asOnExfat");
                             }
                             return std::string();
                         });
