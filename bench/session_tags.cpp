// The session filling in its list in the background, in a 10,000-track playlist (grouped by
// album, folder order; 2,000 real files opened after 8,000 tracks already loaded):
// - loading the tags of the 2,000 files (MP3, FLAC, M4A, Ogg, WAV; warm cache): the total time,
//   and the main thread's time per merged batch; goal: no stretch of the main thread over 16 ms;
// - a burst of 1,000 facts, as a cache answers them: exactly one list rebuild, and its time.
// Every event the main thread handles is timed, so "longest stretch" is the longest event.
// References in the same run: the 2,000 files read by 8 threads with nothing else done, and one
// rebuild of the visible list of the same playlist.
// The analysis queue is kept idle (its plans go nowhere), so that only the work measured runs.
#include "bench/BenchSupport.h"
#include "bench/BenchTracks.h"
#include "bench/TimedApplication.h"
#include "core/access/FolderAccess.h"
#include "core/analysis/WaveformQueue.h"
#include "core/tags/TagReader.h"
#include "core/tracks/TrackTags.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "bench/BenchSession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace moravel;

using Bench::TimedApplication;

namespace {

void runUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

int loadedCount(const PlayerSession &session)
{
    return int(std::count_if(session.tracks().begin(), session.tracks().end(), [](const Track &t) { return t.tagsLoaded; }));
}

} // namespace

int main(int argc, char **argv)
{
    TimedApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("making 2,000 tagged files …\n");
    const std::optional<QStringList> made = Bench::makeTaggedFiles(dir.path());
    if (!made)
        return 1;
    const QStringList &paths = *made;

    BenchSessionParts parts(dir.path());
    std::atomic<int> plans{0};
    SessionServices services = parts.services();
    services.deliverPlan = [&plans](const AnalysisPlan &) { ++plans; };
    PlayerSession session(std::move(services));
    session.setIsGrouping(true);

    // The playlist: 8,000 loaded tracks, then the 2,000 files as a scan gives them.
    std::vector<Track> tracks = Bench::madeUpTracks(8000);
    std::vector<QUrl> urls;
    for (const QString &path : paths) {
        urls.push_back(QUrl::fromLocalFile(path));
        tracks.emplace_back(urls.back(), int(tracks.size()));
    }
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    session.refreshOrder();
    session.setPlayingID(urls.front());

    // References: plain reading, and one rebuild of this list.
    std::atomic<long> sink{0};
    const double readRate = Bench::filesPerSecond(paths, [&](const QString &path) {
        sink += TagReader::read(QUrl::fromLocalFile(path)).title ? 1 : 0;
    });
    const Bench::Timing rebuild = Bench::timed<Bench::ThreadCpuClock>(30, [&] { session.refreshOrder(); });

    // ---- tags
    int batches = 0;
    bool inBatch = false;
    std::vector<double> batchMs;
    std::vector<double> otherMs;
    QObject::connect(&session, &PlayerSession::tracksChanged, [&] {
        ++batches;
        inBatch = true;
    });
    app.onEvent = [&](double ms) {
        (inBatch ? batchMs : otherMs).push_back(ms);
        inBatch = false;
    };
    app.longest = 0;
    const auto start = Bench::Clock::now();
    session.loadTags(urls);
    runUntil([&] { return loadedCount(session) == 10'000; });
    const double total = Bench::secondsSince(start);
    // A load merged in slices regroups off the main thread after the last: its order is taken
    // here, not among the facts below.
    {
        QTimer quiet;
        quiet.setSingleShot(true);
        const QMetaObject::Connection again =
            QObject::connect(&session, &PlayerSession::orderChanged, &quiet, [&] { quiet.start(300); });
        quiet.start(300);
        runUntil([&] { return !quiet.isActive(); });
        QObject::disconnect(again);
    }
    const double longestDuringTags = app.longest;
    app.onEvent = nullptr;

    std::sort(batchMs.begin(), batchMs.end());
    std::printf("\ntags of 2,000 files into a 10,000-track playlist\n");
    std::printf("  total                          %7.2f s   (reference: read alone by 8 threads %6.2f s)\n", total,
                double(paths.size()) / readRate);
    std::printf("  batches merged                 %7d\n", batches);
    std::printf("  main thread per batch          %7.2f ms median, %.2f ms longest\n", Bench::median(batchMs),
                batchMs.back());
    std::printf("  longest main-thread stretch    %7.2f ms   (goal: 16 ms)\n", longestDuringTags);
    std::printf("  reference: one list rebuild    %7.2f ms   (processor time, fastest of 30; median %.2f ms)\n",
                1000 * rebuild.fastest, 1000 * rebuild.median);

    // ---- facts: a burst of 1,000, as a cache answers them, sent from another thread
    int rebuilds = 0;
    int changes = 0;
    double flushMs = 0;
    bool flushing = false;
    QObject::connect(&session, &PlayerSession::orderChanged, [&] { ++rebuilds; });
    QObject::connect(&session, &PlayerSession::tracksChanged, [&] {
        ++changes;
        flushing = true;
    });
    double intakeMs = 0;
    app.onEvent = [&](double ms) {
        if (flushing)
            flushMs = ms;
        else
            intakeMs += ms;
        flushing = false;
    };
    app.longest = 0;
    std::thread sender([&] {
        for (int i = 0; i < 1000; ++i) {
            MusicFacts music;
            music.bpm = 120 + i % 10;
            session.waveforms().facts().send({urls[size_t(i)], -9.0 - i % 7, 16000.0 + i, music});
        }
    });
    sender.join();
    runUntil([&] { return session.pendingFacts().isEmpty() && session.readyURLs().size() >= 1000; });
    // Anything late would show here.
    QTimer::singleShot(700, &app, [&] { QCoreApplication::exit(); });
    app.exec();

    std::printf("\n1,000 facts arriving at once\n");
    std::printf("  list rebuilds                  %7d   (goal: exactly 1)\n", rebuilds);
    std::printf("  the flush, rebuild included    %7.2f ms\n", flushMs);
    std::printf("  taking the 1,000 in            %7.2f ms   (main thread, all drains together)\n", intakeMs);
    std::printf("  longest main-thread stretch    %7.2f ms\n", app.longest);
    std::printf("(%d plans made; %ld titles read)\n", plans.load(), sink.load());
    return rebuilds == 1 && changes == 1 ? 0 : 1;
}
