// Shows the track list over a real folder in a window of its own, fed by a real session, for
// looking at it and driving it by hand or with xdotool before the main window hosts it:
//
//     moravel-tracklist-preview FOLDER [--settings FILE] [--scheme light|dark] [--ungrouped]
//                               [--sort KEY] [--descending] [--play N] [--playing] [--analyse N]
//                               [--heard N,…] [--select N,…] [--show COLUMN,…]
//
// FOLDER is scanned with its subfolders and its tags read before the window opens (this is a
// preview, not the program), then handed to the session, which builds the visible order the
// table shows. Files and folders dropped on the window open through the session, added to the
// list (replacing it when it is empty). N counts visible tracks from 0. The list
// settings ("listTextSize", "rowDensity", "showsCovers" …) and the column layout are read from
// and kept in the settings file (default: one in the temporary folder, never the program's),
// so that a restart shows them again; --show shows columns the layout hides (by identifier, as
// "rating"). The session's own files go to a temporary folder. Clicks, sorts and star ratings
// reach the session as in the program: a star click writes the rating into the file; covers
// load from the files; the row menu's commands and rows dragged into a new order reach the
// session; rows dragged out go to the file manager as a list of files. The session's trash is a
// folder in its temporary folder. Ctrl+Q quits.
#include "app/bindings/TrackListBinding.h"
#include "app/look/Theme.h"
#include "app/tracklist/TrackTableView.h"
#include "core/access/FolderAccess.h"
#include "core/base/Clock.h"
#include "core/base/FileStore.h"
#include "core/tags/TagReader.h"
#include "core/tracks/FolderScanner.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/NowPlayingSink.h"
#include "session/PlayerSession.h"
#include "session/SessionPrompts.h"
#include "session/SessionServices.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>
#include <QCommandLineParser>
#include <QDir>
#include <QHeaderView>
#include <QKeySequence>
#include <QShortcut>
#include <QTemporaryDir>

#include <cstdio>

using namespace moravel;

namespace {

// Nothing is asked: the preview opens no panels.
class NoPrompts final : public SessionPrompts {
public:
    std::optional<QUrl> chooseFolder(const FolderPanel &) override { return std::nullopt; }
    std::vector<QUrl> chooseItems(const OpenPanel &) override { return {}; }
    std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &) override { return std::nullopt; }
};

QSet<QUrl> urlsAt(const QString &list, const PlayerSession &session)
{
    QSet<QUrl> urls;
    const TrackRows rows = session.orderRows();
    for (const QString &n : list.split(',', Qt::SkipEmptyParts)) {
        const size_t i = n.toULong();
        if (i < rows.size())
            urls.insert(rows[i].url);
    }
    return urls;
}

// The window around the list: it opens what the list passes on, as the main window does.
class DropWindow final : public QWidget {
public:
    explicit DropWindow(PlayerSession &session) : m_session(session) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dropEvent(QDropEvent *event) override
    {
        std::vector<QUrl> urls;
        for (const QUrl &url : event->mimeData()->urls())
            if (url.isLocalFile())
                urls.push_back(url);
        if (urls.empty())
            return;
        event->acceptProposedAction();
        m_session.open(urls, m_session.tracks().empty() ? OpenMode::replace : OpenMode::add);
    }

private:
    PlayerSession &m_session;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("folder", "The folder to list.");
    const QCommandLineOption settings("settings", "Settings file.", "file",
                                      QDir::tempPath() + "/moravel-tracklist-preview/settings.json");
    const QCommandLineOption scheme("scheme", "light or dark.", "scheme", "dark");
    const QCommandLineOption ungrouped("ungrouped", "No album groups.");
    const QCommandLineOption sort("sort", "Sort key.", "key", "folderOrder");
    const QCommandLineOption descending("descending", "Sort descending.");
    const QCommandLineOption play("play", "Loaded track.", "n");
    const QCommandLineOption playing("playing", "The loaded track plays.");
    const QCommandLineOption analyse("analyse", "Track under analysis.", "n");
    const QCommandLineOption heard("heard", "Heard tracks.", "list");
    const QCommandLineOption select("select", "Selected tracks.", "list");
    const QCommandLineOption show("show", "Columns to show.", "list");
    parser.addOptions({settings, scheme, ungrouped, sort, descending, play, playing, analyse, heard, select, show});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "usage: moravel-tracklist-preview FOLDER [options]\n");
        return 2;
    }
    Theme::applyScheme(parser.value(scheme) == "light" ? ColourScheme::light : ColourScheme::dark);

    QTemporaryDir home;
    NoPrompts prompts;
    UserDefaults defaults(parser.value(settings));
    FolderAccess folderAccess(false, std::make_shared<FileStore>(QUrl::fromLocalFile(home.filePath("grants"))),
                              std::make_shared<SecurityScopedBookmarks>());
    FileActions files;
    files.testTrash = QUrl::fromLocalFile(home.filePath("trash"));
    Clock &clock = Clock::steady();
    SessionServices services{
        .defaults = defaults,
        .clock = clock,
        .prompts = prompts,
        .folderAccess = folderAccess,
        .volumes = nullptr,
        .files = files,
        .places = {QUrl::fromLocalFile(home.filePath("heard.sqlite")), QUrl::fromLocalFile(home.filePath("waveforms.sqlite")),
                   QUrl::fromLocalFile(home.filePath("playlist.json")), {}},
        .makePlayer = [&clock] { return std::make_unique<AudioPlayer>(AudioEngine::manual(), clock); },
        .makeNowPlaying = [](PlayerSession &) { return std::unique_ptr<NowPlayingSink>(); },
        .detach = [](std::function<void()>) {},
    };
    PlayerSession session(std::move(services));

    std::vector<Track> tracks = FolderScanner::scan({QUrl::fromLocalFile(parser.positionalArguments().first())}, true);
    for (Track &t : tracks)
        t.applyTags(TagReader::read(t.url));
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    session.setIsGrouping(!parser.isSet(ungrouped));
    session.setSort({TrackSortKeys::fromRawValue(parser.value(sort)).value_or(TrackSortKey::folderOrder),
                     parser.isSet(descending) ? SortDirection::descending : SortDirection::ascending});
    session.refreshOrder();

    DropWindow window(session);
    window.setWindowTitle("Track list");
    window.resize(1280, 720);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *table = new TrackTableView(defaults);
    layout->addWidget(table);
    TrackTableView &view = *table;
    for (const QString &identifier : parser.value(show).split(',', Qt::SkipEmptyParts))
        if (const auto column = TrackColumns::fromRawValue(identifier))
            view.header()->setSectionHidden(TrackTableView::section(*column), false);
    TrackListBinding binding(session, defaults, view);

    if (const QSet<QUrl> loaded = urlsAt(parser.value(play), session); !loaded.isEmpty())
        session.setPlayingID(*loaded.begin());
    session.setIsPlaying(parser.isSet(playing));
    if (const QSet<QUrl> analysing = urlsAt(parser.value(analyse), session); !analysing.isEmpty())
        session.setAnalyzingURL(*analysing.begin());
    session.setHeardIDs(urlsAt(parser.value(heard), session));
    session.setSelectedIDs(urlsAt(parser.value(select), session));
    binding.updateNow();

    QShortcut quit(QKeySequence(QStringLiteral("Ctrl+Q")), &window);
    QObject::connect(&quit, &QShortcut::activated, &app, &QApplication::quit);
    window.show();
    const int status = app.exec();
    session.shutDown();
    return status;
}
