// Shows the track list over a real folder in a window of its own, for looking at it and driving
// it by hand or with xdotool before the main window hosts it:
//
//     moravel-tracklist-preview FOLDER [--settings FILE] [--scheme light|dark] [--ungrouped]
//                               [--sort KEY] [--descending] [--play N] [--analyse N] [--heard N,…]
//                               [--select N,…] [--text-size S] [--density compact|normal|comfortable]
//                               [--mix]
//
// FOLDER is scanned with its subfolders and its tags read (before the window opens: this is a
// preview, not the program). N counts visible tracks from 0. The column layout is kept in the
// settings file given (default: the program's own), so that a restart shows it again. Ctrl+Q
// quits, writing the layout.
#include "app/Theme.h"
#include "app/TrackTableView.h"
#include "core/tags/TagReader.h"
#include "core/tracks/AlbumGrouper.h"
#include "core/tracks/FolderScanner.h"
#include "core/tracks/TrackSorter.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QKeySequence>
#include <QShortcut>

#include <cstdio>

using namespace moravel;

namespace {

QSet<QUrl> urlsAt(const QString &list, const std::vector<Track> &tracks, const TrackIndices &order)
{
    QSet<QUrl> urls;
    for (const QString &n : list.split(',', Qt::SkipEmptyParts)) {
        const size_t i = n.toULong();
        if (i < order.size())
            urls.insert(tracks[order[i]].url);
    }
    return urls;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("folder", "The folder to list.");
    const QCommandLineOption settings("settings", "Settings file.", "file");
    const QCommandLineOption scheme("scheme", "light or dark.", "scheme", "dark");
    const QCommandLineOption ungrouped("ungrouped", "No album groups.");
    const QCommandLineOption sort("sort", "Sort key.", "key", "folderOrder");
    const QCommandLineOption descending("descending", "Sort descending.");
    const QCommandLineOption play("play", "Playing track.", "n");
    const QCommandLineOption analyse("analyse", "Track under analysis.", "n");
    const QCommandLineOption heard("heard", "Heard tracks.", "list");
    const QCommandLineOption select("select", "Selected tracks.", "list");
    const QCommandLineOption textSize("text-size", "List text size.", "size", "12");
    const QCommandLineOption density("density", "Row density.", "density", "normal");
    const QCommandLineOption mix("mix", "Highlight the playing track's mixing partners.");
    parser.addOptions({settings, scheme, ungrouped, sort, descending, play, analyse, heard, select, textSize, density, mix});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "usage: moravel-tracklist-preview FOLDER [options]\n");
        return 2;
    }

    Theme::applyScheme(parser.value(scheme) == "light" ? ColourScheme::light : ColourScheme::dark);

    std::vector<Track> tracks = FolderScanner::scan({QUrl::fromLocalFile(parser.positionalArguments().first())}, true);
    for (Track &t : tracks)
        t.applyTags(TagReader::read(t.url));

    const TrackSort trackSort{TrackSortKeys::fromRawValue(parser.value(sort)).value_or(TrackSortKey::folderOrder),
                              parser.isSet(descending) ? SortDirection::descending : SortDirection::ascending};
    TrackIndices order = allTrackIndices(tracks.size());
    std::vector<AlbumGrouping::Group> groups;
    if (parser.isSet(ungrouped)) {
        TrackSorter::sort(tracks, order, trackSort.key, trackSort.direction);
    } else {
        AlbumGrouping grouping =
            trackSort.key == TrackSortKey::album
                ? AlbumGrouper::groupingByAlbum(tracks, order, trackSort.direction)
                : AlbumGrouper::grouping(tracks, order,
                                         trackSort.key == TrackSortKey::folderOrder ? std::nullopt
                                                                                    : std::optional(trackSort.key),
                                         trackSort.direction);
        order = std::move(grouping.order);
        groups = std::move(grouping.groups);
    }

    UserDefaults defaults(parser.isSet(settings) ? parser.value(settings) : UserDefaults::standardFilePath());
    TrackTableView view(defaults);
    view.setWindowTitle("Track list");
    view.resize(1280, 720);

    TrackTableValue value;
    value.playlist = tracks;
    value.order = order;
    value.groups = groups;
    value.sort = trackSort;
    value.textSize = parser.value(textSize).toDouble();
    value.rowHeight = parser.value(density) == "compact" ? 20 : parser.value(density) == "comfortable" ? 28 : 24;
    if (parser.isSet(play)) {
        const QSet<QUrl> playing = urlsAt(parser.value(play), tracks, order);
        if (!playing.isEmpty())
            value.playingID = *playing.begin();
    }
    if (parser.isSet(analyse)) {
        const QSet<QUrl> analysing = urlsAt(parser.value(analyse), tracks, order);
        if (!analysing.isEmpty())
            value.analyzing = *analysing.begin();
    }
    value.heard = urlsAt(parser.value(heard), tracks, order);
    value.selectedIDs = urlsAt(parser.value(select), tracks, order);
    if (parser.isSet(mix) && value.playingID)
        for (const Track &t : tracks)
            if (t.url == *value.playingID)
                value.keyStyle.mixKey = t.camelotKey();
    view.updateTable(value);

    QShortcut quit(QKeySequence(QStringLiteral("Ctrl+Q")), &view);
    QObject::connect(&quit, &QShortcut::activated, &app, &QApplication::quit);
    view.show();
    return app.exec();
}
