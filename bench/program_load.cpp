// The real program opening a folder of tagged MP3s (10,000 and 50,001 by default), in folder
// order and grouped by album: from its start to the end of the last tenth of a second in which it
// was busy (over a quarter of a core, leaving out the cover lookups, which look again at a folder
// with no picture 2 and 4 seconds later) before two quiet seconds, with every tag on screen (the
// analysis and autoplay are off so that nothing else keeps it busy); and, once idle, its processor
// time and resident memory, and its processor use and wake-ups over ten seconds with nothing
// playing. The figures include the program's start (about a second under Xvfb). Between the two
// it starts again with the playlist the folder-order run saved as it was closed.
//
// Reference in the same run: the same files' tags read by 8 threads through the program's own
// reader, as the tag loading reads them, without a window.
//
// The program runs with a home of its own and needs a display: run the benchmark under
// `xvfb-run -a -s '-screen 0 1600x1000x24'`.
//
//     bench_program_load [tracks …]
#include "bench/BenchSupport.h"
#include "core/tags/TagReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include <csignal>

#include <unistd.h>

using namespace moravel;

namespace {

QByteArray textFrame(const char *id, const QString &text)
{
    const QByteArray data = QByteArray(1, '\x03') + text.toUtf8();
    const quint32 size = quint32(data.size());
    // ID3v2.4 frame sizes are synchsafe.
    const char bytes[4] = {char((size >> 21) & 0x7f), char((size >> 14) & 0x7f), char((size >> 7) & 0x7f), char(size & 0x7f)};
    return QByteArray(id) + QByteArray(bytes, 4) + QByteArray(2, '\0') + data;
}

// `count` files of one short MP3 behind made-up tags: albums of ten, artists of five albums,
// all in one folder as a folder of new tracks is.
bool makeFolder(const QString &folder, int count, const QByteArray &audio)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const int album = i / 10;
        const int artist = album / 5;
        const QByteArray body = textFrame("TIT2", QString("Track %1 of album %2").arg(i % 10 + 1).arg(album))
            + textFrame("TPE1", QString("Artist %1").arg(artist)) + textFrame("TALB", QString("Album %1").arg(album))
            + textFrame("TRCK", QString::number(i % 10 + 1))
            + textFrame("TCON", QStringList{"House", "Techno", "Ambient"}[artist % 3]);
        const quint32 size = quint32(body.size());
        const char header[10] = {'I', 'D', '3', 4, 0, 0, char((size >> 21) & 0x7f), char((size >> 14) & 0x7f),
                                 char((size >> 7) & 0x7f), char(size & 0x7f)};
        QFile file(QString("%1/%2 Artist %3 - Track %4.mp3").arg(folder).arg(i, 6, 10, QChar('0')).arg(artist).arg(i % 10 + 1));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(header, 10) + body + audio) < 0)
            return false;
    }
    return true;
}

struct ProcessFigures {
    double cpuSeconds = 0;
    // Of it, the cover lookups' (threads named "cover loader"), and the tag readers' ("tag
    // reader").
    double coverSeconds = 0;
    double tagSeconds = 0;
    long residentKB = 0;
    long wakeUps = 0; // voluntary context switches of all its threads
};

// The name and the processor seconds of a process or thread, from its stat line.
std::optional<std::pair<std::string, double>> statOf(const std::string &path)
{
    std::ifstream stat(path);
    std::string line;
    if (!std::getline(stat, line) || line.find('(') == std::string::npos)
        return std::nullopt;
    const std::string name = line.substr(line.find('(') + 1, line.rfind(')') - line.find('(') - 1);
    // Fields after the command name, which may hold spaces: utime and stime are the 14th and 15th.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int n = 3; n <= 15 && rest >> field; ++n)
        if (n >= 14)
            ticks += std::stol(field);
    return std::pair{name, double(ticks) / double(sysconf(_SC_CLK_TCK))};
}

std::optional<ProcessFigures> figuresOf(qint64 pid)
{
    const auto process = statOf("/proc/" + std::to_string(pid) + "/stat");
    if (!process)
        return std::nullopt;
    ProcessFigures figures;
    figures.cpuSeconds = process->second;
    std::string line;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            figures.residentKB = std::stol(line.substr(6));
    const QDir tasks(QString("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (const auto thread = statOf(QString("/proc/%1/task/%2/stat").arg(pid).arg(task).toStdString());
            thread && thread->first == "cover loader")
            figures.coverSeconds += thread->second;
        else if (thread && thread->first == "tag reader")
            figures.tagSeconds += thread->second;
        std::ifstream taskStatus(QString("/proc/%1/task/%2/status").arg(pid).arg(task).toStdString());
        while (std::getline(taskStatus, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                figures.wakeUps += std::stol(line.substr(24));
    }
    return figures;
}

// The child of `parent` running `name`; 0 when there is none (yet).
qint64 childNamed(qint64 parent, const QString &name)
{
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        std::ifstream stat("/proc/" + entry.toStdString() + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.find('(') == std::string::npos)
            continue;
        const std::string comm = line.substr(line.find('(') + 1, line.rfind(')') - line.find('(') - 1);
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string state;
        qint64 ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && QString::fromStdString(comm) == name)
            return pid;
    }
    return 0;
}

struct Run {
    double seconds = 0; // from the start to the last processor time of the load
    ProcessFigures idle; // once idle
    double idleCpuPercent = 0;
    double idleWakeUpsPerSecond = 0;
};

// With no folder, the program starts again in the home of the run before it and opens the
// playlist that run saved on its way out.
std::optional<Run> runProgram(const QString &program, const std::optional<QString> &folder, bool grouped,
                              const QString &home)
{
    if (folder)
        QDir(home).removeRecursively();
    QDir().mkpath(home + "/.config/Moravel");
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile settings(home + "/.config/Moravel/settings.json");
    if (!settings.open(QIODevice::WriteOnly))
        return std::nullopt;
    settings.write(QString(R"({"hasSeenKeyGuide":true,"analyseAhead":false,"analyseWhileIdle":false,)"
                           R"("autoplayOnOpen":false,"groupByAlbum":%1})")
                       .arg(grouped ? "true" : "false")
                       .toUtf8());
    settings.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_STATE_HOME", home + "/.local/state");
    environment.insert("XDG_RUNTIME_DIR", home + "/run");
    environment.insert("SDL_AUDIODRIVER", "dummy");
    // Its own bus, or none: never the desktop's, where another player may answer.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Bench::Clock::now();
    const QStringList arguments = folder ? QStringList{*folder} : QStringList{};
    // A bus of its own, as on a desktop, where there is one to start.
    if (!QStandardPaths::findExecutable("dbus-run-session").isEmpty())
        process.start("dbus-run-session", QStringList{"--", program} + arguments);
    else
        process.start(program, arguments);
    if (!process.waitForStarted())
        return std::nullopt;
    qint64 pid = process.processId();
    if (process.program() != program) {
        for (int i = 0; i < 200 && (pid = childNamed(process.processId(), "moravel-player")) == 0; ++i)
            QThread::msleep(10);
        if (pid == 0)
            return std::nullopt;
    }

    // Busy: a tenth of a second in which it used more than a quarter of a core, the cover
    // lookups left out. The load is the start and what follows it without a pause of more than
    // 0.3 s, and every busy tenth up to half a second after the tag readers last worked (the
    // merge of the last readings): what comes later on its own is not the load of tags (a
    // playlist save, a redraw as a folder with no picture is looked at again 2 and 4 seconds
    // later). It has ended after two quiet seconds; idle is measured once the cover lookups too
    // have been quiet for longer than they wait between looks.
    Run run;
    std::optional<ProcessFigures> previous;
    auto lastBusy = Bench::Clock::now();
    auto lastCoverBusy = lastBusy;
    auto lastTagsBusy = lastBusy;
    bool loaded = false;
    for (;;) {
        QThread::msleep(100);
        const auto now = figuresOf(pid);
        if (!now)
            return std::nullopt;
        const ProcessFigures before = previous.value_or(ProcessFigures{});
        const auto moment = Bench::Clock::now();
        if (now->tagSeconds - before.tagSeconds > 0.005)
            lastTagsBusy = moment;
        if (now->cpuSeconds - now->coverSeconds - (before.cpuSeconds - before.coverSeconds) > 0.025
            && (Bench::secondsSince(lastBusy) < 0.3 || Bench::secondsSince(lastTagsBusy) < 0.5))
            lastBusy = moment;
        if (now->coverSeconds - before.coverSeconds > 0.025)
            lastCoverBusy = moment;
        previous = now;
        if (!loaded && now->cpuSeconds > 0.2 && Bench::secondsSince(std::max(lastBusy, lastTagsBusy)) > 2.0) {
            loaded = true;
            run.seconds = std::chrono::duration<double>(lastBusy - start).count();
        }
        if (loaded && Bench::secondsSince(std::max(lastBusy, lastCoverBusy)) > 3.0) {
            run.idle = *now;
            break;
        }
        if (Bench::secondsSince(start) > 600)
            return std::nullopt;
    }
    QThread::sleep(10);
    if (const auto later = figuresOf(pid)) {
        run.idleCpuPercent = 100 * (later->cpuSeconds - run.idle.cpuSeconds) / 10;
        run.idleWakeUpsPerSecond = double(later->wakeUps - run.idle.wakeUps) / 10;
    }
    // The program, not the bus's runner, which would leave it running when it ends.
    ::kill(pid_t(pid), SIGTERM);
    if (!process.waitForFinished(30000)) {
        ::kill(pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(30000);
    }
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {10000, 50001};
    const QString program = QCoreApplication::applicationDirPath() + "/../moravel-player";
    if (!QFile::exists(program) || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs %s built and a display (run it under xvfb-run)\n", qPrintable(program));
        return 2;
    }
    QTemporaryDir dir;
    const QString seed = dir.filePath("seed.mp3");
    if (!Bench::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=1", "-ac", "2", "-c:a",
                               "libmp3lame", "-b:a", "128k", seed})) {
        std::fprintf(stderr, "ffmpeg could not make the audio\n");
        return 2;
    }
    QFile seedFile(seed);
    seedFile.open(QIODevice::ReadOnly);
    const QByteArray audio = seedFile.readAll();

    for (const int count : counts) {
        const QString folder = dir.filePath(QString("folder-%1").arg(count));
        if (!makeFolder(folder, count, audio)) {
            std::fprintf(stderr, "could not write the folder\n");
            return 2;
        }
        QStringList paths;
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            paths << folder + '/' + name;
        const double rate = Bench::filesPerSecondOnce(paths, [](const QString &path) {
            return TagReader::read(QUrl::fromLocalFile(path)).title.has_value();
        });
        std::printf("\n%d tracks in one folder (reference: their tags read by 8 threads, %.2f s)\n", count,
                    double(count) / rate);
        std::printf("%-14s %14s %12s %12s %16s %16s\n", "list", "tags shown s", "cpu s", "memory MB", "idle cpu %",
                    "idle wake-ups/s");
        const struct {
            const char *name;
            bool grouped;
            bool again;
        } runs[] = {{"folder order", false, false}, {"started again", false, true}, {"by album", true, false}};
        for (const auto &r : runs) {
            const auto run = runProgram(program, r.again ? std::nullopt : std::optional(folder), r.grouped,
                                        dir.filePath("home"));
            if (!run) {
                std::printf("%-14s the program did not run to idle\n", r.name);
                continue;
            }
            std::printf("%-14s %14.2f %12.2f %12.0f %16.2f %16.1f\n", r.name, run->seconds, run->idle.cpuSeconds,
                        double(run->idle.residentKB) / 1024, run->idleCpuPercent, run->idleWakeUpsPerSecond);
        }
        QDir(folder).removeRecursively();
    }
    std::printf("\ngoals: every tag on screen under 0.9 s at 10,000 tracks and under 4 s at 50,000, started again "
                "as fast; memory under 130 MB at 50,000; idle under 0.1 %% of a core, no periodic wake-up\n");
    return 0;
}
