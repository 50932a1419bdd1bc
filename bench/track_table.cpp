// The track list's update pass and its drawing at 20,000 tracks in 2,000 album folders, grouped
// by album as a new playlist shows, in a 1280 × 720 table without a display:
// - one update pass for each of five changes: nothing changed, one track's tags changed (not
//   named, and named as a merge names it), the playing track changed, the whole order changed
//   (a sort): median µs and the rows reloaded;
// - scrolling through the list: the time to draw one frame of the table;
// - fitting a column to its content (a double click on its edge), for several columns.
// Goals: the first four passes under 2 ms, a full reload under 16 ms (with the view's layout of
// the new rows), every frame under 16 ms, fitting a column under 50 ms.
// References in the same run: copying the visible tracks (what each pass would cost if it took a
// copy of the list), a frame of a plain tree view over a standard item model of the same texts,
// and measuring every title once with the font's own metrics (what a fit cannot do with less).
#include "app/look/Theme.h"
#include "app/tracklist/TrackCells.h"
#include "app/tracklist/TrackColumnFit.h"
#include "app/tracklist/TrackTableView.h"
#include "bench/BenchSupport.h"
#include "bench/BenchTracks.h"
#include "core/tracks/AlbumGrouper.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace moravel;


namespace {

// The table, with the view's own step that lays out rows loaded by a reset (which it otherwise
// does at the next paint) reachable.
class Table : public TrackTableView {
public:
    using TrackTableView::TrackTableView;
    void layOutNewRows() { executeDelayedItemsLayout(); }
};

struct Pass {
    double medianMicroseconds;
    int rows;
};

template<typename F>
Pass timePasses(Table &view, int runs, F &&change)
{
    std::vector<double> times;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        const TrackTableValue value = change(i);
        const auto start = Bench::Clock::now();
        view.updateTable(value);
        // A reset lays the new rows out at the next paint; that is part of the pass's cost.
        view.layOutNewRows();
        times.push_back(1e6 * Bench::secondsSince(start));
        rows = view.lastReloads().rowCount(view.model()->rowCount());
    }
    return {Bench::median(times), rows};
}

void reportPass(const char *what, Pass pass, double goalMs)
{
    std::printf("%-34s %9.0f µs  %6d rows reloaded%s\n", what, pass.medianMicroseconds, pass.rows,
                pass.medianMicroseconds > goalMs * 1000 ? "  over the goal" : "");
}

struct Frames {
    double median;
    double slowest;
};

// Draws `count` frames of the whole viewport while scrolling down by a third of a page each.
Frames scrollFrames(QAbstractItemView &view, int count)
{
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(0);
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    view.viewport()->render(&frame);
    std::vector<double> times;
    const int step = std::max(1, view.viewport()->height() / 3);
    for (int i = 0; i < count; ++i) {
        bar->setValue((bar->value() + step) % std::max(1, bar->maximum()));
        const auto start = Bench::Clock::now();
        view.viewport()->render(&frame);
        times.push_back(1000 * Bench::secondsSince(start));
    }
    return {Bench::median(times), *std::max_element(times.begin(), times.end())};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::applyScheme(ColourScheme::dark);
    QTemporaryDir folder;
    UserDefaults defaults(folder.path() + "/settings.json");

    std::vector<Track> tracks = Bench::madeUpTracks(2'000 * 10, {.someUntagged = true, .allColumns = true, .longNames = true});
    const AlbumGrouping grouping =
        AlbumGrouper::grouping(tracks, allTrackIndices(tracks.size()), std::nullopt, SortDirection::ascending);
    TrackIndices reversed = grouping.order;
    std::reverse(reversed.begin(), reversed.end());

    Table view(defaults);
    view.resize(1280, 720);
    view.show();

    TrackTableValue base;
    base.playlist = &tracks;
    base.order = grouping.order;
    base.groups = grouping.groups;
    // One track in ten heard, and a few selected: what a pass compares on every change.
    for (size_t i = 0; i < tracks.size(); i += 10)
        base.heard.insert(tracks[i].url);
    for (size_t row = 100; row < 120; ++row)
        base.selectedIDs.insert(tracks[grouping.order[row]].url);
    view.updateTable(base);
    QCoreApplication::processEvents();
    const int visibleTrack = 3; // a track row on screen

    // "bench_track_table nothing|one|playing [times]" repeats one kind of pass, for a profiler.
    if (argc > 1) {
        const QString only = QString::fromLocal8Bit(argv[1]);
        const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
        for (int i = 0; i < repeats; ++i) {
            TrackTableValue v = base;
            if (only == "one")
                tracks[size_t(grouping.order[visibleTrack])].bpm = i % 2 ? 128.0 : 126.0;
            else if (only == "playing")
                v.playingID = tracks[size_t(grouping.order[size_t(i % 2 ? 2 : 5)])].url;
            view.updateTable(v);
        }
        return 0;
    }

    const int runs = 41;
    const Pass nothing = timePasses(view, runs, [&](int) { return base; });
    const Pass oneTrack = timePasses(view, runs, [&](int i) {
        tracks[size_t(grouping.order[visibleTrack])].bpm = i % 2 ? 128.0 : 126.0;
        return base;
    });
    const TrackIndices named{grouping.order[visibleTrack]};
    const Pass oneNamed = timePasses(view, runs, [&](int i) {
        tracks[size_t(grouping.order[visibleTrack])].bpm = i % 2 ? 128.0 : 126.0;
        TrackTableValue v = base;
        v.changedPositions = std::span<const TrackIndex>(named);
        return v;
    });
    const Pass playing = timePasses(view, runs, [&](int i) {
        TrackTableValue v = base;
        v.playingID = tracks[size_t(grouping.order[size_t(i % 2 ? 2 : 5)])].url;
        return v;
    });
    base.playingID.reset();
    view.updateTable(base);
    // A sort: the order runs the other way, without album groups, every other pass.
    const Pass full = timePasses(view, 21, [&](int i) {
        TrackTableValue v = base;
        if (i % 2) {
            v.order = reversed;
            v.groups = {};
        }
        return v;
    });
    const auto copyTime = Bench::timed(runs, [&] {
        const std::vector<Track> copy = tracksAt(tracks, grouping.order);
        (void)copy;
    });

    view.updateTable(base);
    view.layOutNewRows();
    const Frames frames = scrollFrames(view, 300);

    // Reference: a plain tree view over a standard item model with the same texts.
    QStandardItemModel plain(int(grouping.order.size()), 13);
    const TrackColumn shown[] = {TrackColumn::index, TrackColumn::artist, TrackColumn::title, TrackColumn::time,
                                 TrackColumn::bpm, TrackColumn::key, TrackColumn::format, TrackColumn::bitrate,
                                 TrackColumn::sampleRate, TrackColumn::size, TrackColumn::genre};
    for (size_t row = 0; row < grouping.order.size(); ++row)
        for (int c = 0; c < int(std::size(shown)); ++c)
            plain.setItem(int(row), c, new QStandardItem(TrackCells::text(shown[c], tracks[grouping.order[row]])));
    QTreeView reference;
    reference.setModel(&plain);
    reference.setUniformRowHeights(true);
    reference.setRootIsDecorated(false);
    reference.resize(1280, 720);
    reference.show();
    QCoreApplication::processEvents();
    const Frames referenceFrames = scrollFrames(reference, 300);

    // Fitting columns over the whole list, as the header's double click does.
    struct Fit {
        TrackColumn column;
        double median;
        int width;
    };
    std::vector<Fit> fits;
    for (const TrackColumn column : {TrackColumn::title, TrackColumn::artist, TrackColumn::bpm, TrackColumn::key,
                                     TrackColumn::format, TrackColumn::genre}) {
        const int logical = TrackTableView::section(column);
        const auto timing = Bench::timed(11, [&] { view.fitColumn(logical); });
        fits.push_back({column, 1000 * timing.median, view.header()->sectionSize(logical)});
    }
    const ListFont titleFont = view.tableModel().state().fonts().text();
    const auto measureTitles = Bench::timed(11, [&] {
        double widest = 0;
        const TrackRows rows = view.tableModel().state().visibleTracks();
        for (size_t row = 0; row < rows.size(); ++row)
            widest = std::max(widest, titleFont.metrics().horizontalAdvance(rows[row].displayTitle()));
        (void)widest;
    });

    std::printf("%zu tracks in %zu albums, %d rows; a 1280 × 720 table\n\n", tracks.size(), grouping.groups.size(),
                view.model()->rowCount());
    std::printf("one update pass (median of %d)\n", runs);
    reportPass("  nothing changed", nothing, 2);
    reportPass("  one track changed", oneTrack, 2);
    reportPass("  one track changed, named", oneNamed, 2);
    reportPass("  playing track changed", playing, 2);
    reportPass("  full reload (a new order)", full, 16);
    std::printf("  reference: copy of the visible tracks %7.0f µs\n\n", 1e6 * copyTime.median);
    std::printf("scrolling, one frame (300 frames)\n");
    std::printf("  track list               median %6.2f ms  slowest %6.2f ms%s\n", frames.median, frames.slowest,
                frames.slowest > 16 ? "  over the goal" : "");
    std::printf("  reference: plain tree    median %6.2f ms  slowest %6.2f ms\n", referenceFrames.median,
                referenceFrames.slowest);
    std::printf("\nfitting a column to its content (median of 11)\n");
    for (const Fit &fit : fits)
        std::printf("  %-10s %8.2f ms  → %4d points%s\n", TrackColumns::rawValue(fit.column).toUtf8().constData(),
                    fit.median, fit.width, fit.median > 50 ? "  over the goal" : "");
    std::printf("  reference: every title measured once %8.2f ms\n", 1000 * measureTitles.median);
    std::printf("\ngoals: the first four passes under 2 ms, a full reload under 16 ms, every frame under 16 ms, "
                "a fit under 50 ms\n");
    return 0;
}
