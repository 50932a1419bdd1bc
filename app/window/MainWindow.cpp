/*
 * Assembles the player's main window and keeps it in step with the session. A full and a compact
 * page share one window, menu bar and toolbar, and the session's flag picks the page. Menu items,
 * keys and drops mostly become calls on the session; its change signals come back to the show
 * functions, which read the state afresh and adjust the widgets. The constructor therefore builds
 * the views, connects them, and then shows the starting state. Request signals open the track
 * sheets, one at a time, and the window's frame is restored at the start and stored on closing or
 * quitting.
 */
#include "app/window/MainWindow.h"

#include "app/about/CheckForUpdatesCommand.h"
#include "app/about/KeyGuideView.h"
#include "app/bindings/AnalyzeSheetWiring.h"
#include "app/bindings/ConvertSheetWiring.h"
#include "app/bindings/DestinationsBinding.h"
#include "app/bindings/EmptyStateBinding.h"
#include "app/bindings/KeyGuideBinding.h"
#include "app/bindings/LightboxBinding.h"
#include "app/bindings/NowPlayingBinding.h"
#include "app/bindings/RenameSheetWiring.h"
#include "app/bindings/StatusBarBinding.h"
#include "app/bindings/ToolbarBinding.h"
#include "app/bindings/TrackListBinding.h"
#include "app/bindings/WaveformWellBinding.h"
#include "app/compact/CompactPlayer.h"
#include "app/compact/WindowModeHost.h"
#include "app/destinations/DestinationsPanel.h"
#include "app/look/Hairline.h"
#include "app/look/Theme.h"
#include "app/look/ToastStack.h"
#include "app/nowplaying/Lightbox.h"
#include "app/nowplaying/NowPlayingHeader.h"
#include "app/opening/DropRules.h"
#include "app/opening/DropZones.h"
#include "app/opening/EmptyState.h"
#include "app/opening/NoMatches.h"
#include "app/sheets/AnalyzeSheet.h"
#include "app/sheets/ConvertSheet.h"
#include "app/sheets/RenameSheet.h"
#include "app/statusbar/StatusBar.h"
#include "app/toolbar/WindowToolbar.h"
#include "app/tracklist/TrackTableView.h"
#include "app/waveform/WaveformResizeBar.h"
#include "app/waveform/WaveformWell.h"
#include "app/window/AppWindows.h"
#include "app/window/KeyCommandHost.h"
#include "app/window/MainMenuBar.h"
#include "app/window/WindowFrames.h"
#include "core/convert/ConvertSettings.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SessionHistory.h"
#include "session/SettingsDefaults.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace moravel {

namespace MWR = MainWindowRules;

namespace {

// The window toolbar's bar: the raised surface across the window, without the style's frame.
class ToolbarBar : public QToolBar {
public:
    using QToolBar::QToolBar;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::surfaceRaised()); }
};

} // namespace

// The full window: the bands on `Theme::bg`, and the drop target for files over all of it.
class MainWindow::FullWindow : public QWidget {
public:
    explicit FullWindow(MainWindow &window)
        : m_window(window)
    {
        setAcceptDrops(true);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::bg()); }

    // Takes a drag with any kind of URL, since whether there are files to open is only settled at
    // the drop. A drag without URLs is left unaccepted and shows no zones.
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (!event->mimeData()->hasUrls())
            return;
        event->acceptProposedAction();
        m_window.setDropTargeted(true);
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_window.setDropTargeted(false); }
    void dropEvent(QDropEvent *event) override
    {
        // The window's own mark is cleared before the files are opened, so the zones do not stay
        // up over the new list when the session reports its tracks.
        m_window.setDropTargeted(false);
        // The modifier is read from the keyboard at the moment of the drop.
        const bool option = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
        if (m_window.drop(event->mimeData()->urls(), option))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // The lightbox is a child of the main window and in no layout, so its geometry has to be set
    // again by hand whenever this page changes size.
    void resizeEvent(QResizeEvent *) override
    {
        m_window.placeLightbox();
    }

private:
    MainWindow &m_window;
};

// The list area's content with its overlays: the drop zones and, over them, the toast cards.
class MainWindow::ListArea : public QWidget {
public:
    using QWidget::QWidget;

    // Both stay null until buildFullWindow sets them, and a resize may come before that. They
    // share one rectangle and overlap, which a plain box layout could not do.
    QWidget *content = nullptr;
    QWidget *dropZones = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (content)
            content->setGeometry(rect());
        if (dropZones)
            dropZones->setGeometry(rect());
    }
};

// The order of the steps matters. The frame is restored after the default size, which stands when
// nothing is stored, and after the minimum size, which the restoring reads. The views must exist
// before bindViews, and the show calls come last because the signals report only later changes.
// Without an updater, the update item stays with the menu bar and running it does nothing.
MainWindow::MainWindow(PlayerSession &session, UserDefaults &defaults, AppWindows &windows, Updater *updater,
                       std::function<bool()> reducesMotion, std::function<void()> toggleAppearance, QWidget *parent)
    : QMainWindow(parent)
    , m_session(session)
    , m_defaults(defaults)
    , m_windows(windows)
    , m_updater(updater)
    , m_reducesMotion(std::move(reducesMotion))
    , m_toggleAppearance(std::move(toggleAppearance))
{
    setWindowTitle(QStringLiteral("Moravel Player"));
    setMinimumSize(MWR::minimumWidth, MWR::minimumHeight);
    resize(MWR::defaultWidth, MWR::defaultHeight);
    restoreFrame();
    m_windows.setMainWindow(this);
    // The toolbar stays: no menu to hide it.
    setContextMenuPolicy(Qt::NoContextMenu);

    m_menus = new MainMenuBar(menuBar(), [this](MenuCommands::Item item) { run(item); }, this);
    if (m_updater)
        CheckForUpdatesCommand::follow(*m_menus->handOver(MenuCommands::Item::checkForUpdates), *m_updater);
    m_toolbar = buildToolbar();
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    // The full page is added first and so becomes the current one. A session that starts compact
    // is switched over by showMode at the end of the constructor.
    m_modes = new QStackedWidget;
    m_modes->addWidget(buildFullWindow());
    m_compactWell = new WaveformWell;
    m_compact = new CompactPlayer(m_defaults, m_compactWell);
    m_modes->addWidget(m_compact);
    setCentralWidget(m_modes);
    // Each page has its own stack of cards over the same session toasts, so a toast can be seen
    // and undone in either mode.
    m_compactToasts = std::make_unique<ToastStack>(
        m_session.toasts(), m_compact, [this](const QUuid &toast) { m_session.undoToast(toast); },
        [this] { return m_reducesMotion && m_reducesMotion(); });
    // Everything above the content (menu bar, toolbar) stays the same in both modes.
    m_windowMode = new WindowModeHost(this, m_modes);

    m_keys = std::make_unique<KeyCommandHost>(this);
    m_keys->setHandler([this](const KeyStroke &stroke) { return handleKey(stroke); });
    // The focus is looked up at each stroke, not remembered, so the menu keys a text field handles
    // itself are left to it as soon as it has the focus.
    m_keys->setMenuHandler([this](const KeyStroke &stroke) {
        return m_menus->runKey(stroke, KeyCommandHost::editsText(QApplication::focusWidget()));
    });
    m_keys->setFunctionKeyHandler([this](int number) { return m_menus->runFunctionKey(number); });

    bindViews();
    watchSession();
    watchRequests();
    showMode();
    showListContent();
    showDestinations();
    showWaveformHeight();
    showLightbox();
    refreshMenus();
}

MainWindow::~MainWindow()
{
    // QWidget's destructor closes the window, which moves the focus and would call back into
    // the part of this object already gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The cards belong to the list area and the compact player, which go with the window.
    m_toastStack.reset();
    m_compactToasts.reset();
}

// One toolbar holds a stack with the contents of both modes, and showMode turns the stack. The
// toolbar itself is never swapped, and its fixed height keeps the content below from jumping.
QToolBar *MainWindow::buildToolbar()
{
    auto *toolbar = new ToolbarBar(QStringLiteral("Toolbar"));
    toolbar->setObjectName(QStringLiteral("WindowToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // The toolbar's own show and hide action is turned off as well, so it cannot be hidden that
    // way.
    toolbar->toggleViewAction()->setEnabled(false);
    toolbar->setContentsMargins(0, 0, 0, 0);
    m_toolbars = new QStackedWidget;
    m_toolbars->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_toolbars->setFixedHeight(WindowToolbar::barHeight);
    m_toolbarContent = new WindowToolbar({.toggleAppearance =
                                                         [this] {
                                                             if (m_toggleAppearance)
                                                                 m_toggleAppearance();
                                                         },
                                                     .openSettings = [this] { m_windows.showSettings(); }});
    m_compactToolbar = new CompactToolbar;
    m_toolbars->addWidget(m_toolbarContent);
    m_toolbars->addWidget(m_compactToolbar);
    toolbar->addWidget(m_toolbars);
    return toolbar;
}

// Stacks the bands from top to bottom and returns the page without a parent; the mode stack takes
// ownership when the constructor adds it. It also makes the drop zones, the toast cards and the
// lightbox, which lie over the bands and are not part of the layout.
QWidget *MainWindow::buildFullWindow()
{
    m_full = new FullWindow(*this);
    auto *bands = new QVBoxLayout(m_full);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);

    m_header = new NowPlayingHeader(m_defaults);
    bands->addWidget(m_header);
    bands->addWidget(new Hairline);

    m_well = new WaveformWell;
    m_well->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bands->addWidget(m_well);
    // Dragging the bar changes the stored height, and so the well (showWaveformHeight).
    auto *resizeBar = new WaveformResizeBar(WaveformResizeBar::settingBinding(m_defaults));
    resizeBar->setFixedHeight(WaveformResizeBar::barHeight);
    bands->addWidget(resizeBar);

    // The list area takes the height the other bands leave.
    auto *listRow = new QWidget;
    auto *row = new QHBoxLayout(listRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_listArea = new ListArea;
    m_listArea->setMinimumHeight(0);
    // Made before the drop zones, as a later child lies over an earlier one. Both are sized by
    // ListArea.
    m_listStack = new QStackedWidget(m_listArea);
    m_emptyState = new EmptyState(m_defaults, EmptyStateBinding::judge(m_session), EmptyStateBinding::actions(m_session));
    m_emptyState->setObjectName(QStringLiteral("EmptyState"));
    auto *table = new TrackTableView(m_defaults);
    table->setObjectName(QStringLiteral("TrackTableView"));
    // The table and the destinations panel get the motion setting as a value, once, while the
    // toasts and the lightbox are given a function to ask.
    table->setReducesMotion(m_reducesMotion && m_reducesMotion());
    m_table = table;
    m_noMatches = new NoMatches([this] { m_session.setFilterText(QString()); });
    m_noMatches->setObjectName(QStringLiteral("NoMatches"));
    // The filter may already hold text when the window is made, and filterTextChanged reports only
    // later changes.
    m_noMatches->setQuery(m_session.filterText());
    m_listStack->addWidget(m_emptyState);
    m_listStack->addWidget(m_table);
    m_listStack->addWidget(m_noMatches);
    m_listArea->content = m_listStack;
    m_dropZones = new DropZones(
        [this](const QList<QUrl> &urls, OpenMode mode) {
            // A drop of web addresses alone opens nothing.
            if (!urls.isEmpty())
                m_session.open(std::vector<QUrl>(urls.cbegin(), urls.cend()), mode);
        },
        m_listArea);
    m_dropZones->setObjectName(QStringLiteral("DropZones"));
    // Hidden explicitly; otherwise the zones would appear together with the window.
    m_dropZones->hide();
    // The zones stay while one of them holds the pointer, though the window's own target has
    // seen the drag leave for it.
    connect(m_dropZones, &DropZones::targetedChanged, this, &MainWindow::showDropZones);
    m_listArea->dropZones = m_dropZones;
    row->addWidget(m_listArea, 1);
    m_destinationsLine = new VerticalHairline;
    row->addWidget(m_destinationsLine);
    m_destinations = new DestinationsPanel;
    m_destinations->setReducesMotion(m_reducesMotion && m_reducesMotion());
    m_destinations->setBaseWidth(MWR::destinationsWidth);
    row->addWidget(m_destinations);
    bands->addWidget(listRow, 1);

    m_statusBar = new StatusBar(m_updater);
    bands->addWidget(m_statusBar);

    m_toastStack = std::make_unique<ToastStack>(
        m_session.toasts(), m_listArea, [this](const QUuid &toast) { m_session.undoToast(toast); },
        [this] { return m_reducesMotion && m_reducesMotion(); });

    // Over the toolbar too, as under a title bar: a child of the window itself.
    m_lightbox = new Lightbox(m_session.toasts(), [this] { return m_reducesMotion && m_reducesMotion(); }, {}, this);
    m_lightbox->hide();
    return m_full;
}

// Needs the toolbar, the full page and the compact player to be built already, since it
// dereferences views of all three. The casts rely on the exact types the build functions put into
// these members: whoever changes the widget made there must change the cast here too.
void MainWindow::bindViews()
{
    // Every view meets the session here, through its binding: it is handed what it shows and
    // asks through callbacks.
    ToolbarBinding::bind(m_session, *m_toolbarContent);
    NowPlayingBinding::bind(m_session, *static_cast<CompactToolbar *>(m_compactToolbar));
    NowPlayingBinding::bind(m_session, *m_header);
    WaveformWellBinding::bind(m_session, m_defaults, *static_cast<WaveformWell *>(m_well));
    EmptyStateBinding::bind(m_session, *m_emptyState);
    auto *table = static_cast<TrackTableView *>(m_table);
    new TrackListBinding(m_session, m_defaults, *table, table);
    DestinationsBinding::bind(m_session, *m_destinations);
    new StatusBarBinding(m_session, *m_statusBar);
    LightboxBinding::bind(m_session, *m_lightbox);
    NowPlayingBinding::bind(m_session, *m_compact);
    WaveformWellBinding::bind(m_session, m_defaults, *m_compactWell);
    // The key guide opens over the window while the session asks for it.
    KeyGuideBinding::attach(this, m_session, m_defaults);
}

void MainWindow::watchSession()
{
    PlayerSession *s = &m_session;
    connect(s, &PlayerSession::isCompactChanged, this, &MainWindow::showMode);
    // The list's content depends on both the tracks and the shown order. A filter can empty the
    // order without touching the tracks, so one signal would not do.
    connect(s, &PlayerSession::tracksChanged, this, &MainWindow::showListContent);
    connect(s, &PlayerSession::orderChanged, this, &MainWindow::showListContent);
    connect(s, &PlayerSession::showsDestinationsChanged, this, &MainWindow::showDestinations);
    connect(s, &PlayerSession::isLightboxShownChanged, this, &MainWindow::showLightbox);
    connect(s, &PlayerSession::filterTextChanged, this, [this] { m_noMatches->setQuery(m_session.filterText()); });
    // The zones are told whether the playlist is empty, and that can change while a drag is under
    // way.
    connect(s, &PlayerSession::tracksChanged, this, &MainWindow::showDropZones);
    // The menus' enabled and checked states.
    for (auto signal : {&PlayerSession::tracksChanged, &PlayerSession::sortChanged, &PlayerSession::isGroupingChanged,
                        &PlayerSession::orderChanged, &PlayerSession::showsDestinationsChanged,
                        &PlayerSession::historyChanged, &PlayerSession::isCompactChanged})
        connect(s, signal, this, &MainWindow::refreshMenus);
    // The clipboard items follow the focused text field.
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::refreshMenus);
    // Quitting (the menu, a signal) closes no window: the frame is kept on the way out too.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveFrame);
    // The height is stored first and applied from here, so any writer of the setting moves the
    // well, not just the resize bar.
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == SettingKey::waveformHeight)
            showWaveformHeight();
    });
}

void MainWindow::watchRequests()
{
    PlayerSession *s = &m_session;
    // Each acts on a change of its counter, never on the value found when the window is made.
    // The properties window opens in both modes; the sheets only from the full window.
    connect(s, &PlayerSession::propertiesRequestChanged, this, [this] { m_windows.showProperties(); });
    // The three sheet requests follow the same steps: drop the other two jobs, close the open
    // sheet, store the new job, then open its sheet with the ids of that job. Storing the new job
    // before closing the old sheet would be harmless only as long as closeTrackSheet forgets the
    // sheet first. The ids are copied at the request, so a later change of selection does not
    // alter the job.
    connect(s, &PlayerSession::analyzeRequestChanged, this, [this] {
        if (showsCompactPlayer())
            return;
        m_renaming.reset();
        m_converting.reset();
        closeTrackSheet();
        m_analyzing = AnalyzeJob{{.ids = selectedURLs()}};
        adoptTrackSheet(openAnalyzeSheet(this, m_session, m_defaults, m_analyzing->ids));
    });
    connect(s, &PlayerSession::renameRequestChanged, this, [this] {
        if (showsCompactPlayer())
            return;
        m_analyzing.reset();
        m_converting.reset();
        closeTrackSheet();
        m_renaming = RenameJob{{.ids = selectedURLs()}};
        adoptTrackSheet(openRenameSheet(this, m_session, m_defaults, m_renaming->ids));
    });
    connect(s, &PlayerSession::convertOptionsRequestChanged, this, [this] {
        if (showsCompactPlayer())
            return;
        m_analyzing.reset();
        m_renaming.reset();
        closeTrackSheet();
        m_converting = ConvertJob{{.ids = selectedURLs()}};
        adoptTrackSheet(openConvertSheet(this, m_session, m_defaults, m_converting->ids));
    });
    connect(s, &PlayerSession::convertLastRequestChanged, this, [this] {
        if (showsCompactPlayer())
            return;
        // Converts straight away with the stored settings and without a sheet. With nothing
        // selected, no conversion is started.
        const std::vector<QUrl> urls = selectedURLs();
        if (urls.empty())
            return;
        m_session.convert(urls, ConvertSettings::load(m_defaults));
    });
}

// Copies the URLs in the order the session gives the selected tracks; empty when none is selected.
std::vector<QUrl> MainWindow::selectedURLs() const
{
    std::vector<QUrl> urls;
    for (const Track &track : m_session.selectedTracks())
        urls.push_back(track.url);
    return urls;
}

// Ties the stored job to the life of its sheet: when the current sheet finishes, whatever the
// result, all three jobs are dropped. The captured pointer is only compared, never followed, so a
// late signal from an older sheet does no harm to the job of a newer one.
void MainWindow::adoptTrackSheet(QDialog *sheet)
{
    m_trackSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_trackSheet != sheet)
            return; // replaced by a newer request
        m_renaming.reset();
        m_converting.reset();
        m_analyzing.reset();
    });
}

void MainWindow::closeTrackSheet()
{
    if (QDialog *sheet = m_trackSheet) {
        // Forgotten before it is closed, because closing can emit finished at once. The handler in
        // adoptTrackSheet then sees another sheet as current and leaves the jobs alone.
        m_trackSheet = nullptr;
        sheet->close();
    }
}

// The jobs are dropped here by hand, since closeTrackSheet makes the finished handler skip them.
// The key guide is not a track sheet and is rejected separately.
void MainWindow::closeSheets()
{
    closeTrackSheet();
    m_renaming.reset();
    m_converting.reset();
    m_analyzing.reset();
    if (QDialog *guide = keyGuideSheet())
        guide->reject();
}

bool MainWindow::handleKey(const KeyStroke &stroke)
{
    return m_session.handleKey(stroke);
}

// Reached from a click and from a menu key alike, through the menu bar. The menu bar has just put
// a toggle's check mark back to the old state, so the refresh at the end lets it show the new one
// even for an item whose change sends no signal.
void MainWindow::run(MenuCommands::Item item)
{
    using MenuCommands::Item;
    switch (item) {
    case Item::open:
        m_session.showOpenPanel();
        break;
    case Item::analyze:
        m_session.requestAnalyze();
        break;
    case Item::clearPlaylist:
        m_session.clearPlaylist();
        break;
    case Item::closeWindow:
        close();
        break;
    case Item::quit:
        QCoreApplication::quit();
        break;
    case Item::undo:
        m_session.undo();
        break;
    case Item::redo:
        m_session.redo();
        break;
    case Item::cut:
    case Item::copy:
    case Item::paste:
        editFocusedText(item);
        break;
    // One item with two meanings: the whole text when a text field has the focus, else all rows of
    // the list. The focus is asked now, at the moment of running.
    case Item::selectAll:
        if (KeyCommandHost::editsText(QApplication::focusWidget()))
            editFocusedText(item);
        else
            selectVisibleTracks();
        break;
    case Item::settings:
        m_windows.showSettings();
        break;
    case Item::groupByAlbum:
        m_session.toggleGrouping();
        break;
    case Item::showDestinations:
        m_session.setShowsDestinations(!m_session.showsDestinations());
        break;
    case Item::fullScreen:
        // Maximised stays as it was underneath.
        setWindowState(windowState() ^ Qt::WindowFullScreen);
        break;
    case Item::keyboardGuide:
        m_session.setIsKeyGuideShown(true);
        break;
    case Item::checkForUpdates:
        // The item runs the updater's check itself (CheckForUpdatesCommand).
        break;
    case Item::about:
        m_windows.showAbout();
        break;
    }
    refreshMenus();
}

// Returns false when the URLs hold no file to open, which makes the drop event ignored. Whether
// files replace the playlist or join it depends on the Option key and on whether there are tracks
// already.
bool MainWindow::drop(const QList<QUrl> &urls, bool optionHeld)
{
    const QList<QUrl> files = DropRules::droppedFiles(urls);
    if (files.isEmpty())
        return false;
    const DropRules::DropMode mode = DropRules::dropMode(m_session.tracks().empty(), optionHeld);
    m_session.open(std::vector<QUrl>(files.cbegin(), files.cend()),
                   mode == DropRules::DropMode::replace ? OpenMode::replace : OpenMode::add);
    return true;
}

void MainWindow::setDropTargeted(bool targeted)
{
    m_isDropTargeted = targeted;
    showDropZones();
}

void MainWindow::showDropZones()
{
    // Passed on even when the visibility stays as it is, so zones already on screen follow a
    // playlist that fills or empties.
    m_dropZones->setPlaylistEmpty(m_session.tracks().empty());
    const bool shows = m_isDropTargeted || m_dropZones->targeted().has_value();
    // Compares with the explicit hidden flag. isVisible would also be false while the page or the
    // window is not on screen, and the zones would be shown again for nothing.
    if (shows == !m_dropZones->isHidden())
        return;
    m_dropZones->setVisible(shows);
    // The zones have just appeared over the list, so the cards are raised to stay above them.
    if (shows)
        m_toastStack->raiseCards();
}

// Tells which page is on screen, not what the session wants. The two differ between the session's
// change and showMode, which uses that difference to see whether there is work to do.
bool MainWindow::showsCompactPlayer() const
{
    return m_modes->currentWidget() == m_compact;
}

QWidget *MainWindow::listArea() const
{
    return m_listArea;
}

QWidget *MainWindow::listContentView() const
{
    return m_listStack->currentWidget();
}

// Asks relative to the full page, so the answer holds in compact mode and before the window is
// shown.
bool MainWindow::showsDestinations() const
{
    return m_destinations->isVisibleTo(m_full);
}

// Does nothing when the right page is already up. On the way to compact, the sheets and the drop
// mark go first, while the full page is still current. The page and toolbar are switched before
// the window mode is applied, so the window is adapted to the content it will hold.
void MainWindow::showMode()
{
    const bool compact = m_session.isCompact();
    if (compact == showsCompactPlayer())
        return;
    if (compact) {
        // What belongs to the full window goes with it.
        closeSheets();
        setDropTargeted(false);
    }
    m_modes->setCurrentWidget(compact ? static_cast<QWidget *>(m_compact) : m_full);
    m_toolbars->setCurrentWidget(compact ? m_compactToolbar : static_cast<QWidget *>(m_toolbarContent));
    m_windowMode->apply(compact);
    // A lightbox asked for during compact mode was not presented, so the session's flag is looked
    // at again on the way back.
    if (!compact)
        showLightbox();
}

// Two facts decide: whether there are tracks and whether the shown order has any. That tells an
// empty playlist from one whose filter hides everything.
void MainWindow::showListContent()
{
    m_content = MWR::listContent(m_session.tracks().empty(), m_session.order().empty());
    switch (m_content) {
    case MWR::ListContent::emptyState:
        m_listStack->setCurrentWidget(m_emptyState);
        break;
    case MWR::ListContent::table:
        m_listStack->setCurrentWidget(m_table);
        break;
    case MWR::ListContent::noMatches:
        m_listStack->setCurrentWidget(m_noMatches);
        break;
    }
}

void MainWindow::showDestinations()
{
    const bool shows = m_session.showsDestinations();
    // The dividing line goes with the panel; otherwise a stray line would stay at the list's edge.
    m_destinationsLine->setVisible(shows);
    m_destinations->setVisible(shows);
}

void MainWindow::showWaveformHeight()
{
    // A stored height outside what the bar can set (a hand-edited file) is kept within it.
    const double height = std::clamp(WaveformResizeBar::settingBinding(m_defaults).get(), WaveformResizeBar::minimumHeight,
                                     WaveformResizeBar::maximumHeight);
    // Heights are stored with fractions but set in whole pixels, rounded to the nearest: 120.5
    // gives 121.
    m_well->setFixedHeight(int(std::lround(height)));
}

void MainWindow::placeLightbox()
{
    // The full page can be resized before the lightbox is made.
    if (!m_lightbox)
        return;
    // Everything below the menu bar: the toolbar and the full window's bands.
    const QWidget *menus = menuWidget();
    // The bottom of a QRect is its last row, hence the 1: a menu bar 24 high at the top ends at
    // row 23, so the lightbox starts at 24 and is 676 high in a window of 700. Without a visible
    // menu bar inside the window it starts at 0.
    const int top = menus && menus->isVisible() ? menus->geometry().bottom() + 1 : 0;
    m_lightbox->setGeometry(0, top, width(), height() - top);
}

QWidget *MainWindow::lightbox() const
{
    return m_lightbox;
}

// Needs both the session's flag and the full page, so the flag alone shows nothing in compact
// mode. It is placed before it is presented, so that it appears at the window's present size.
void MainWindow::showLightbox()
{
    const bool shows = m_session.isLightboxShown() && !showsCompactPlayer();
    placeLightbox();
    m_lightbox->present(shows);
}

// Searched for among the window's direct children at each call, so no pointer has to be kept in
// step with the guide; null when none is open.
QDialog *MainWindow::keyGuideSheet() const
{
    return findChild<KeyGuideView *>(QString(), Qt::FindDirectChildrenOnly);
}

// Reads the whole state anew each time, so any signal may call it, in any order and more often
// than needed. A new field of the state also needs a signal in watchSession that leads here.
void MainWindow::refreshMenus()
{
    m_menus->refresh({.hasTracks = !m_session.tracks().empty(),
                      .groupsByAlbum = m_session.groupsByAlbum(),
                      .showsDestinations = m_session.showsDestinations(),
                      .canUndo = m_session.history().canUndo(),
                      .canRedo = m_session.history().canRedo(),
                      .editsText = KeyCommandHost::editsText(QApplication::focusWidget()),
                      .isFullScreen = isFullScreen(),
                      .isCompact = m_session.isCompact()});
}

// Replaces the selection as a whole, so a track outside the shown rows does not stay selected.
// Rows with the same URL count once.
void MainWindow::selectVisibleTracks()
{
    const TrackRows rows = m_session.orderRows();
    QSet<QUrl> ids;
    ids.reserve(qsizetype(rows.size()));
    for (size_t row = 0; row < rows.size(); ++row)
        ids.insert(rows[row].url);
    m_session.setSelectedIDs(std::move(ids));
}

void MainWindow::editFocusedText(MenuCommands::Item item)
{
    QWidget *focus = QApplication::focusWidget();
    // Checked here too, since cut, copy and paste come straight from the menu without asking about
    // the focus.
    if (!KeyCommandHost::editsText(focus))
        return;
    // An editable combo box edits through its line.
    if (auto *combo = qobject_cast<QComboBox *>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    // Set by each case that goes on; any other item returns, so the call below never gets a null
    // name.
    const char *slot = nullptr;
    switch (item) {
    case MenuCommands::Item::cut:
        slot = "cut";
        break;
    case MenuCommands::Item::copy:
        slot = "copy";
        break;
    case MenuCommands::Item::paste:
        slot = "paste";
        break;
    case MenuCommands::Item::selectAll:
        slot = "selectAll";
        break;
    default:
        return;
    }
    // The text fields (line, text and plain text edits) all have these slots; a field without
    // one is left as it is.
    QMetaObject::invokeMethod(focus, slot);
}

// Puts the window back where it was kept, fitted to the screens there are now. A missing value is
// decoded as empty bytes, and when no frame can be read the default size and position stay.
void MainWindow::restoreFrame()
{
    const std::optional<WindowFrames::Frame> frame =
        WindowFrames::decoded(m_defaults.dataValue(WindowFrames::settingKey).value_or(QByteArray()));
    if (!frame)
        return;
    QList<QRect> screens;
    // The available area leaves out what the desktop keeps for itself, such as a task bar.
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QRect place = WindowFrames::restored(*frame, screens, minimumSize());
    // The position is the frame's and the size the area's inside it, as they were kept.
    move(place.topLeft());
    resize(place.size());
    // Added after the move and the resize, so the window has the restored frame to go back to when
    // it is no longer maximised.
    if (frame->isMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Stores position and size in the two measures restoreFrame gives back: the outer frame's corner
// and the inner area's size. In compact mode the maximised mark is left off.
void MainWindow::saveFrame()
{
    // The full window's frame: compact mode keeps it aside, and a maximised or full-screen
    // window knows the one it goes back to.
    QRect area = geometry();
    if (m_windowMode->isCompact() && m_windowMode->savedGeometry())
        area = *m_windowMode->savedGeometry();
    else if (isMaximized() || isFullScreen())
        area = normalGeometry();
    // The frame lies around the area as it does around the window now.
    const QPoint frameOffset = geometry().topLeft() - pos();
    const WindowFrames::Frame frame{area.topLeft() - frameOffset, area.size(),
                                    bool(windowState() & Qt::WindowMaximized) && !m_windowMode->isCompact()};
    const QByteArray text = WindowFrames::encoded(frame);
    // Closing and then quitting runs this twice; the second time the text is normally the same and
    // nothing is written.
    if (m_defaults.dataValue(WindowFrames::settingKey) != text)
        m_defaults.setData(WindowFrames::settingKey, text);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Done before the base class handles the event, while the window still has its state and
    // geometry.
    saveFrame();
    QMainWindow::closeEvent(event);
}

// Also catches a change of state made outside the menus, such as by the window system, so the
// full-screen check mark follows it.
void MainWindow::changeEvent(QEvent *event)
{
    // The frame given back as the window is made changes its state before the menus exist.
    if (event->type() == QEvent::WindowStateChange && m_menus)
        refreshMenus();
    QMainWindow::changeEvent(event);
}

} // namespace moravel
