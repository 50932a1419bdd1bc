// The one-key sort, measured two ways.
//
// 1. Main-thread time from the send key to the tracks leaving the visible list, with 10,000
//    tracks in the playlist: the slot resolves, the targets and jobs are made, playback and
//    selection move on, the tracks leave, the list is rebuilt and the progress toast shows.
//    The file work itself runs on the session's threads and is not part of it; the analysis
//    plans are made as always but not carried out. Goal: under 10 ms. Reference in the same
//    run: one rebuild of the visible list (`refreshOrder`), the least a removal must cost.
// 2. Throughput of a 200 MB move across volumes (every folder taken as another drive, so each
//    file is copied, verified, made durable and its source removed) through the send key,
//    from the key to the summary, against `cp` of the same files in the same run, and against
//    `cp` followed by `sync` of what it wrote (a move may only remove its source once the copy
//    is safely on disk). Goal: at least 90 % of `cp`. The two are taken in turns, the best of
//    five rounds each, each round from a clean destination with nothing left to write back.
//
// Usage: bench_sending [folder to work in] [keys | move]   (both when not told)
#include "bench/BenchSupport.h"
#include "core/access/Destinations.h"
#include "core/access/FolderAccess.h"
#include "core/commands/KeyStroke.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "bench/BenchSession.h"
#include "session/SessionHistory.h"
#include "session/ToastCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace moravel;

namespace {

struct Rig {
    explicit Rig(const QString &base, bool anotherDrive)
        : dir(base + "/moravel-bench-XXXXXX")
        , parts(dir.path())
    {
        FileActions files;
        files.treatsEveryFolderAsAnotherDrive = anotherDrive;
        SessionServices services = parts.services();
        services.files = files;
        // The plans are made as always; the analysis itself is left out, so that its work
        // does not share the processor with what is measured.
        services.deliverPlan = [](const AnalysisPlan &) {};
        session = std::make_unique<PlayerSession>(std::move(services));
        QDir().mkpath(dir.filePath("Keepers"));
        Destinations destinations;
        destinations.setFolder(QUrl::fromLocalFile(dir.filePath("Keepers")), 0);
        destinations.setLabel("Keepers", 0);
        session->setDestinations(destinations);
        session->refreshSlotStates();
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }
    bool waitUntil(const std::function<bool()> &done) const
    {
        const auto start = Bench::Clock::now();
        while (!done()) {
            if (Bench::secondsSince(start) > 600)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }
    bool waitForFileWork() const
    {
        return waitUntil([&] { return session->pendingFileWork() == 0 && !session->isOpeningTrack(); });
    }

    QTemporaryDir dir;
    BenchSessionParts parts;
    std::unique_ptr<PlayerSession> session;
};

// Presses the send key of slot 1 (⌘1 by the default bindings).
void pressSendKey(PlayerSession &session)
{
    if (!session.handleKey({KeyStroke::Key::characterKey("1"), KeyModifiers::command()}))
        std::fprintf(stderr, "the send key is not bound\n");
}

// Tracks of tiny playable files in folders of ten, tagged as albums.
std::vector<Track> makeTracks(Rig &rig, int count)
{
    const QString sample = rig.path("sample.wav");
    Bench::writeMusic(sample, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 441);
    QFile sampleFile(sample);
    sampleFile.open(QIODevice::ReadOnly);
    const QByteArray bytes = sampleFile.readAll();
    std::vector<Track> tracks;
    tracks.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString folder = QString("Inbox/Artist %1/Album %2").arg(i / 100).arg(i / 10);
        QDir().mkpath(rig.path(folder));
        const QString path = rig.path(QString("%1/%2 Track %3.wav").arg(folder).arg(i % 10 + 1, 2, 10, QChar('0')).arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        Track t(QUrl::fromLocalFile(path), i);
        t.title = QString("Track %1").arg(i);
        t.artist = QString("Artist %1").arg(i / 100);
        t.album = QString("Album %1").arg(i / 10);
        t.duration = 180 + i % 200;
        t.size = bytes.size();
        t.tagsLoaded = true;
        tracks.push_back(std::move(t));
    }
    return tracks;
}

void keyToListFigures(const QString &base)
{
    constexpr int count = 10'000;
    constexpr int runs = 40;
    Rig rig(base, false);
    PlayerSession &s = *rig.session;
    const std::vector<Track> all = makeTracks(rig, count);
    s.setTracks(all);
    s.rebuildIndex();
    s.refreshOrder();
    s.setIsGrouping(true);

    std::printf("Send key to the tracks leaving the visible list, %d tracks, median of %d presses\n", count, runs);
    struct Case {
        const char *name;
        int selected;
        bool playingGoes;
    };
    const Case cases[] = {
        {"one selected track", 1, false},
        {"the playing track (plays on)", 1, true},
        {"50 selected tracks", 50, false},
    };
    for (const Case &c : cases) {
        std::vector<double> wall, cpu;
        for (int run = 0; run < runs; ++run) {
            // Tracks from the middle of the list, a different stretch each time.
            const size_t first = size_t(count / 2 + (run * 97) % (count / 3));
            QSet<QUrl> chosen;
            for (int k = 0; k < c.selected; ++k)
                chosen.insert(s.tracks()[first + size_t(k)].url);
            if (c.playingGoes) {
                const QUrl playing = *chosen.begin();
                s.play(playing);
                rig.waitUntil([&] { return s.playingID() == playing; });
                s.select(std::nullopt);
            } else {
                s.setSelectedIDs(chosen);
                s.setSelectedID(*chosen.begin());
            }
            const size_t before = s.order().size();
            const auto wallStart = Bench::Clock::now();
            const auto cpuStart = Bench::ThreadCpuClock::now();
            pressSendKey(s);
            cpu.push_back(1000 * Bench::secondsSince<Bench::ThreadCpuClock>(cpuStart));
            wall.push_back(1000 * Bench::secondsSince(wallStart));
            if (s.order().size() != before - size_t(c.selected))
                std::fprintf(stderr, "the tracks did not leave the list\n");
            // Untimed: the files move, then everything goes back for the next press.
            rig.waitForFileWork();
            for (const QUrl &url : chosen) {
                const QString name = url.fileName();
                QFile::rename(rig.path("Keepers/" + name), url.toLocalFile());
            }
            s.setTracks(all);
            s.rebuildIndex();
            s.refreshOrder();
            s.stop();
            s.select(std::nullopt);
            s.history().clear();
            for (const Toast &t : std::vector<Toast>(s.toasts().toasts()))
                s.toasts().dismiss(t.id);
        }
        std::printf("  %-32s %7.2f ms wall  %7.2f ms main-thread processor time\n", c.name, Bench::median(wall),
                    Bench::median(cpu));
    }
    const Bench::Timing rebuild = Bench::timed(runs, [&] { s.refreshOrder(); });
    std::printf("  %-32s %7.2f ms wall\n", "reference: one list rebuild", 1000 * rebuild.median);
}

void throughputFigures(const QString &base)
{
    constexpr int fileCount = 20;
    constexpr qint64 fileBytes = 10'000'000;
    Rig rig(base, true);
    PlayerSession &s = *rig.session;
    QDir().mkpath(rig.path("Inbox"));
    std::vector<Track> tracks;
    QStringList sources;
    for (int i = 0; i < fileCount; ++i) {
        const QString path = rig.path(QString("Inbox/%1 Track.mp3").arg(i, 2, 10, QChar('0')));
        QByteArray bytes(fileBytes, '\0');
        for (qint64 b = 0; b < fileBytes; b += 4096)
            bytes[b] = char(i + b / 4096);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        Track t(QUrl::fromLocalFile(path), i);
        t.size = fileBytes;
        tracks.push_back(std::move(t));
        sources << path;
    }
    const QString reference = rig.path("Reference");
    // Every round starts with the files in Inbox and the destinations empty.
    const auto prepare = [&] {
        for (const QString &source : sources) {
            const QString moved = rig.path("Keepers/" + QFileInfo(source).fileName());
            if (QFile::exists(moved))
                QFile::rename(moved, source);
        }
        QDir(reference).removeRecursively();
        QDir().mkpath(reference);
        s.setTracks(tracks);
        s.rebuildIndex();
        s.refreshOrder();
        QSet<QUrl> all;
        for (const Track &t : tracks)
            all.insert(t.url);
        s.setSelectedIDs(all);
        ::sync();
    };
    const auto send = [&] {
        pressSendKey(s);
        rig.waitForFileWork();
    };
    const auto cp = [&] { Bench::run("cp", QStringList(sources) << reference); };
    const auto cpSync = [&] {
        Bench::run("cp", QStringList(sources) << reference);
        QStringList copies;
        for (const QString &source : sources)
            copies << reference + '/' + QFileInfo(source).fileName();
        Bench::run("sync", copies);
    };
    // A careful mover by hand: each file copied, made durable and its source removed before
    // the next one starts.
    const auto cpSyncEach = [&] {
        for (const QString &source : sources) {
            const QString copy = reference + '/' + QFileInfo(source).fileName();
            Bench::run("cp", {source, copy});
            Bench::run("sync", {copy, reference});
        }
    };
    // The file engine alone, the same moves one after another on this thread.
    FileActions engine;
    engine.treatsEveryFolderAsAnotherDrive = true;
    const auto engineMoves = [&] {
        for (const QString &source : sources)
            engine.move(QUrl::fromLocalFile(source), QUrl::fromLocalFile(rig.path("Keepers")), NameClash::keepBoth);
    };
    double best[5] = {1e9, 1e9, 1e9, 1e9, 1e9};
    const std::function<void()> ways[5] = {send, cp, cpSync, engineMoves, cpSyncEach};
    for (int round = 0; round < 5; ++round) {
        for (int w = 0; w < 5; ++w) {
            prepare();
            const auto start = Bench::Clock::now();
            ways[w]();
            best[w] = std::min(best[w], Bench::secondsSince(start));
        }
    }
    const bool moved = QFile::exists(rig.path("Keepers/00 Track.mp3")) || QFile::exists(sources.front());
    const double megabytes = double(fileCount) * double(fileBytes) / 1e6;
    std::printf("\nA move across volumes of %d files, %.0f MB, in %s\n", fileCount, megabytes, qPrintable(base));
    std::printf("  send key to summary               %7.0f MB/s  (%.2f s)\n", megabytes / best[0], best[0]);
    std::printf("  reference: cp                     %7.0f MB/s  (%.2f s)  -> %.0f %% of cp\n", megabytes / best[1],
                best[1], 100 * best[1] / best[0]);
    std::printf("  reference: cp, then sync its files %6.0f MB/s  (%.2f s)  -> %.0f %% of cp and sync\n",
                megabytes / best[2], best[2], 100 * best[2] / best[0]);
    std::printf("  reference: cp and sync file by file %5.0f MB/s  (%.2f s)  -> %.0f %% of that\n", megabytes / best[4],
                best[4], 100 * best[4] / best[0]);
    std::printf("  the file engine's moves alone     %7.0f MB/s  (%.2f s)\n", megabytes / best[3], best[3]);
    if (!moved)
        std::fprintf(stderr, "the files went missing\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (only != "move")
        keyToListFigures(base);
    if (only != "keys")
        throughputFigures(base);
    return 0;
}
