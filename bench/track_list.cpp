// Track list model speed at 20,000 tracks in 2,000 folders (in memory): what the session
// reruns on every keystroke of the filter field. Goal: each under 16 ms, one frame.
// References in the same run: copying the list, and a plain code-unit sort of the titles.
#include "bench/BenchSupport.h"
#include "core/tracks/AlbumGrouper.h"
#include "core/tracks/AlbumRowLayout.h"
#include "core/tracks/TrackFilter.h"
#include "core/tracks/TrackSorter.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace moravel;
using Bench::Timing;
using Bench::timed;

namespace {

void report(const char *what, Timing t)
{
    std::printf("%-32s %7.2f ms  (median %6.2f ms)\n", what, 1000 * t.fastest, 1000 * t.median);
}

std::vector<Track> makeTracks()
{
    const QStringList words{"love", "night", "Café", "river", "Dream", "fire", "Ångström", "city", "light", "Blue",
                            "heart", "Summer", "ghost", "Électrique", "machine", "rain", "gold", "echo", "Sky", "zero"};
    const QStringList keys{"Am", "C", "8A", "F#m", "Bb", "11B", "Ebm", "G"};
    std::mt19937 random(2024);
    auto word = [&] { return words[int(random() % words.size())]; };
    std::vector<Track> tracks;
    tracks.reserve(20'000);
    int index = 0;
    for (int folder = 0; folder < 2000; ++folder) {
        const QString artist = QString("%1 %2").arg(word()).arg(folder / 10);
        const QString album = QString("%1 %2 (Deluxe)").arg(word(), word());
        const QString path = QString("/home/user/Music/%1/%2 %3").arg(artist).arg(album).arg(folder);
        for (int n = 1; n <= 10; ++n) {
            const QString title = QString("%1 %2 %3").arg(word(), word()).arg(random() % 100);
            Track t(QUrl::fromLocalFile(QString("%1/%2 %3.%4").arg(path).arg(n, 2, 10, QChar('0')).arg(title).arg(n % 4 ? "mp3" : "flac")),
                    index++);
            TrackTags tags;
            if (folder % 7) { // some folders are untagged
                tags.artist = artist;
                tags.title = title;
                tags.album = album;
                tags.genre = folder % 2 ? "House" : "Techno";
                tags.year = QString::number(1980 + folder % 45);
                tags.key = keys[int(random() % keys.size())];
                tags.bpm = 90 + (random() % 600) / 10.0;
                if (n == 1)
                    tags.comment = "Ripped from vinyl";
            }
            tags.duration = 120 + random() % 400;
            tags.bitrate = 320;
            tags.sampleRate = 44'100;
            t.applyTags(tags);
            t.size = 8'000'000 + random() % 4'000'000;
            tracks.push_back(std::move(t));
        }
    }
    return tracks;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<Track> tracks = makeTracks();
    const int runs = 15;

    // "bench_track_list filter|title|artist|group|album [times]" repeats one operation, for a profiler.
    if (argc > 1) {
        const QString only = QString::fromLocal8Bit(argv[1]);
        const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
        for (int i = 0; i < repeats; ++i) {
            if (only == "filter")
                TrackFilter::apply(tracks, u"river");
            else if (only == "title")
                TrackSorter::sorted(tracks, TrackSortKey::title, SortDirection::ascending);
            else if (only == "artist")
                TrackSorter::sorted(tracks, TrackSortKey::artist, SortDirection::ascending);
            else if (only == "group")
                AlbumRowLayout::rows(AlbumGrouper::group(tracks, std::nullopt, SortDirection::ascending), 3);
            else if (only == "album")
                AlbumRowLayout::rows(AlbumGrouper::groupByAlbum(tracks, SortDirection::ascending), 3);
        }
        return 0;
    }

    // Tables built once per run (folding, collation weights) are built before timing.
    const std::vector<Track> few(tracks.begin(), tracks.begin() + 100);
    TrackFilter::apply(few, u"warm-up Ångström");
    TrackSorter::sorted(few, TrackSortKey::title, SortDirection::ascending);
    AlbumGrouper::group(few, std::nullopt, SortDirection::ascending);

    size_t kept = 0;
    const Timing filter = timed(runs, [&] { kept = TrackFilter::apply(tracks, u"river").size(); });
    const Timing filterMiss = timed(runs, [&] { TrackFilter::apply(tracks, u"xylophone"); });
    const Timing title = timed(runs, [&] { TrackSorter::sorted(tracks, TrackSortKey::title, SortDirection::ascending); });
    const Timing artist = timed(runs, [&] { TrackSorter::sorted(tracks, TrackSortKey::artist, SortDirection::descending); });
    const Timing bpm = timed(runs, [&] { TrackSorter::sorted(tracks, TrackSortKey::bpm, SortDirection::ascending); });
    size_t rows = 0;
    const Timing group = timed(runs, [&] {
        const auto groups = AlbumGrouper::group(tracks, std::nullopt, SortDirection::ascending);
        rows = AlbumRowLayout::rows(groups, 3).size();
    });
    const Timing byAlbum = timed(runs, [&] {
        const auto groups = AlbumGrouper::groupByAlbum(tracks, SortDirection::ascending);
        AlbumRowLayout::rows(groups, 3);
    });

    const Timing copy = timed(runs, [&] { const std::vector<Track> copy = tracks; (void)copy; });
    QStringList titles;
    for (const Track &t : tracks)
        titles << t.displayTitle();
    const Timing plainSort = timed(runs, [&] {
        QStringList copy = titles;
        std::stable_sort(copy.begin(), copy.end());
    });

    std::printf("%zu tracks in 2,000 folders; the filter keeps %zu; grouped into %zu rows\n", tracks.size(), kept, rows);
    report("filter by one word", filter);
    report("filter, a word found nowhere", filterMiss);
    report("sort by title", title);
    report("sort by artist", artist);
    report("sort by BPM", bpm);
    report("grouping plus row layout", group);
    report("grouping by album plus rows", byAlbum);
    report("reference: copy of the list", copy);
    report("reference: plain title sort", plainSort);
    std::printf("goal: each model operation under 16 ms; the plain sort compares code units only\n");
    return 0;
}
