// Track list model speed in memory, at 20,000 tracks in 2,000 folders and at 100,000 tracks
// in 10,000 folders: what the session reruns on every keystroke of the filter field. Each
// operation gives positions into the list of tracks, as the session uses them.
// Goals: at 20,000 tracks each operation under 16 ms, one frame; at 100,000 the filter under
// 16 ms, any sort under 50 ms, grouping under 30 ms.
// References in the same run: copying the list (what each call cost when it gave copies of
// the tracks), and a plain code-unit sort of the titles.
#include "bench/BenchSupport.h"
#include "bench/BenchTracks.h"
#include "core/tracks/AlbumGrouper.h"
#include "core/tracks/AlbumRowLayout.h"
#include "core/tracks/TrackFilter.h"
#include "core/tracks/TrackSorter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace moravel;
using Bench::Timing;
using Bench::timed;

namespace {

void report(const char *what, Timing t, double goalMs)
{
    std::printf("%-36s %7.2f ms  (median %6.2f ms)%s\n", what, 1000 * t.fastest, 1000 * t.median,
                goalMs > 0 && 1000 * t.fastest > goalMs ? "  over the goal" : "");
}

TrackIndices sortedBy(const std::vector<Track> &tracks, TrackSortKey key, SortDirection direction)
{
    TrackIndices positions = allTrackIndices(tracks.size());
    TrackSorter::sort(tracks, positions, key, direction);
    return positions;
}

void measure(int folders, int runs, bool big)
{
    const std::vector<Track> tracks = Bench::madeUpTracks(folders * 10, {.someUntagged = true, .allColumns = true});
    const TrackIndices all = allTrackIndices(tracks.size());
    // Goals: one frame everywhere at 20,000 tracks; at 100,000 a looser one for sorts and grouping.
    const double filterGoal = 16;
    const double sortGoal = big ? 50 : 16;
    const double groupGoal = big ? 30 : 16;

    // Tables built once per run (folding, collation weights) are built before timing.
    const std::vector<Track> few(tracks.begin(), tracks.begin() + 100);
    TrackFilter::matching(few, u"warm-up Ångström");
    sortedBy(few, TrackSortKey::title, SortDirection::ascending);
    AlbumGrouper::grouping(few, allTrackIndices(few.size()), std::nullopt, SortDirection::ascending);

    size_t kept = 0;
    const Timing filter = timed(runs, [&] { kept = TrackFilter::matching(tracks, u"river").size(); });
    const Timing filterMiss = timed(runs, [&] { TrackFilter::matching(tracks, u"xylophone"); });
    const Timing title = timed(runs, [&] { sortedBy(tracks, TrackSortKey::title, SortDirection::ascending); });
    const Timing artist = timed(runs, [&] { sortedBy(tracks, TrackSortKey::artist, SortDirection::descending); });
    const Timing bpm = timed(runs, [&] { sortedBy(tracks, TrackSortKey::bpm, SortDirection::ascending); });
    const Timing fileName = timed(runs, [&] { sortedBy(tracks, TrackSortKey::fileName, SortDirection::ascending); });
    size_t rows = 0;
    const Timing group = timed(runs, [&] {
        const auto grouped = AlbumGrouper::grouping(tracks, all, std::nullopt, SortDirection::ascending);
        rows = AlbumRowLayout::rows(grouped, 3).size();
    });
    const Timing insideAlbums = timed(runs, [&] {
        const auto grouped = AlbumGrouper::grouping(tracks, all, TrackSortKey::title, SortDirection::ascending);
        AlbumRowLayout::rows(grouped, 3);
    });
    const Timing byAlbum = timed(runs, [&] {
        const auto grouped = AlbumGrouper::groupingByAlbum(tracks, all, SortDirection::ascending);
        AlbumRowLayout::rows(grouped, 3);
    });

    // What the session does once it has grouped the list: the facts grouping reads of every
    // track are kept until the list changes, and the filter's next text looks only at the
    // tracks the text before it kept.
    const auto facts = AlbumGrouper::facts(tracks);
    const Timing readFacts = timed(runs, [&] { AlbumGrouper::facts(tracks); });
    const Timing insideKnown = timed(runs, [&] {
        AlbumRowLayout::rows(AlbumGrouper::grouping(tracks, all, TrackSortKey::title, SortDirection::ascending, facts.get()), 3);
    });
    const Timing byAlbumKnown = timed(runs, [&] {
        AlbumRowLayout::rows(AlbumGrouper::groupingByAlbum(tracks, all, SortDirection::ascending, facts.get()), 3);
    });
    const TrackIndices river = TrackFilter::matching(tracks, u"river");
    const Timing filteredKnown = timed(runs, [&] {
        AlbumRowLayout::rows(AlbumGrouper::grouping(tracks, river, std::nullopt, SortDirection::ascending, facts.get()), 3);
    });
    const TrackIndices riv = TrackFilter::matching(tracks, u"riv");
    const Timing typedOn = timed(runs, [&] { TrackFilter::matching(tracks, u"river", &riv); });

    const Timing copy = timed(runs, [&] { const std::vector<Track> copy = tracks; (void)copy; });
    QStringList titles;
    for (const Track &t : tracks)
        titles << t.displayTitle();
    const Timing plainSort = timed(runs, [&] {
        QStringList copy = titles;
        std::stable_sort(copy.begin(), copy.end());
    });

    std::printf("\n%zu tracks in %d folders; the filter keeps %zu; grouped into %zu rows\n", tracks.size(), folders,
                kept, rows);
    report("filter by one word", filter, filterGoal);
    report("filter, a word found nowhere", filterMiss, filterGoal);
    report("sort by title", title, sortGoal);
    report("sort by artist, descending", artist, sortGoal);
    report("sort by BPM", bpm, sortGoal);
    report("sort by file name", fileName, sortGoal);
    report("grouping plus row layout", group, groupGoal);
    report("grouping sorted inside by title", insideAlbums, groupGoal);
    report("grouping by album plus rows", byAlbum, groupGoal);
    report("filter typed on, \"riv\" to \"river\"", typedOn, filterGoal);
    std::printf("with what grouping reads of the list known, as the session keeps it:\n");
    report("  grouping sorted inside by title", insideKnown, groupGoal);
    report("  grouping by album plus rows", byAlbumKnown, groupGoal);
    report("  the filtered list grouped", filteredKnown, groupGoal);
    report("reference: the facts, once per change", readFacts, 0);
    report("reference: copy of the list", copy, 0);
    report("reference: plain title sort", plainSort, 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    // "bench_track_list filter|title|artist|group|inside|album|inside-known|album-known [times] [big]"
    // repeats one operation at 20,000 tracks (100,000 with "big"), for a profiler; "-known" with the
    // facts the session keeps.
    if (argc > 1) {
        const bool big = argc > 3 && std::strcmp(argv[3], "big") == 0;
        const std::vector<Track> tracks = Bench::madeUpTracks((big ? 10'000 : 2'000) * 10, {.someUntagged = true, .allColumns = true});
        const TrackIndices all = allTrackIndices(tracks.size());
        const QString only = QString::fromLocal8Bit(argv[1]);
        const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
        const auto facts = AlbumGrouper::facts(tracks);
        for (int i = 0; i < repeats; ++i) {
            if (only == "filter")
                TrackFilter::matching(tracks, u"river");
            else if (only == "title")
                sortedBy(tracks, TrackSortKey::title, SortDirection::ascending);
            else if (only == "artist")
                sortedBy(tracks, TrackSortKey::artist, SortDirection::ascending);
            else if (only == "group")
                AlbumRowLayout::rows(AlbumGrouper::grouping(tracks, all, std::nullopt, SortDirection::ascending), 3);
            else if (only == "inside")
                AlbumRowLayout::rows(AlbumGrouper::grouping(tracks, all, TrackSortKey::title, SortDirection::ascending), 3);
            else if (only == "album")
                AlbumRowLayout::rows(AlbumGrouper::groupingByAlbum(tracks, all, SortDirection::ascending), 3);
            else if (only == "inside-known")
                AlbumRowLayout::rows(
                    AlbumGrouper::grouping(tracks, all, TrackSortKey::title, SortDirection::ascending, facts.get()), 3);
            else if (only == "album-known")
                AlbumRowLayout::rows(
                    AlbumGrouper::groupingByAlbum(tracks, all, SortDirection::ascending, facts.get()), 3);
        }
        return 0;
    }

    measure(2'000, 15, false);
    measure(10'000, 9, true);
    std::printf("\ngoals: at 20,000 tracks each operation under 16 ms; at 100,000 the filter under 16 ms,\n"
                "any sort under 50 ms, grouping under 30 ms. The plain sort compares code units only.\n");
    return 0;
}
