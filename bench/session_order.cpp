// The session's visible order at 10,000 and 50,000 tracks: what it rebuilds after every change
// of the playlist, the filter, the grouping or the sort, and after each batch of tag readings
// and analysis facts, with the analysis plan that follows each rebuild (a track in the middle
// playing, half the tracks with a tempo and key from their tags). Each rebuild follows a tag
// reading of one track, after which nothing the session kept of the list's last builds is used;
// the same rebuild with the list unchanged (as the filter's next key finds it) is shown beside.
// Goal: under 16 ms (one frame) at 10,000 tracks in every case, and growth no worse than
// n log n. The plan alone is timed as well. Plans are handed on off the main thread; here they
// go to a receiver that drops them, so that the analysis queue stays idle and only the main
// thread's work is measured.
// Reference in the same run: copying the playlist once.
#include "bench/BenchSupport.h"
#include "bench/BenchTracks.h"
#include "core/access/FolderAccess.h"
#include "core/tracks/TrackTags.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/AnalysisPlan.h"
#include "session/PlayerSession.h"
#include "session/TagLoading.h"
#include "bench/BenchSession.h"
#include "session/SettingsDefaults.h"
#include "session/TrackSort.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using namespace moravel;

namespace {

struct Figures {
    double median;
    double p95;
};

// Milliseconds of `runs` calls, each after `before` (not timed).
template<typename F, typename B = void (*)()>
Figures measure(int runs, F &&work, B &&before = [] {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        before();
        const auto start = Bench::Clock::now();
        work();
        times.push_back(1000 * Bench::secondsSince(start));
    }
    std::sort(times.begin(), times.end());
    const size_t p95 = size_t(std::ceil(0.95 * double(times.size()))) - 1;
    return {times[times.size() / 2], times[p95]};
}

struct Case {
    const char *name;
    bool grouping;
    bool insideAlbums;
    TrackSort sort;
    QString filter;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    BenchSessionParts parts(dir.path());
    SessionServices services = parts.services();
    services.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession session(std::move(services));

    const Case cases[] = {
        {"flat, folder order", false, false, {TrackSortKey::folderOrder, SortDirection::ascending}, ""},
        {"grouped, folder order", true, false, {TrackSortKey::folderOrder, SortDirection::ascending}, ""},
        {"grouped, sorted by artist", true, true, {TrackSortKey::artist, SortDirection::ascending}, ""},
        {"flat, sorted by artist", false, false, {TrackSortKey::artist, SortDirection::ascending}, ""},
        {"grouped, filtered", true, false, {TrackSortKey::folderOrder, SortDirection::ascending}, "river"},
    };
    const int sizes[] = {10'000, 50'000};
    const int runs = 30;
    std::vector<std::vector<Figures>> figures(std::size(sizes));

    std::printf("refreshOrder with the analysis plan, %d runs each: median and 95th percentile in ms\n", runs);
    for (size_t s = 0; s < std::size(sizes); ++s) {
        const int n = sizes[s];
        session.setTracks(Bench::madeUpTracks(n, {.someUntagged = true}));
        session.rebuildIndex();
        const std::vector<Track> &tracks = session.tracks();
        const Figures copy = measure(runs, [&] { const std::vector<Track> c = tracks; (void)c; });
        session.setPlayingID(tracks[size_t(n / 2)].url);
        const size_t taggedOne = size_t(
            std::find_if(tracks.begin(), tracks.end(), [](const Track &t) { return t.tagsLoaded && t.album; }) - tracks.begin());
        std::printf("\n%d tracks\n", n);
        for (const Case &c : cases) {
            parts.defaults.set(SettingKey::sortInsideAlbums, c.insideAlbums);
            session.setSort(c.sort);
            session.setFilterText(c.filter);
            session.setIsGrouping(c.grouping); // one rebuild to settle, not timed
            // After a change of a track, as after a batch of tags: what the session keeps of the
            // list's last builds is gone. Then again with the list unchanged, as the filter's
            // next key or the next sort finds it.
            int change = 0;
            const auto changeATrack = [&] {
                const Track &t = session.tracks()[taggedOne];
                TrackTags tags;
                tags.artist = t.artist;
                tags.title = t.title;
                tags.album = t.album;
                tags.genre = t.genre;
                tags.bpm = t.bpm;
                tags.key = t.key;
                tags.year = t.year;
                tags.duration = t.duration;
                tags.comment = QStringLiteral("read again %1").arg(++change);
                session.applyTags({{t.url, tags}});
            };
            const auto rebuild = [&] {
                session.refreshOrder();
                session.planAnalysis();
            };
            const Figures f = measure(runs, rebuild, changeATrack);
            const Figures again = measure(runs, rebuild);
            const Figures plan = measure(runs, [&] { (void)session.analysisPlan(); });
            figures[s].push_back(f);
            std::printf("  %-28s %7.2f ms  (p95 %7.2f ms)  unchanged %6.2f ms  %6zu shown; the plan alone %5.2f ms\n",
                        c.name, f.median, f.p95, again.median, session.order().size(), plan.median);
        }
        std::printf("  %-28s %7.2f ms  (p95 %7.2f ms)\n", "reference: copy of the list", copy.median, copy.p95);
    }

    const double nlogn = (50'000 * std::log(50'000.0)) / (10'000 * std::log(10'000.0));
    std::printf("\ngrowth from 10,000 to 50,000 (n log n would be %.2f×):\n", nlogn);
    for (size_t i = 0; i < std::size(cases); ++i)
        std::printf("  %-28s %5.2f×\n", cases[i].name, figures[1][i].median / figures[0][i].median);
    std::printf("goal: under 16 ms at 10,000 tracks, the analysis plan included\n");
    return 0;
}
