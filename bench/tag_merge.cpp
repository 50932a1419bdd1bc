// The session taking in the tags of a folder as they are read, with the track list attached and
// showing, at 10,000 and 50,000 tracks: a playlist of untagged tracks (as a scan gives them) whose
// tags arrive from eight reader threads through the program's own tag loading, in folder order
// and grouped by album. Tags are made up in memory (no file is read), so that the reading is
// as fast as the fastest disk and the main thread's share shows.
//
// Figures per run: the total time, the merges, the longest main-thread stretch (every event the
// main thread handles is timed; goal: none over 16 ms), the main thread's time in merges and
// list updates, and the count of whole-list rebuilds (the session's, and the table's resets).
//
// References in the same run:
// - the same load with its readings dropped on arrival: reading and handing over alone;
// - the old merge: one batch of 100 readings merged by copying the whole playlist, rebuilding
//   the visible list and updating the table from it (the fastest of five), times the batches of
//   100 a load takes: what merging cost before merges were made in place and paced by time.
//
// It fails (exit status 1) when a list in folder order is rebuilt whole by a merge, or when the
// main thread spends more on merging than the old merge's estimate.
//
//     bench_tag_merge [tracks …]      (default: 10000 50000)
//
// Runs on the platform Qt picks: QT_QPA_PLATFORM=offscreen, or under Xvfb.
#include "app/bindings/TrackListBinding.h"
#include "app/look/Theme.h"
#include "app/tracklist/TrackTableModel.h"
#include "app/tracklist/TrackTableView.h"
#include "bench/BenchSession.h"
#include "bench/BenchSupport.h"
#include "bench/TimedApplication.h"
#include "core/base/ReadPool.h"
#include "core/tracks/TrackTags.h"
#include "session/PlayerSession.h"
#include "session/TagLoading.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace moravel;

namespace {

using TimedWidgetApplication = Bench::TimedApplicationOf<QApplication>;

QUrl fileURL(int i)
{
    const int folder = i / 10;
    return QUrl::fromLocalFile(
        QString("/home/user/Music/Artist %1/Album %2/%3.mp3").arg(folder / 5).arg(folder).arg(i, 6, 10, QChar('0')));
}

// What the reader finds in file i: albums of ten.
TrackTags tagsOf(int i)
{
    const int folder = i / 10;
    TrackTags tags;
    tags.artist = QString("Artist %1").arg(folder / 5);
    tags.album = QString("Album %1").arg(folder);
    tags.title = QString("Song %1").arg(i);
    tags.duration = 180 + i % 120;
    tags.bitrate = 320;
    tags.sampleRate = 44'100;
    tags.isLossless = false;
    return tags;
}

int indexOf(const QUrl &url)
{
    return url.fileName().section('.', 0, 0).toInt();
}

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

struct Figures {
    double total = 0;
    double longest = 0;
    // Main-thread time of the events that merged tags or updated the list.
    double mergeMs = 0;
    // The longest of those events, and the longest of the others.
    double longestMerge = 0;
    double longestOther = 0;
    int merges = 0;
    int wholeRebuilds = 0;
    int tableResets = 0;
    // One old merge of 100 readings, in ms.
    double oldMergeMs = 0;
};

// One load. Without `merge` the readings are dropped as they arrive.
Figures load(TimedWidgetApplication &app, int count, bool grouped, bool merge)
{
    QTemporaryDir dir;
    BenchSessionParts parts(dir.path());
    SessionServices services = parts.services();
    services.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession session(std::move(services));
    session.setIsKeyGuideShown(false);
    session.setIsGrouping(grouped);
    std::vector<Track> tracks;
    std::vector<QUrl> urls;
    tracks.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        urls.push_back(fileURL(i));
        Track t(urls.back(), i);
        t.size = 8'000'000 + i;
        tracks.push_back(std::move(t));
    }
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    session.refreshOrder();

    TrackTableView table(parts.defaults);
    TrackListBinding binding(session, parts.defaults, table);
    table.resize(1280, 800);
    table.show();
    runUntil([n = 0]() mutable { return ++n > 50; });

    Figures f;
    // Counted during the load only.
    const QMetaObject::Connection counters[] = {
        QObject::connect(&session, &PlayerSession::tracksChanged, [&] { ++f.merges; }),
        QObject::connect(&session, &PlayerSession::orderChanged, [&] {
            if (!session.mergedPositions())
                ++f.wholeRebuilds;
        }),
        QObject::connect(&table.tableModel(), &QAbstractItemModel::modelReset, [&] { ++f.tableResets; }),
    };

    int received = 0;
    ReadPool pool(TagLoading::readsInFlight, "tag reader");
    int passes = binding.passes();
    int mergesSeen = 0;
    app.onEvent = [&](double ms) {
        if (binding.passes() != passes || f.merges != mergesSeen) {
            f.mergeMs += ms;
            f.longestMerge = std::max(f.longestMerge, ms);
        } else {
            f.longestOther = std::max(f.longestOther, ms);
        }
        passes = binding.passes();
        mergesSeen = f.merges;
    };
    app.longest = 0;
    const auto start = Bench::Clock::now();
    TagLoading::start(
        urls,
        {
            .read = [](const QUrl &url) { return tagsOf(indexOf(url)); },
            .run = pool.starter(),
            .clock = Clock::steady(),
            .context = &session,
        },
        [&](std::vector<TagReading> batch) {
            received += int(batch.size());
            if (merge)
                session.applyTags(std::move(batch));
        },
        {});
    // Handed over, then merged: a big batch is merged a slice at a time, and a grouped list
    // regroups off the main thread after the last (albums of ten).
    runUntil([&] {
        return received == count
            && (!merge
                || (std::all_of(session.tracks().begin(), session.tracks().end(), [](const Track &t) { return t.tagsLoaded; })
                    && (!grouped || session.groups().size() == size_t((count + 9) / 10))));
    });
    // The list's last update pass and paint.
    runUntil([n = 0]() mutable { return ++n > 20; });
    f.total = Bench::secondsSince(start);
    f.longest = app.longest;
    app.onEvent = nullptr;
    for (const QMetaObject::Connection &counter : counters)
        QObject::disconnect(counter);

    if (merge) {
        // The old merge, on the loaded list: the whole playlist copied and set, the visible list
        // rebuilt, the table updated from it.
        std::vector<double> times;
        for (int round = 0; round < 5; ++round) {
            std::vector<TagReading> batch;
            for (int i = 0; i < 100; ++i) {
                const int index = (round * 100 + i) * (count / 500);
                TrackTags tags = tagsOf(index);
                tags.title = QString("Song %1 (%2)").arg(index).arg(round);
                batch.push_back({urls[size_t(index)], tags});
            }
            const auto begin = Bench::Clock::now();
            std::vector<Track> copy = session.tracks();
            for (const TagReading &reading : batch)
                copy[size_t(indexOf(reading.url))].applyTags(reading.tags);
            session.setTracks(std::move(copy));
            session.refreshOrder();
            binding.updateNow();
            times.push_back(1000 * Bench::secondsSince(begin));
        }
        f.oldMergeMs = *std::min_element(times.begin(), times.end());
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    TimedWidgetApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    Theme::applyScheme(ColourScheme::dark);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {10'000, 50'000};

    bool failed = false;
    for (const int count : counts) {
        const Figures reference = load(app, count, false, false);
        std::printf("\n%d tracks: tags read by 8 threads and handed over, dropped on arrival (reference)\n", count);
        std::printf("  total                          %8.2f s, longest main-thread stretch %.2f ms\n", reference.total,
                    reference.longest);
        for (const bool grouped : {false, true}) {
            const Figures f = load(app, count, grouped, true);
            const double oldEstimate = f.oldMergeMs * (double(count) / 100);
            std::printf("%d tracks, %s, merged into the list\n", count, grouped ? "grouped by album" : "folder order");
            std::printf("  total                          %8.2f s   (reference %.2f s)\n", f.total, reference.total);
            std::printf("  merges                         %8d\n", f.merges);
            std::printf("  longest main-thread stretch    %8.2f ms  (goal: 16 ms; reference %.2f ms)%s\n", f.longest,
                        reference.longest, f.longest > 16 ? "  over the goal" : "");
            std::printf("  longest merge or list update   %8.2f ms  (longest other event %.2f ms)\n", f.longestMerge,
                        f.longestOther);
            std::printf("  main thread merging            %8.2f ms  (the old merge: %.2f ms a batch of 100, %.0f ms "
                        "for the load)\n",
                        f.mergeMs, f.oldMergeMs, oldEstimate);
            std::printf("  whole-list rebuilds            %8d  (session), %d (table)\n", f.wholeRebuilds, f.tableResets);
            if (!grouped && (f.wholeRebuilds > 0 || f.tableResets > 0)) {
                std::printf("  FAIL: a merge in folder order rebuilt the whole list\n");
                failed = true;
            }
            if (f.mergeMs > oldEstimate) {
                std::printf("  FAIL: merging took longer than the old merge would have\n");
                failed = true;
            }
        }
    }
    return failed ? 1 : 0;
}
