#pragma once

#include "app/window/MainWindowRules.h"
#include "app/window/MenuCommands.h"
#include "app/window/SheetJobs.h"
#include "core/commands/KeyStroke.h"

#include <QDialog>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QToolBar;

namespace moravel {

class AppWindows;
class CompactPlayer;
class NowPlayingHeader;
class StatusBar;
class DestinationsPanel;
class DropZones;
class EmptyState;
class KeyCommandHost;
class Lightbox;
class MainMenuBar;
class NoMatches;
class PlayerSession;
class ToastStack;
class Updater;
class UserDefaults;
class WaveformWell;
class WindowModeHost;
class WindowToolbar;

// The main window. It shows the full window or, while the session is compact, the compact
// player; lays out the full window in bands (now-playing header, hairline, waveform well with
// its resize bar, the list area with the destinations panel beside it, status bar) under the
// window toolbar; opens the sheets and the properties window the session asks for through its
// request counters; lays the cover lightbox over everything while it is shown; takes drops of
// folders and files; and carries the keyboard host and the menu bar.
//
// The list area shows the empty state while the playlist is empty, the track table while the
// visible list has tracks, and the no-matches view otherwise, with the drop zones and the toast
// stack laid over it.
//
// In compact mode the window shows the compact player under the compact toolbar, and the
// window-mode host makes the window small and keeps it above others.
//
// It changes nothing in the model itself: every action is a call on the session or a change of
// one of its properties.
//
// It comes back where it was closed: its frame (place, size, maximised or not) is kept in the
// settings when it closes or the program quits, and given back, brought onto the screens there
// are now, when it is made.
//
// Main thread.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // `updater` is the update wrapper the menu item and the status bar follow (none: the item
    // stays disabled). `reducesMotion` says whether the desktop asks for less motion (the toasts
    // then come and go without sliding); none means it does not. `toggleAppearance` is what the
    // toolbar's theme button does.
    MainWindow(PlayerSession &session, UserDefaults &defaults, AppWindows &windows, Updater *updater = nullptr,
               std::function<bool()> reducesMotion = {}, std::function<void()> toggleAppearance = {},
               QWidget *parent = nullptr);
    ~MainWindow() override;

    PlayerSession &session() const { return m_session; }
    MainMenuBar &menus() const { return *m_menus; }
    KeyCommandHost &keyHost() const { return *m_keys; }
    ToastStack &toastStack() const { return *m_toastStack; }
    NowPlayingHeader &header() const { return *m_header; }
    WindowToolbar &toolbarContent() const { return *m_toolbarContent; }
    StatusBar &statusBar() const { return *m_statusBar; }
    CompactPlayer &compactPlayer() const { return *m_compact; }
    WindowModeHost &windowMode() const { return *m_windowMode; }
    Updater *updater() const { return m_updater; }

    // The key handler of the keyboard host: the session's commands.
    bool handleKey(const KeyStroke &stroke);
    // Runs a menu item.
    void run(MenuCommands::Item item);
    // Keeps the window's frame in the settings (as it is when not maximised, full screen or
    // compact); done when it closes and when the program quits.
    void saveFrame();
    // A drop of URLs on the full window, Alt held or not: true when it was accepted.
    bool drop(const QList<QUrl> &urls, bool optionHeld);

    // What shows now, for tests and the places that later views fill.
    bool showsCompactPlayer() const;
    MainWindowRules::ListContent listContent() const { return m_content; }
    QWidget *listContentView() const;
    QWidget *listArea() const;
    bool showsDestinations() const;
    DestinationsPanel &destinationsPanel() const { return *m_destinations; }
    QWidget *waveformWell() const { return m_well; }
    bool isDropTargeted() const { return m_isDropTargeted; }
    QWidget *lightbox() const;
    // The key guide sheet while it is open.
    QDialog *keyGuideSheet() const;
    const std::optional<RenameJob> &renaming() const { return m_renaming; }
    const std::optional<ConvertJob> &converting() const { return m_converting; }
    const std::optional<AnalyzeJob> &analyzing() const { return m_analyzing; }
    // The open track sheet (rename, convert or analyze), if any.
    QDialog *trackSheet() const { return m_trackSheet; }

    void setDropTargeted(bool targeted);
    EmptyState &emptyState() const { return *m_emptyState; }
    NoMatches &noMatches() const { return *m_noMatches; }
    DropZones &dropZones() const { return *m_dropZones; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class FullWindow;
    class ListArea;

    void restoreFrame();
    // Cut, copy, paste and select all on the focused text field, if one has the focus.
    void editFocusedText(MenuCommands::Item item);
    // Select All outside a text field: every track the list shows.
    void selectVisibleTracks();

    QWidget *buildFullWindow();
    // Wires every view to the session, in one place.
    void bindViews();
    QToolBar *buildToolbar();
    void watchSession();
    void watchRequests();

    void showMode();
    void showListContent();
    // The drop zones show while a drag is over the window or over one of them.
    void showDropZones();
    void showDestinations();
    void showWaveformHeight();
    void showLightbox();
    void placeLightbox();
    void refreshMenus();

    std::vector<QUrl> selectedURLs() const;
    // Keeps `sheet` as the open track sheet; its closing clears the jobs.
    void adoptTrackSheet(QDialog *sheet);
    void closeTrackSheet();
    void closeSheets();

    PlayerSession &m_session;
    UserDefaults &m_defaults;
    AppWindows &m_windows;
    Updater *m_updater;
    std::function<bool()> m_reducesMotion;
    std::function<void()> m_toggleAppearance;

    std::unique_ptr<KeyCommandHost> m_keys;
    MainMenuBar *m_menus = nullptr;
    QToolBar *m_toolbar = nullptr;
    // The toolbar's content: the full window's or the compact player's.
    QStackedWidget *m_toolbars = nullptr;
    WindowToolbar *m_toolbarContent = nullptr;
    QWidget *m_compactToolbar = nullptr;
    WindowModeHost *m_windowMode = nullptr;
    QStackedWidget *m_modes = nullptr;
    FullWindow *m_full = nullptr;
    CompactPlayer *m_compact = nullptr;
    WaveformWell *m_compactWell = nullptr;
    NowPlayingHeader *m_header = nullptr;
    StatusBar *m_statusBar = nullptr;
    QWidget *m_well = nullptr;
    ListArea *m_listArea = nullptr;
    QStackedWidget *m_listStack = nullptr;
    EmptyState *m_emptyState = nullptr;
    QWidget *m_table = nullptr;
    NoMatches *m_noMatches = nullptr;
    DropZones *m_dropZones = nullptr;
    QWidget *m_destinationsLine = nullptr;
    DestinationsPanel *m_destinations = nullptr;
    Lightbox *m_lightbox = nullptr;
    std::unique_ptr<ToastStack> m_toastStack;
    std::unique_ptr<ToastStack> m_compactToasts;

    MainWindowRules::ListContent m_content = MainWindowRules::ListContent::emptyState;
    bool m_isDropTargeted = false;
    QPointer<QDialog> m_trackSheet;
    std::optional<RenameJob> m_renaming;
    std::optional<ConvertJob> m_converting;
    std::optional<AnalyzeJob> m_analyzing;
};

} // namespace moravel
