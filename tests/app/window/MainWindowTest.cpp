/*
 * Checks the main window as a whole: a change goes in through the session, the stored settings, a
 * menu action or a key click, and its effect is read from the views, sheets, menus or files.
 * WindowRig supplies the session, the settings, the single windows, a folder for files and the
 * main window over them. Many effects are read straight after the change. Those that hang on
 * focus, layout, fading or file work come later, so such tests wait or process events before they
 * read. The last test builds further windows on the same settings to see what a closed one left
 * behind.
 */
#include "app/window/MainWindow.h"

#include "app/compact/CompactPlayer.h"
#include "app/compact/WindowModeHost.h"
#include "app/destinations/DestinationSlotView.h"
#include "app/destinations/DestinationsPanel.h"
#include "app/look/Keycap.h"
#include "app/look/OneLineText.h"
#include "app/look/PlayButton.h"
#include "app/look/ToastStack.h"
#include "app/look/ToastView.h"
#include "app/look/TrackTitle.h"
#include "app/nowplaying/NowPlayingHeader.h"
#include "app/statusbar/StatusBar.h"
#include "app/toolbar/FilterField.h"
#include "app/toolbar/WindowToolbar.h"
#include "app/window/KeyCommandHost.h"
#include "app/window/MainMenuBar.h"
#include "app/window/WindowFrames.h"
#include "core/commands/KeyBindings.h"
#include "core/convert/ConvertSettings.h"
#include "core/tracks/TrackIndices.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "session/TrackSort.h"
#include "tests/app/WindowRig.h"
#include "tests/session/SessionFiles.h"
#include "tests/support/AudioFixtures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QToolBar>
#include <QTest>
#include <gtest/gtest.h>

namespace moravel {
namespace {

using MainWindowRules::ListContent;
using MenuCommands::Item;

TEST(MainWindow, theListAreaShowsTheEmptyStateTheTableOrNoMatches)
{
    test::WindowRig rig;
    // The window is not shown here: which view stands in the list area does not depend on its
    // being visible.
    MainWindow &w = *rig.window;
    EXPECT_EQ(w.listContent(), ListContent::emptyState);
    EXPECT_EQ(w.listContentView()->objectName(), "EmptyState");

    // A filter on an empty playlist still shows the empty state.
    rig.session->setFilterText("nothing");
    EXPECT_EQ(w.listContent(), ListContent::emptyState);

    rig.session->setFilterText({});
    rig.setTracks(3);
    EXPECT_EQ(w.listContent(), ListContent::table);
    EXPECT_EQ(w.listContentView()->objectName(), "TrackTableView");

    rig.session->setFilterText("no such title");
    EXPECT_EQ(w.listContent(), ListContent::noMatches);
    EXPECT_EQ(w.listContentView()->objectName(), "NoMatches");
}

TEST(MainWindow, menuEnabledStatesFollowThePlaylist)
{
    test::WindowRig rig;
    MainMenuBar &menus = rig.window->menus();
    EXPECT_TRUE(menus.action(Item::open)->isEnabled());
    EXPECT_FALSE(menus.action(Item::analyze)->isEnabled());
    EXPECT_FALSE(menus.action(Item::clearPlaylist)->isEnabled());

    rig.setTracks(1);
    EXPECT_TRUE(menus.action(Item::analyze)->isEnabled());
    EXPECT_TRUE(menus.action(Item::clearPlaylist)->isEnabled());

    // Emptying the playlist must disable the items again; following only the first tracks to
    // arrive would not be enough.
    rig.session->setTracks({});
    rig.session->refreshOrder();
    EXPECT_FALSE(menus.action(Item::analyze)->isEnabled());
}

TEST(MainWindow, groupByAlbumShowsGroupingInEffect)
{
    test::WindowRig rig;
    rig.setTracks(2);
    QAction *group = rig.window->menus().action(Item::groupByAlbum);
    // The starting value is not assumed, only that the check mark agrees with the session. The
    // title sort below then brings about the case where grouping is off.
    EXPECT_EQ(group->isChecked(), rig.session->groupsByAlbum());
    rig.session->setSort({TrackSortKey::title, SortDirection::ascending});
    rig.session->refreshOrder();
    // Grouping chosen, but the sort does not keep albums together: no check mark.
    EXPECT_FALSE(rig.session->groupsByAlbum());
    EXPECT_FALSE(group->isChecked());
    // Choosing it makes grouping take effect.
    group->trigger();
    EXPECT_TRUE(rig.session->groupsByAlbum());
    EXPECT_TRUE(group->isChecked());
}

TEST(MainWindow, showDestinationsTogglesThePanelAndItsDivider)
{
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    // The starting state is remembered so that the test holds whichever way the panel begins.
    const bool before = rig.session->showsDestinations();
    EXPECT_EQ(w.showsDestinations(), before);
    // Ctrl+Shift+D: whether the session's keys or the menu's own key takes it, the panel toggles once.
    QTest::keyClick(w.windowHandle(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    // A stroke handled by both the session and the menu would toggle twice and end at the starting
    // value, which this check would catch.
    EXPECT_EQ(rig.session->showsDestinations(), !before);
    EXPECT_EQ(w.showsDestinations(), !before);
    EXPECT_EQ(w.menus().action(Item::showDestinations)->isChecked(), !before);
    w.menus().action(Item::showDestinations)->trigger();
    EXPECT_EQ(w.showsDestinations(), before);
}

TEST(MainWindow, theDestinationsPanelStandsBesideTheListFedByTheSession)
{
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    rig.session->setShowsDestinations(true);
    DestinationsPanel &panel = w.destinationsPanel();
    EXPECT_TRUE(panel.isVisible());
    // The written-out send keys ("Ctrl+1") are wider than a sign and a digit: the panel takes
    // the difference, so the labels beside them keep the room they were laid out with.
    const int keycapGrowth = Keycap::sizeFor(QStringLiteral("Ctrl+9"), false).width()
                           - Keycap::sizeFor(QStringLiteral("99"), false).width();
    ASSERT_GT(keycapGrowth, 0);
    EXPECT_TRUE(test::waitFor([&] { return panel.width() == MainWindowRules::destinationsWidth + keycapGrowth; }))
        << panel.width();
    // This is a copy: unbinding changes nothing in the session until the whole set is handed back.
    // With send.1 to send.9 all gone, no slot has a key to show and the panel must return to its
    // base width.
    KeyBindings keys = rig.session->keyBindings();
    for (int n = 1; n <= 9; ++n)
        keys.unbind("send." + QString::number(n));
    rig.session->setKeyBindings(keys);
    EXPECT_TRUE(test::waitFor([&] { return panel.width() == MainWindowRules::destinationsWidth; }))
        << "no keycaps, no growth: " << panel.width();
    // Both left edges are mapped into the window's coordinates, because x() alone is relative to
    // each widget's own parent.
    EXPECT_GE(panel.mapTo(&w, QPoint()).x(), w.listArea()->mapTo(&w, QPoint()).x() + w.listArea()->width())
        << "to the right of the list";
    rig.session->setActiveSlot(4);
    EXPECT_TRUE(panel.slotView(4).inputs().isActive);
}

TEST(MainWindow, theKeyboardGuideOpensAsASheetAndClosingItSaysSo)
{
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    EXPECT_EQ(w.keyGuideSheet(), nullptr);
    w.menus().action(Item::keyboardGuide)->trigger();
    w.menus().action(Item::keyboardGuide)->trigger(); // a command, not a toggle
    EXPECT_TRUE(rig.session->isKeyGuideShown());
    ASSERT_NE(w.keyGuideSheet(), nullptr);
    EXPECT_EQ(w.keyGuideSheet()->windowModality(), Qt::WindowModal);

    // Under the sheet the window's keys are not offered to the session.
    bool offered = false;
    // Replaces the window's handler with one that takes every stroke and notes it, so a single key
    // getting past the sheet would set the flag.
    w.keyHost().setHandler([&](const KeyStroke &) { return offered = true; });
    QTest::keyClick(w.keyGuideSheet()->windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(offered);

    // Closing the sheet from its own side has to reach the session too, or its flag would go on
    // saying that the guide is shown.
    w.keyGuideSheet()->reject();
    EXPECT_FALSE(rig.session->isKeyGuideShown());
}

TEST(MainWindow, requestsOpenSheetsForTheSelectedTracks)
{
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    rig.setTracks(3);
    const QUrl second = rig.session->tracks()[1].url;
    // The session keeps a set of selected tracks and a single selected one. Both are set here, and
    // both are cleared again for the last case.
    rig.session->setSelectedIDs({second});
    rig.session->setSelectedID(second);

    // A request is a counter: raising it by one is the request. The same command can so be given
    // twice in a row and still be seen as a change, which a flag left at true could not do.
    rig.session->setAnalyzeRequest(rig.session->analyzeRequest() + 1);
    ASSERT_TRUE(w.analyzing().has_value());
    EXPECT_EQ(w.analyzing()->ids, std::vector<QUrl>{second});
    ASSERT_NE(w.trackSheet(), nullptr);
    EXPECT_EQ(w.trackSheet()->objectName(), "AnalyzeSheet");
    // Kept to compare with the next job, since the analyze job itself is gone once the rename
    // request arrives.
    const QUuid first = w.analyzing()->id;

    // A new request is a new job.
    rig.session->setRenameRequest(rig.session->renameRequest() + 1);
    // The second request comes while the first sheet is still open: its job takes the place of the
    // old one, so at most one of the two is set.
    EXPECT_FALSE(w.analyzing().has_value());
    ASSERT_TRUE(w.renaming().has_value());
    EXPECT_NE(w.renaming()->id, first);
    EXPECT_EQ(w.trackSheet()->objectName(), "RenameSheet");
    // Rejecting the sheet must also clear the job behind it, not just hide the dialog.
    w.trackSheet()->reject();
    EXPECT_FALSE(w.renaming().has_value());

    // Nothing selected and nothing playing: the job works on no tracks.
    rig.session->setSelectedIDs({});
    rig.session->setSelectedID(std::nullopt);
    rig.session->setConvertOptionsRequest(rig.session->convertOptionsRequest() + 1);
    ASSERT_TRUE(w.converting().has_value());
    // The job exists although it has no tracks: an empty selection gives an empty list and does
    // not stop the request.
    EXPECT_TRUE(w.converting()->ids.empty());
}

TEST(MainWindow, aConvertLastRequestConvertsTheSelectedTracksWithTheSavedSettings)
{
    test::WindowRig rig;
    rig.showWindow();
    const QString path = rig.dir.path("Inbox/a.wav");
    test::makeAudioFile(path, test::AudioFormat::wav, 0.2);
    Track track(QUrl::fromLocalFile(path), 0);
    track.tagsLoaded = true;
    // The track is put in by hand, so the index and the order have to be rebuilt by hand as well
    // before the track is selected.
    rig.session->setTracks({track});
    rig.session->rebuildIndex();
    rig.session->refreshOrder();
    ConvertSettings saved;
    saved.format = ConvertFormat::aiff;
    // The settings go only into the store and are handed to nobody, so the .aiff file found at the
    // end shows that the request read them from there.
    saved.save(*rig.defaults);

    rig.session->setSelectedIDs({track.url});
    rig.session->setConvertLastRequest(rig.session->convertLastRequest() + 1);
    EXPECT_EQ(rig.window->trackSheet(), nullptr) << "no sheet: the saved settings serve";
    // Both conditions are needed: pending work is also zero before the conversion has begun, and
    // the second track alone would not show that the work is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.session->pendingFileWork() == 0 && rig.session->tracks().size() == 2; }, 60000));
    // The new file lies in the folder of its source and stands right after it in the playlist.
    EXPECT_EQ(rig.session->tracks()[1].url, QUrl::fromLocalFile(rig.dir.path("Inbox/a.aiff")));
    EXPECT_TRUE(QFileInfo::exists(rig.dir.path("Inbox/a.aiff")));
}

TEST(MainWindow, inCompactModeOnlyThePropertiesRequestOpensAnything)
{
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    rig.session->setIsCompact(true);
    EXPECT_TRUE(w.showsCompactPlayer());
    rig.session->setAnalyzeRequest(rig.session->analyzeRequest() + 1);
    rig.session->setRenameRequest(rig.session->renameRequest() + 1);
    EXPECT_FALSE(w.analyzing().has_value());
    EXPECT_EQ(w.trackSheet(), nullptr);
    rig.session->setPropertiesRequest(rig.session->propertiesRequest() + 1);
    // Properties is a window of its own, held by the rig's single windows and not by the main
    // window, so it can open while trackSheet() stays null.
    ASSERT_NE(rig.windows->properties(), nullptr);
    EXPECT_TRUE(rig.windows->properties()->isVisible());
    // A request made in compact mode opens nothing later either.
    rig.session->setIsCompact(false);
    EXPECT_FALSE(w.showsCompactPlayer());
    EXPECT_EQ(w.trackSheet(), nullptr);
}

TEST(MainWindow, singleWindowsAreBroughtForwardNotOpenedTwice)
{
    test::WindowRig rig;
    rig.showWindow();
    rig.window->menus().action(Item::about)->trigger();
    // The pointer is kept so that the second trigger can be checked for giving the very same
    // window, not merely one that looks alike.
    QWidget *about = rig.windows->about();
    ASSERT_NE(about, nullptr);
    rig.window->menus().action(Item::about)->trigger();
    EXPECT_EQ(rig.windows->about(), about);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Moravel Player");
    rig.window->menus().action(Item::settings)->trigger();
    QWidget *settings = rig.windows->settings();
    rig.window->menus().action(Item::settings)->trigger();
    EXPECT_EQ(rig.windows->settings(), settings);
    EXPECT_EQ(settings->windowTitle(), "Settings");
}

TEST(MainWindow, editUndoAfterASendPutsTheFileBackAndRedoSendsItAgain)
{
    test::WindowRig rig;
    PlayerSession &s = *rig.session;
    const QString inbox = rig.dir.path("Inbox/a.wav");
    test::loadTracks(s, test::audioTracks({inbox}));
    const QString keepers = rig.dir.makeFolder("Keepers");
    Destinations destinations;
    destinations.setFolder(QUrl::fromLocalFile(keepers), 0);
    // With move, the source file disappears after a send, so whether it exists tells a send from
    // its undo at each step below.
    destinations.setMode(TransferMode::move, 0);
    s.setDestinations(destinations);
    s.refreshSlotStates();
    QAction *undo = rig.window->menus().action(Item::undo);
    QAction *redo = rig.window->menus().action(Item::redo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    s.setSelectedIDs({QUrl::fromLocalFile(inbox)});
    // The stroke goes straight to the session, so the window needs neither to be shown nor to have
    // the focus. Key 1 sends to slot index 0.
    ASSERT_TRUE(s.handleKey({KeyStroke::Key::characterKey("1"), KeyModifiers::command()}));
    ASSERT_TRUE(test::waitForFileWork(s));
    ASSERT_FALSE(QFile::exists(inbox));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), "Undo\tCtrl+Z");

    undo->trigger();
    // Undo and redo move files too, so each must be waited for before the disk or the menu states
    // are read.
    ASSERT_TRUE(test::waitForFileWork(s));
    EXPECT_TRUE(QFile::exists(inbox)) << "the file is back where it was";
    EXPECT_FALSE(QFile::exists(keepers + "/a.wav"));
    EXPECT_EQ(test::playlistNames(s), "a");
    // There is a single send in the history, so it can be either undone or redone and the two
    // items swap states each time.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());

    redo->trigger();
    ASSERT_TRUE(test::waitForFileWork(s));
    EXPECT_FALSE(QFile::exists(inbox));
    EXPECT_TRUE(QFile::exists(keepers + "/a.wav"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
}

TEST(MainWindow, selectAllOutsideATextFieldSelectsEveryTrackTheListShows)
{
    test::WindowRig rig;
    rig.setTracks(3);
    MainWindow &w = rig.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    rig.session->setFilterText("Track 2");
    // Of the three tracks only one title matches, so selecting every track and selecting every
    // shown row give different results.
    ASSERT_EQ(rig.session->order().size(), 1u);
    QApplication::processEvents();
    // A precondition, not the point of the test: with a text field focused, Ctrl+A would select
    // its text and leave the tracks alone.
    ASSERT_FALSE(KeyCommandHost::editsText(QApplication::focusWidget()));

    QTest::keyClick(w.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(rig.session->selectedIDs(), QSet<QUrl>{rig.session->orderRows()[0].url}) << "only what the filter shows";

    rig.session->setFilterText("");
    // With the filter cleared, the same command given from the menu reaches all three tracks.
    w.menus().action(Item::selectAll)->trigger();
    EXPECT_EQ(rig.session->selectedIDs().size(), 3);
}

TEST(MainWindow, theClipboardItemsAndTheTypingUndoBelongToTheFocusedTextField)
{
    test::WindowRig rig;
    rig.setTracks(2);
    MainWindow &w = rig.showWindow();
    MainMenuBar &menus = w.menus();
    EXPECT_FALSE(menus.action(Item::copy)->isEnabled()) << "no text field has the focus";

    QLineEdit *field = w.toolbarContent().filter()->textField();
    field->setFocus();
    // Focus inside a window counts only once the window is active. The events processed next let
    // the focus change reach the menu states before they are read.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    for (Item item : {Item::cut, Item::copy, Item::paste, Item::selectAll})
        EXPECT_TRUE(menus.action(item)->isEnabled()) << MenuCommands::title(item).toStdString();

    QTest::keyClicks(field, "drive");
    menus.action(Item::selectAll)->trigger();
    menus.action(Item::copy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "drive");
    // Moves the cursor to the end and drops the selection. Without this the paste would replace
    // the selected "drive" with itself, and the text would not double.
    field->end(false);
    menus.action(Item::paste)->trigger();
    EXPECT_EQ(field->text(), "drivedrive");
    menus.action(Item::selectAll)->trigger();
    menus.action(Item::cut)->trigger();
    EXPECT_EQ(field->text(), "");
    // Cutting changes the field's text from the menu, with no key typed, and the session's filter
    // must still follow.
    EXPECT_EQ(rig.session->filterText(), "") << "the field edits the filter as typing does";

    // Ctrl+Z in the field takes back the typing; the session's undo is not asked (it would say
    // there is nothing to undo).
    QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    // The last edit was the cut, so one undo brings back the text it removed.
    EXPECT_EQ(field->text(), "drivedrive");
    EXPECT_TRUE(rig.session->toasts().toasts().empty());

    field->clearFocus();
    QApplication::processEvents();
    // The clipboard items lose their field with the focus, although there is still text on the
    // clipboard to paste.
    EXPECT_FALSE(menus.action(Item::paste)->isEnabled());
}

TEST(MainWindow, fullScreenAndCloseWindowActOnTheWindow)
{
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    QAction *fullScreen = w.menus().action(Item::fullScreen);
    // The action works as a toggle: this turns full screen on, and F11 below turns it off with the
    // focus in a text field.
    fullScreen->trigger();
    EXPECT_TRUE(w.isFullScreen());
    EXPECT_TRUE(fullScreen->isChecked());
    // F11, also from a text field.
    rig.setTracks(1);
    w.toolbarContent().filter()->textField()->setFocus();
    QTest::keyClick(w.windowHandle(), Qt::Key_F11);
    EXPECT_FALSE(w.isFullScreen());
    EXPECT_FALSE(fullScreen->isChecked());

    rig.session->setIsCompact(true);
    // This is the enabled state alone; the item is already unchecked since F11.
    EXPECT_FALSE(fullScreen->isEnabled()) << "the compact player keeps its own frame";
    rig.session->setIsCompact(false);

    QTest::keyClick(w.windowHandle(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(rig.defaults->hasStoredValue(WindowFrames::settingKey)) << "the frame is kept as it closes";
}

TEST(MainWindow, aDropOfWebLinksIsRefused)
{
    test::WindowRig rig;
    EXPECT_FALSE(rig.window->drop({QUrl("https://example.com/a.mp3")}, false));
    // One local path among the addresses is enough for the drop to be taken; only a drop with no
    // file at all is turned down.
    EXPECT_TRUE(rig.window->drop({QUrl("https://example.com/a.mp3"), rig.dir.url("music")}, false));
}

TEST(MainWindow, theLightboxLiesOverTheFullWindowWhileShown)
{
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    EXPECT_FALSE(w.lightbox()->isVisible());
    rig.session->setIsLightboxShown(true);
    EXPECT_TRUE(w.lightbox()->isVisible());
    // Everything below the menu bar, the toolbar included, as under a title bar.
    const QRect over = w.lightbox()->geometry();
    EXPECT_EQ(w.lightbox()->parentWidget(), &w);
    EXPECT_EQ(over.bottom(), w.rect().bottom());
    EXPECT_EQ(over.width(), w.width());
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        EXPECT_TRUE(over.contains(bar->geometry())) << "the toolbar is covered";
    EXPECT_TRUE(over.contains(w.centralWidget()->geometry()));
    QTest::mouseClick(w.lightbox(), Qt::LeftButton);
    // The session's flag drops with the click, while the widget stays visible for its fade. That
    // is why the first is read at once and the second is waited for.
    EXPECT_FALSE(rig.session->isLightboxShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.lightbox()->isVisible(); })) << "once it has faded out";
}

TEST(MainWindow, theWaveformWellFollowsItsHeightSetting)
{
    test::WindowRig rig;
    // Nothing has been stored yet, so this is the height by default. Storing another value must
    // resize the well without a restart.
    EXPECT_EQ(rig.window->waveformWell()->height(), 112);
    rig.defaults->set(SettingKey::waveformHeight, 160.0);
    EXPECT_EQ(rig.window->waveformWell()->height(), 160);
}

TEST(MainWindow, toastsOfTheSessionShowOverTheList)
{
    test::WindowRig rig;
    rig.showWindow();
    rig.session->toasts().show("Cleared the playlist", "3 tracks. The files stay where they are", std::nullopt, true);
    const std::vector<ToastView *> cards = rig.window->toastStack().cards();
    ASSERT_EQ(cards.size(), 1u);
    // The cards are children of the list area, so they lie over the list and are clipped to it,
    // whichever view it shows.
    EXPECT_EQ(cards[0]->parentWidget(), rig.window->listArea());
}

TEST(MainWindow, theViewsAroundTheListFollowTheSession)
{
    test::WindowRig rig;
    rig.setTracks(3);
    NowPlayingHeader &header = rig.window->header();
    EXPECT_FALSE(header.play()->isPlaying());
    // The playing state is set on the session directly, so the header is tested without any file
    // being played.
    rig.session->setPlayingID(rig.session->tracks()[0].url);
    rig.session->setIsPlaying(true);
    EXPECT_TRUE(header.play()->isPlaying());
    EXPECT_EQ(header.title()->title(), "Track 1");
    // Only the beginning is compared, so what the status bar writes after the count is left open.
    EXPECT_TRUE(rig.window->statusBar().trackText()->text().startsWith("3 tracks"));
    EXPECT_EQ(rig.window->toolbarContent().height(), WindowToolbar::barHeight);
}

TEST(MainWindow, compactModeShowsTheCompactPlayerItsToolbarAndItsToasts)
{
    test::WindowRig rig;
    // Needed for the visibility checks: isVisible() is false for any widget whose window has not
    // been shown.
    rig.showWindow();
    rig.session->setIsCompact(true);
    EXPECT_TRUE(rig.window->showsCompactPlayer());
    EXPECT_TRUE(rig.window->compactPlayer().isVisible());
    EXPECT_FALSE(rig.window->toolbarContent().isVisible());
    EXPECT_TRUE(rig.window->windowMode().isCompact());
    EXPECT_TRUE(rig.window->windowFlags() & Qt::WindowStaysOnTopHint);
    rig.session->toasts().show("Moved to Trash", std::nullopt, std::nullopt, false);
    QApplication::processEvents();
    // Searched below the compact player, so a card that appeared over the hidden list instead
    // would not be counted.
    const auto cards = rig.window->compactPlayer().findChildren<ToastView *>();
    EXPECT_EQ(cards.size(), 1);

    rig.session->setIsCompact(false);
    EXPECT_TRUE(rig.window->toolbarContent().isVisible());
    EXPECT_FALSE(rig.window->windowMode().isCompact());
    // The minimum size of the full window has to come back along with its toolbar, or the window
    // could be made too small for its layout.
    EXPECT_EQ(rig.window->minimumSize(), QSize(900, 560));
}

// On a real X server without a window manager, in a 1440 × 900 screen (run by the test
// "app.windowModeOnX" under Xvfb); skipped elsewhere.
TEST(WindowModeOnX, theMainWindowComesBackWhereItWasClosedMaximisedOrNot)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    // Left, top, width and height: the right side ends near 1140 and the bottom near 710, inside
    // the screen, and the size is above the window's minimum of 900 × 560. Nothing should
    // therefore need to be adjusted on the way back.
    const QRect place(130, 70, 1010, 640);
    w.move(place.topLeft());
    w.resize(place.size());
    // An X server applies moves and sizes some time after they are asked for. Closing earlier
    // could store a place the window has not reached yet.
    ASSERT_TRUE(test::waitFor([&] { return w.pos() == place.topLeft() && w.size() == place.size(); }));
    w.close();

    {
        // A second window on the same session and settings stands in for the next start of the
        // program: all it can know of the place is what the first one stored.
        MainWindow again(*rig.session, *rig.defaults, *rig.windows);
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
        EXPECT_TRUE(test::waitFor([&] { return again.pos() == place.topLeft() && again.size() == place.size(); }))
            << again.pos().x() << "," << again.pos().y() << " " << again.width() << "x" << again.height();
        EXPECT_FALSE(again.isMaximized());
        // Closing while maximised must store two things, that the window was maximised and the
        // frame it had before; the next block checks both.
        again.showMaximized();
        QApplication::processEvents();
        again.close();
    }
    {
        MainWindow maximised(*rig.session, *rig.defaults, *rig.windows);
        // Read without show(): the constructor alone has already restored the state.
        EXPECT_TRUE(maximised.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(maximised.normalGeometry().size(), place.size()) << "the frame it goes back to is kept";
    }

    // A frame kept on a screen that is gone comes onto this one, whole.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Overwrites the frame stored so far. On a screen 1440 wide starting at 0, right() is 1439, so
    // the window would begin at 1939, wholly outside.
    rig.defaults->setData(WindowFrames::settingKey,
                          WindowFrames::encoded({{screen.right() + 500, 100}, {1000, 600}, false}));
    MainWindow moved(*rig.session, *rig.defaults, *rig.windows);
    moved.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&moved));
    // The size must stay 1000 × 600 and only the place may change. With right() at 1439 and no
    // frame around the window, its left edge may be at most 440, as 440 + 1000 - 1 is 1439.
    EXPECT_TRUE(test::waitFor([&] { return moved.frameGeometry().right() <= screen.right() && moved.size() == QSize(1000, 600); }))
        << moved.pos().x();
}

} // namespace
} // namespace moravel
