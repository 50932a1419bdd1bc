// The operations that tests kill half-way, each in a process of its own:
//   moravel-test-operation move|copy <file or folder> <destination folder>
//   moravel-test-operation convert <source> mp3|flac
//   moravel-test-operation tag <file> <title> <cover file>
//   moravel-test-operation playlist <file> <writes> <paths>
//   moravel-test-operation session-tags <folder> <state folder> <title> <cover file>
//   moravel-test-operation session-convert <folder> <state folder>
//   moravel-test-operation start
//   moravel-test-operation --serve
// The session operations run a whole session (its settings, cache and heard store, and its
// Trash for the originals a conversion replaces, in the state folder): a tag edit of every
// audio file of the folder, or a conversion of its WAVs to FLACs that replaces them.
// "start" clears what earlier runs left, as the program does when it starts. Each takes
// --named-temporaries to take the path of file systems without unnamed temporary files, and
// --as-on-exfat to take it with neither RENAME_NOREPLACE nor hard links either (names claimed
// with placeholders). What a run may leave is written down in the journal the program keeps.
// It writes "ready" on its output just before the operation starts and "done" when it ends, and
// exits with 0 when the operation succeeded.
//
// With --serve it loads once and runs each operation in a process forked from itself: a line on
// its input names a FIFO and the operation's arguments, separated by tabs; the fork writes its
// output into the FIFO, and the server answers with the fork's process id. Loading the
// program's libraries takes longer than most operations, and a test starts a hundred of them.
#include "core/convert/TrackConverter.h"
#include "core/files/FileActions.h"
#include "core/tags/TagFile.h"
#include "platform/FileSystem.h"
#include "platform/Leftovers.h"
#include "session/AppServices.h"
#include "session/AnalysisPlan.h"
#include "session/PlaylistSaver.h"
#include "session/ToastCenter.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <csignal>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>
#include <exception>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

using namespace moravel;

namespace {

// Saved playlist number `run`: `paths` tracks "/Music/Run <run>/Track <n>.mp3", the first playing.
PlaylistCapture numberedPlaylist(int run, int paths)
{
    PlaylistCapture playlist;
    for (int n = 0; n < paths; ++n)
        playlist.urls.push_back(QUrl::fromLocalFile(QString("/Music/Run %1/Track %2.mp3").arg(run).arg(n)));
    playlist.playing = playlist.urls.front();
    return playlist;
}

// The session's saves one after another, as fast as they go: playlist 1, 2 … `writes`.
void savePlaylists(const QUrl &file, int writes, int paths)
{
    int next = 1;
    bool failed = false;
    PlaylistSaver saver(Clock::steady(), file, [&] { return std::optional(numberedPlaylist(next, paths)); }, 0);
    QEventLoop loop;
    QObject::connect(&saver, &PlaylistSaver::written, &loop, [&](bool succeeded) {
        failed = failed || !succeeded;
        if (++next > writes)
            loop.quit();
        else
            saver.schedule();
    });
    saver.schedule();
    loop.exec();
    if (failed)
        throw std::runtime_error("a save failed");
}

// A session on the audio files of `folder` with these extensions, its state in `state`.
std::unique_ptr<test::SessionRig> sessionOn(const QString &folder, const QString &state, const QStringList &extensions)
{
    // The rig keeps its own files in a temporary folder: in the state folder, which the test
    // clears, and not somewhere a killed run would leave it.
    qputenv("TMPDIR", QFile::encodeName(state));
    auto rig = std::make_unique<test::SessionRig>();
    rig->files.testTrash = QUrl::fromLocalFile(QDir(state).absoluteFilePath("Trash"));
    QDir().mkpath(rig->files.testTrash->toLocalFile());
    rig->deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession &session = rig->start();
    std::vector<Track> tracks;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (extensions.contains(QFileInfo(name).suffix()))
            tracks.push_back(test::fileTrack(QDir(folder).absoluteFilePath(name), int(tracks.size())));
    }
    test::loadTracks(session, std::move(tracks));
    return rig;
}

std::vector<QUrl> urlsOf(const PlayerSession &session)
{
    std::vector<QUrl> urls;
    for (const Track &t : session.tracks())
        urls.push_back(t.url);
    return urls;
}

// Waits for the session's work to end; throws when a toast warns of a failure.
void settle(PlayerSession &session)
{
    if (!test::waitForFileWork(session))
        throw std::runtime_error("the session's work did not end");
    for (const Toast &toast : session.toasts().toasts()) {
        if (toast.isWarning)
            throw std::runtime_error(toast.title.toStdString());
    }
}

int run(QStringList arguments)
{
    if (arguments.removeAll(QStringLiteral("--named-temporaries")) > 0)
        FileSystem::setUnnamedTemporaryFilesAllowed(false);
    if (arguments.removeAll(QStringLiteral("--as-on-exfat")) > 0) {
        FileSystem::setUnnamedTemporaryFilesAllowed(false);
        FileSystem::setRenamesClaimNamesFirst(true);
    }
    Leftovers::setJournal(AppServices::leftoversJournal());
    if (arguments.value(0) == QLatin1String("start")) {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        Leftovers::clearEarlierRuns();
        std::fputs("done\n", stdout);
        return 0;
    }
    if (arguments.size() < 3)
        return 2;
    const QString kind = arguments[0];
    const QUrl item = QUrl::fromLocalFile(QFileInfo(arguments[1]).absoluteFilePath());
    std::function<void()> operation;
    std::unique_ptr<test::SessionRig> rig;
    if (kind == QLatin1String("move") || kind == QLatin1String("copy")) {
        FileActions files;
        files.treatsEveryFolderAsAnotherDrive = true; // the copy path, as across drives
        const QUrl destination = QUrl::fromLocalFile(QFileInfo(arguments[2]).absoluteFilePath());
        const bool isFolder = QFileInfo(arguments[1]).isDir();
        const bool moves = kind == QLatin1String("move");
        operation = [=] {
            if (moves)
                isFolder ? files.moveFolder(item, destination, NameClash::keepBoth) : files.move(item, destination, NameClash::keepBoth);
            else
                isFolder ? files.copyFolder(item, destination, NameClash::keepBoth) : files.copy(item, destination, NameClash::keepBoth);
        };
    } else if (kind == QLatin1String("convert")) {
        ConvertSettings settings;
        settings.format = arguments[2] == QLatin1String("flac") ? ConvertFormat::flac : ConvertFormat::mp3;
        operation = [=] { TrackConverter::convert(item, settings, FileActions {}); };
    } else if (kind == QLatin1String("tag") && arguments.size() >= 4) {
        QFile cover(arguments[3]);
        if (!cover.open(QIODevice::ReadOnly))
            return 2;
        const TagChanges changes {{{TagField::title, arguments[2]}}, ArtworkChange::replace(cover.readAll())};
        operation = [=] { TagFile::write(changes, item); };
    } else if (kind == QLatin1String("playlist") && arguments.size() >= 4) {
        const int writes = arguments[2].toInt();
        const int paths = arguments[3].toInt();
        operation = [=] { savePlaylists(item, writes, paths); };
    } else if (kind == QLatin1String("session-tags") && arguments.size() >= 5) {
        QFile cover(arguments[4]);
        if (!cover.open(QIODevice::ReadOnly))
            return 2;
        const TagChanges changes {{{TagField::title, arguments[3]}}, ArtworkChange::replace(cover.readAll())};
        rig = sessionOn(arguments[1], arguments[2], {"mp3", "flac", "m4a", "wav"});
        PlayerSession &session = *rig->session;
        operation = [&session, changes] {
            session.saveTagEdits(changes, urlsOf(session));
            settle(session);
        };
    } else if (kind == QLatin1String("session-convert")) {
        rig = sessionOn(arguments[1], arguments[2], {"wav"});
        PlayerSession &session = *rig->session;
        operation = [&session] {
            ConvertSettings settings;
            settings.format = ConvertFormat::flac;
            settings.deleteOriginal = true;
            session.convert(urlsOf(session), settings);
            settle(session);
        };
    } else {
        return 2;
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    try {
        operation();
    } catch (const std::exception &error) {
        std::printf("failed: %s\n", error.what());
        return 1;
    }
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    return 0;
}

// One operation in a process of its own, as if started with these arguments.
int runAlone(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return run(arguments);
}

// Forks one process per request until its input ends. The server itself makes no thread and no
// application object, so that each fork starts as a fresh process would.
int serve(const char *program)
{
    // Forks end without anyone waiting for them: the test learns their end from the FIFO.
    std::signal(SIGCHLD, SIG_IGN);
    for (std::string line; std::getline(std::cin, line);) {
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() < 2)
            return 2;
        // A run takes what was changed before it started for an earlier run's, by the clock that
        // gives files their times, which moves in ticks of some milliseconds. The run before this
        // one may have been killed within the tick it starts in: the fork waits for the next.
        timespec asked {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &asked);
        for (timespec now = asked; now.tv_sec == asked.tv_sec && now.tv_nsec == asked.tv_nsec;) {
            ::usleep(500);
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        }
        std::cout.flush();
        const pid_t pid = ::fork();
        if (pid < 0)
            return 2;
        if (pid == 0) {
            std::signal(SIGCHLD, SIG_DFL);
            const int output = ::open(fields[0].c_str(), O_WRONLY | O_CLOEXEC);
            if (output < 0 || ::dup2(output, STDOUT_FILENO) < 0)
                _exit(2);
            ::close(output);
            const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ::dup2(nothing, STDIN_FILENO);
            ::close(nothing);
            std::vector<char *> argv {const_cast<char *>(program)};
            for (std::size_t i = 1; i < fields.size(); ++i)
                argv.push_back(fields[i].data());
            argv.push_back(nullptr);
            int argc = int(argv.size()) - 1;
            const int status = runAlone(argc, argv.data());
            // Everything the run made is gone with runAlone's scope. What exit would add is the
            // leak sanitizer's scan of the whole heap and the unloading of every library's
            // globals, half of a short run in the sanitizer build, and nobody waits for a fork's
            // status (the operations' leaks are their own tests' to find).
            std::fflush(nullptr);
            std::_Exit(status);
        }
        std::cout << pid << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--serve") == 0)
        return serve(argv[0]);
    return runAlone(argc, argv);
}
