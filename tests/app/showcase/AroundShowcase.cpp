// A stand-in main window with the views around the track list, for trying them by hand or under
// Xvfb until the program's own main window hosts them:
//
//     moravel-around-showcase [--dark] [--tracks N] [--play N] [--playing] [--compact] [--open FOLDER]
//
// It starts a session on settings in a temporary folder with N made-up tracks (no files behind
// them), or opens FOLDER as the program does (its tracks then play for real) and lays out the window as the program does: the
// toolbar with the filter, the now-playing header, the waveform well, the track list and the
// status bar; compact mode swaps in the compact player and its toolbar. --play N loads the N-th
// track (with a cover, at 1:05 of its length) and --playing marks it playing. Ctrl+Q quits.
#include "app/CompactPlayer.h"
#include "app/Hairline.h"
#include "app/NowPlayingHeader.h"
#include "app/StatusBar.h"
#include "app/Theme.h"
#include "app/TrackListBinding.h"
#include "app/TrackTableView.h"
#include "app/WaveformWell.h"
#include "app/WindowModeHost.h"
#include "app/WindowModeRules.h"
#include "app/WindowToolbar.h"
#include "core/access/FolderAccess.h"
#include "core/base/Clock.h"
#include "core/base/FileStore.h"
#include "core/tracks/TrackTags.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/NowPlayingSink.h"
#include "session/PlayerSession.h"
#include "session/SessionPrompts.h"
#include "tests/session/SessionRig.h"

#include <QApplication>
#include <QKeySequence>
#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolBar>
#include <QVBoxLayout>

using namespace moravel;

namespace {

// Nothing is asked: the stand-in opens no panels.
class NoPrompts final : public SessionPrompts {
public:
    // The empty answers stand for a question that was dismissed: nullopt where one choice is
    // expected, an empty list where several are.
    std::optional<QUrl> chooseFolder(const FolderPanel &) override { return std::nullopt; }
    std::vector<QUrl> chooseItems(const OpenPanel &) override { return {}; }
    std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &) override { return std::nullopt; }
};

// Tracks come in blocks of ten that share an album and an artist, while the title changes with
// each track. Track 12, for instance, falls in block 1 and gets "Night Shift", "Oskar Veldt",
// "Paper Moons [Remix]" and a path ending in "Night Shift/03 12.mp3". Albums come round again
// after 40 tracks, so the running number at the end of the path is what keeps the URLs distinct;
// the session picks the playing and ready tracks by URL. A count of zero or less gives an empty
// list.
std::vector<Track> madeUpTracks(int count)
{
    const QStringList artists{"Mara Lind", "Oskar Veldt", "The Quiet Room", "Ines Ferro", "Northbound", "Kasia Wren"};
    const QStringList albums{"Low Tide", "Night Shift", "Glass Houses", "Second Nature"};
    const QStringList titles{"Intro (Extended Mix)", "Saltwater", "Paper Moons [Remix]", "Carry On", "Afterglow",
                             "(Live)", "Northern Lights", "Slow Burn (Radio Edit)", "Harbour", "Echoes"};
    std::vector<Track> tracks;
    for (int i = 0; i < count; ++i) {
        const QString album = albums[(i / 10) % albums.size()];
        const QString artist = artists[(i / 10) % artists.size()];
        Track t = test::taggedTrack(QStringLiteral("/home/user/Music/New/%1/%2 %3.mp3").arg(album).arg(i % 10 + 1, 2, 10, QChar('0')).arg(i),
                                    i, artist, titles[i % titles.size()], album, 6'000'000 + 37'000 * (i % 50));
        // Lengths run from 180 to 419 seconds: track 7 gets 180 + 259 % 240 = 199. Even the
        // shortest is longer than the 65.4 seconds at which --play places the position.
        t.duration = 180 + (i * 37) % 240;
        t.year = QString::number(2018 + i % 6);
        tracks.push_back(std::move(t));
    }
    return tracks;
}

// The image starts with undefined pixels, so the gradient has to fill the whole rectangle before
// the ring is drawn on it. The ring's 18-point pen reaches 129 from the centre, well inside the
// 200 available.
QImage madeUpCover()
{
    QImage image(400, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 400, 400);
    gradient.setColorAt(0, QColor(0xF2, 0x8C, 0x38));
    gradient.setColorAt(1, QColor(0x5B, 0x2A, 0x86));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 160), 18));
    painter.drawEllipse(QPoint(200, 200), 120, 120);
    return image;
}

} // namespace

// Locals are destroyed in reverse order, and the layout of this function depends on it. What the
// session is built from stands above it and outlives it; the window and its views, which are given
// references to the session, stand below it and go first. Keep that order when adding objects.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Moravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Moravel Player"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QStringList args = QApplication::arguments();
    // Reads the number after an option. A missing option gives index -1, and index 0 is the
    // program's own name, so both give the fallback, as does an option with nothing after it. Text
    // that is not a number becomes 0 through toInt(), not the fallback: "--tracks x" makes an
    // empty list.
    auto value = [&](const QString &name, int fallback) {
        const qsizetype at = args.indexOf(name);
        return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    Theme::applyScheme(args.contains(QStringLiteral("--dark")) ? ColourScheme::dark : ColourScheme::light);

    // A session of its own, in real time, its files in a temporary folder; sound goes to SDL
    // (SDL_AUDIODRIVER=dummy keeps it silent).
    QTemporaryDir home;
    NoPrompts prompts;
    UserDefaults defaults(home.filePath("settings.json"));
    // The first argument is the switch for enforcing folder grants; it is off here whatever the
    // environment says.
    FolderAccess folderAccess(false, std::make_shared<FileStore>(QUrl::fromLocalFile(home.filePath("grants"))),
                              std::make_shared<SecurityScopedBookmarks>());
    FileActions files;
    files.testTrash = QUrl::fromLocalFile(home.filePath("trash"));
    Clock &clock = Clock::steady();
    // Designated initialisers must keep the order in which SessionServices declares its members.
    // The empty pointer from makeNowPlaying means there is no now-playing sink, and detach hands
    // work to Qt's global thread pool, so that work runs off the GUI thread.
    SessionServices services{
        .defaults = defaults,
        .clock = clock,
        .prompts = prompts,
        .folderAccess = folderAccess,
        .volumes = nullptr,
        .files = files,
        .places = {QUrl::fromLocalFile(home.filePath("heard.sqlite")), QUrl::fromLocalFile(home.filePath("waveforms.sqlite")),
                   QUrl::fromLocalFile(home.filePath("playlist.json")), {}},
        .makePlayer = [&clock] { return std::make_unique<AudioPlayer>(std::make_unique<AudioEngine>(), clock); },
        .makeNowPlaying = [](PlayerSession &) { return std::unique_ptr<NowPlayingSink>(); },
        .detach = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); },
    };
    PlayerSession session(std::move(services));
    session.setIsKeyGuideShown(false);
    // --open wins over --tracks, whose number is then not read. An --open without a folder after
    // it falls back to the made-up tracks.
    const qsizetype openAt = args.indexOf(QStringLiteral("--open"));
    if (openAt > 0 && openAt + 1 < args.size()) {
        session.open({QUrl::fromLocalFile(args[openAt + 1])}, OpenMode::replace);
    } else {
        // The list is put in directly instead of through open(), so the index and then the shown
        // order are brought up to date by hand.
        session.setTracks(madeUpTracks(value(QStringLiteral("--tracks"), 60)));
        session.rebuildIndex();
        session.refreshOrder();
    }
    // N counts from zero: with 60 tracks, 0 to 59 load one, while 60, a negative number or no
    // option loads nothing. The size is read right here, so after --open only tracks already in
    // the list can be chosen.
    if (const int play = value(QStringLiteral("--play"), -1); play >= 0 && size_t(play) < session.tracks().size()) {
        const Track &t = session.tracks()[size_t(play)];
        session.setPlayingID(t.url);
        session.setDuration(t.duration.value_or(0));
        session.setCurrentTime(65.4);
        session.setArtwork(madeUpCover());
        // This sets the session's state only; no play command is given here.
        session.setIsPlaying(args.contains(QStringLiteral("--playing")));
        // Every third track (0, 3, 6 and so on) is marked ready, 20 out of 60, so that both states
        // can be seen. With --play 4 the loaded track itself is not among them.
        QSet<QUrl> ready;
        for (size_t i = 0; i < session.tracks().size(); i += 3)
            ready.insert(session.tracks()[i].url);
        session.setReadyURLs(ready);
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Moravel Player"));
    window.setMinimumSize(WindowModeRules::fullMinimumSize);

    auto *toolbar = new QToolBar;
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->layout()->setContentsMargins(0, 0, 0, 0);
    toolbar->layout()->setSpacing(0);
    // Both toolbars are pages of one stack inside a single QToolBar. Changing mode turns the page,
    // and the fixed height keeps the bar equally tall in both.
    auto *bars = new QStackedWidget;
    bars->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bars->setFixedHeight(WindowToolbar::barHeight);
    // The scheme is read at the moment of the toggle, so it flips whichever one is current,
    // including the one --dark chose. The settings action is left empty.
    auto *fullBar = new WindowToolbar(session, {.toggleAppearance =
                                                     [] {
                                                         Theme::applyScheme(Theme::scheme() == ColourScheme::dark ? ColourScheme::light
                                                                                                                   : ColourScheme::dark);
                                                     },
                                                 .openSettings = {}});
    auto *compactBar = new CompactToolbar(session);
    bars->addWidget(fullBar);
    bars->addWidget(compactBar);
    toolbar->addWidget(bars);
    window.addToolBar(toolbar);

    auto *pages = new QStackedWidget;
    auto *full = new QWidget;
    auto *bands = new QVBoxLayout(full);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(new NowPlayingHeader(session, defaults));
    bands->addWidget(new Hairline);
    auto *well = new WaveformWell(session, defaults);
    well->setFixedHeight(112);
    bands->addWidget(well);
    bands->addWidget(new Hairline);
    auto *table = new TrackTableView(defaults);
    // Being a local below the window, the binding is destroyed before the window deletes the table
    // it refers to.
    TrackListBinding binding(session, defaults, *table);
    // The table alone has a stretch factor, so it takes the height the other bands leave over.
    bands->addWidget(table, 1);
    bands->addWidget(new StatusBar(session, nullptr));
    // A widget can have only one parent, so the compact player gets a well of its own on the same
    // session instead of borrowing the one in the full layout.
    auto *compact = new CompactPlayer(session, defaults, new WaveformWell(session, defaults));
    pages->addWidget(full);
    pages->addWidget(compact);
    window.setCentralWidget(pages);

    auto *host = new WindowModeHost(&window, pages);
    // Page and toolbar are switched first, so the host applies the mode with the right page
    // already current. The mode is read from the session on each call, which lets the signal and
    // the direct call below share this code.
    auto showMode = [&] {
        const bool on = session.isCompact();
        pages->setCurrentWidget(on ? static_cast<QWidget *>(compact) : full);
        bars->setCurrentWidget(on ? static_cast<QWidget *>(compactBar) : fullBar);
        host->apply(on);
    };
    QObject::connect(&session, &PlayerSession::isCompactChanged, &window, showMode);
    // Setting the mode may change nothing, since it may already have that value, so the first
    // layout does not rely on the signal: showMode is called directly afterwards.
    session.setIsCompact(args.contains(QStringLiteral("--compact")));
    showMode();

    QShortcut quit(QKeySequence(QStringLiteral("Ctrl+Q")), &window);
    QObject::connect(&quit, &QShortcut::activated, &app, &QApplication::quit);
    window.setGeometry(60, 40, 1280, 800);
    window.show();
    // The session is shut down after the event loop has ended but while its views and services
    // still exist. The exit code is kept aside until that is done.
    const int status = app.exec();
    session.shutDown();
    return status;
}
