#include "app/window/MainWindow.h"

#include "app/around/CompactPlayer.h"
#include "app/around/NowPlayingHeader.h"
#include "app/around/OneLineText.h"
#include "app/around/StatusBar.h"
#include "app/around/TrackTitle.h"
#include "app/around/WindowModeHost.h"
#include "app/around/WindowToolbar.h"
#include "app/destinations/DestinationSlotView.h"
#include "app/destinations/DestinationsPanel.h"
#include "app/look/PlayButton.h"
#include "app/look/PlayButton.h"
#include "app/window/KeyCommandHost.h"
#include "app/window/MainMenuBar.h"
#include "app/window/ToastStack.h"
#include "app/window/ToastView.h"
#include "core/convert/ConvertSettings.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "session/TrackSort.h"
#include "tests/app/WindowRig.h"
#include "tests/support/AudioFixtures.h"

#include <QAction>
#include <QFileInfo>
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

    rig.session->setTracks({});
    rig.session->refreshOrder();
    EXPECT_FALSE(menus.action(Item::analyze)->isEnabled());
}

TEST(MainWindow, groupByAlbumShowsGroupingInEffect)
{
    test::WindowRig rig;
    rig.setTracks(2);
    QAction *group = rig.window->menus().action(Item::groupByAlbum);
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
    const bool before = rig.session->showsDestinations();
    EXPECT_EQ(w.showsDestinations(), before);
    // ⇧⌘D: whether the session's keys or the menu's own key takes it, the panel toggles once.
    QTest::keyClick(w.windowHandle(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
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
    EXPECT_EQ(panel.width(), MainWindowRules::destinationsWidth);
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
    w.keyHost().setHandler([&](const KeyStroke &) { return offered = true; });
    QTest::keyClick(w.keyGuideSheet()->windowHandle(), Qt::Key_Space);
    EXPECT_FALSE(offered);

    w.keyGuideSheet()->reject();
    EXPECT_FALSE(rig.session->isKeyGuideShown());
}

TEST(MainWindow, requestsOpenSheetsForTheSelectedTracks)
{
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    rig.setTracks(3);
    const QUrl second = rig.session->tracks()[1].url;
    rig.session->setSelectedIDs({second});
    rig.session->setSelectedID(second);

    rig.session->setAnalyzeRequest(rig.session->analyzeRequest() + 1);
    ASSERT_TRUE(w.analyzing().has_value());
    EXPECT_EQ(w.analyzing()->ids, std::vector<QUrl>{second});
    ASSERT_NE(w.trackSheet(), nullptr);
    EXPECT_EQ(w.trackSheet()->objectName(), "AnalyzeSheet");
    const QUuid first = w.analyzing()->id;

    // A new request is a new job.
    rig.session->setRenameRequest(rig.session->renameRequest() + 1);
    EXPECT_FALSE(w.analyzing().has_value());
    ASSERT_TRUE(w.renaming().has_value());
    EXPECT_NE(w.renaming()->id, first);
    EXPECT_EQ(w.trackSheet()->objectName(), "RenameSheet");
    w.trackSheet()->reject();
    EXPECT_FALSE(w.renaming().has_value());

    // Nothing selected and nothing playing: the job works on no tracks.
    rig.session->setSelectedIDs({});
    rig.session->setSelectedID(std::nullopt);
    rig.session->setConvertOptionsRequest(rig.session->convertOptionsRequest() + 1);
    ASSERT_TRUE(w.converting().has_value());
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
    rig.session->setTracks({track});
    rig.session->rebuildIndex();
    rig.session->refreshOrder();
    ConvertSettings saved;
    saved.format = ConvertFormat::aiff;
    saved.save(*rig.defaults);

    rig.session->setSelectedIDs({track.url});
    rig.session->setConvertLastRequest(rig.session->convertLastRequest() + 1);
    EXPECT_EQ(rig.window->trackSheet(), nullptr) << "no sheet: the saved settings serve";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.session->pendingFileWork() == 0 && rig.session->tracks().size() == 2; }, 60000));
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

TEST(MainWindow, aDropOfWebLinksIsRefused)
{
    test::WindowRig rig;
    EXPECT_FALSE(rig.window->drop({QUrl("https://example.com/a.mp3")}, false));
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
    EXPECT_FALSE(rig.session->isLightboxShown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.lightbox()->isVisible(); })) << "once it has faded out";
}

TEST(MainWindow, theWaveformWellFollowsItsHeightSetting)
{
    test::WindowRig rig;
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
    EXPECT_EQ(cards[0]->parentWidget(), rig.window->listArea());
}

TEST(MainWindow, theViewsAroundTheListFollowTheSession)
{
    test::WindowRig rig;
    rig.setTracks(3);
    NowPlayingHeader &header = rig.window->header();
    EXPECT_FALSE(header.play()->isPlaying());
    rig.session->setPlayingID(rig.session->tracks()[0].url);
    rig.session->setIsPlaying(true);
    EXPECT_TRUE(header.play()->isPlaying());
    EXPECT_EQ(header.title()->title(), "Track 1");
    EXPECT_TRUE(rig.window->statusBar().trackText()->text().startsWith("3 tracks"));
    EXPECT_EQ(rig.window->toolbarContent().height(), WindowToolbar::barHeight);
}

TEST(MainWindow, compactModeShowsTheCompactPlayerItsToolbarAndItsToasts)
{
    test::WindowRig rig;
    rig.showWindow();
    rig.session->setIsCompact(true);
    EXPECT_TRUE(rig.window->showsCompactPlayer());
    EXPECT_TRUE(rig.window->compactPlayer().isVisible());
    EXPECT_FALSE(rig.window->toolbarContent().isVisible());
    EXPECT_TRUE(rig.window->windowMode().isCompact());
    EXPECT_TRUE(rig.window->windowFlags() & Qt::WindowStaysOnTopHint);
    rig.session->toasts().show("Moved to Trash", std::nullopt, std::nullopt, false);
    QApplication::processEvents();
    const auto cards = rig.window->compactPlayer().findChildren<ToastView *>();
    EXPECT_EQ(cards.size(), 1);

    rig.session->setIsCompact(false);
    EXPECT_TRUE(rig.window->toolbarContent().isVisible());
    EXPECT_FALSE(rig.window->windowMode().isCompact());
    EXPECT_EQ(rig.window->minimumSize(), QSize(900, 560));
}

} // namespace
} // namespace moravel
