// The track list's context menus as widgets: a secondary click selects what it is on before
// the row menu opens, the menu speaks of that selection, shows keys as text only and reports
// the command chosen; the header menu shows and hides columns and switches covers.
#include "app/tracklist/TrackTableView.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"
#include "tests/app/TrackTableTestSupport.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::VisibleList;
using Resolution = DestinationSlot::Resolution;

namespace {

using C = TrackColumn;

// Every action of a menu and its submenus.
std::vector<QAction *> allActions(const QMenu &menu)
{
    // Depth first: an action comes before those of its own submenu, and those before its next
    // sibling. The pointers still belong to the menu and are good only while it lives.
    std::vector<QAction *> list;
    for (QAction *a : menu.actions()) {
        list.push_back(a);
        // Only an action that opens a submenu has a menu here; for the others this is null and the
        // recursion stops.
        if (a->menu())
            for (QAction *inner : allActions(*a->menu()))
                list.push_back(inner);
    }
    return list;
}

// Finds an item by its whole text or by the part before the tab, so "Remove from Playlist" also
// finds "Remove from Playlist\tCtrl+Backspace". The first match in depth-first order wins, whether
// it sits in the menu or a submenu.
QAction *actionTitled(const QMenu &menu, const QString &text)
{
    for (QAction *a : allActions(menu))
        if (a->text() == text || a->text().section('\t', 0, 0) == text)
            return a;
    // This records a failure but doesn't end the test, so the caller gets null as well.
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

class TrackTableContextMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<TrackTableView>(defaults);
        view->resize(1000, 400);
        TrackTableCallbacks callbacks;
        callbacks.onSelect = [this](const QSet<QUrl> &ids, const std::optional<QUrl> &cursor) {
            selected.push_back(ids);
            cursors.push_back(cursor);
        };
        callbacks.onPickAlbum = [this](const QSet<QUrl> &album) { picked = album; };
        // The context is fetched through this call, so a test can change it after SetUp and the
        // next menu built follows the change.
        callbacks.menuContext = [this] { return context; };
        callbacks.onMenu = [this](const TrackMenuAction &action) { chosen.push_back(action); };
        view->setCallbacks(callbacks);
        context.bindings = KeyBindings::defaults();
    }

    // The order matters: the settings live in the folder and the view uses the settings. Members
    // are destroyed in reverse, so the view goes first and the folder last.
    test::TempFolder folder;
    UserDefaults defaults{folder.path("settings.json")};
    std::unique_ptr<TrackTableView> view;
    TrackMenuContext context;
    // Selections and their cursors are kept in step, one entry per report, so a test can count
    // reports as well as read them. The album pick below keeps only the latest.
    std::vector<QSet<QUrl>> selected;
    std::vector<std::optional<QUrl>> cursors;
    QSet<QUrl> picked;
    std::vector<TrackMenuAction> chosen;
};

TEST_F(TrackTableContextMenuTest, aRowOutsideTheSelectionIsSelectedBeforeTheMenuOpens)
{
    const VisibleList list = VisibleList::of(5);
    TrackTableValue value = list.value();
    value.selectedIDs = {list.url(0), list.url(1), list.url(2)};
    view->updateTable(value);

    // Inside the selection: it stays, and the menu speaks of three tracks.
    auto menu = view->rowMenu(1, int(C::title));
    ASSERT_TRUE(menu);
    // Still empty after updateTable() set three rows as well: a selection that comes from outside
    // isn't reported back.
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(menu->actions().front()->text(), "Play the First");
    EXPECT_TRUE(actionTitled(*menu, "Copy 3 Tracks to"));

    // Outside it: the row alone, reported before the menu is built.
    menu = view->rowMenu(4, int(C::title));
    // Exactly one report, from the second menu. The new titles follow from it: with one track
    // selected the first item is "Play", no longer "Play the First".
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], QSet<QUrl>{list.url(4)});
    EXPECT_EQ(cursors[0], list.url(4));
    EXPECT_EQ(menu->actions().front()->text(), "Play");
    EXPECT_TRUE(actionTitled(*menu, "Remove from Playlist"));

    // Below the last row: no menu.
    EXPECT_FALSE(view->rowMenu(-1, -1));
    // Five ungrouped tracks fill rows 0 to 4, so row 5 is the first one outside and is treated
    // like -1.
    EXPECT_FALSE(view->rowMenu(5, int(C::title)));
}

TEST_F(TrackTableContextMenuTest, aSecondaryClickInTheCoverColumnPicksTheAlbum)
{
    VisibleList list = VisibleList::of(5);
    // Group sizes 2 and 3 put t2, t3 and t4 in the second album. The click lands on t3, the middle
    // one, so the selection has to grow both ways.
    list.groupBy({2, 3});
    view->updateTable(list.value());
    // Rows: album 0 header 0, tracks 1–2, fillers; album 1 from its header on.
    const int row = *view->tableModel().state().row(list.url(3));
    auto menu = view->rowMenu(row, int(C::cover));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], (QSet<QUrl>{list.url(2), list.url(3), list.url(4)}));
    EXPECT_EQ(picked, selected[0]);
    // The count in the title is the album's, not the one clicked row's, so the menu was built
    // after the album was selected.
    EXPECT_TRUE(actionTitled(*menu, "Move 3 Tracks to Trash"));
}

TEST_F(TrackTableContextMenuTest, keysShowAsTextAndNoItemTakesAKey)
{
    const VisibleList list = VisibleList::of(2);
    view->updateTable(list.value());
    // Slots count from zero and their keys from one, so slot 0 shows Ctrl+1 below. The second slot
    // has no transfer mode and its drive is missing, which leaves its item disabled with the
    // reason as its tooltip.
    context.destinations = {{0, "Drum & Bass", Resolution::Kind::available, TransferMode::copy},
                            {1, "Stick", Resolution::Kind::driveNotConnected}};
    const auto menu = view->rowMenu(0, int(C::title));
    // A shortcut set on a QAction could fire by itself. The keys are therefore only text after a
    // tab, which Qt draws in the menu's shortcut column.
    for (QAction *a : allActions(*menu))
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    EXPECT_TRUE(actionTitled(*menu, "Remove from Playlist\tCtrl+Backspace"));
    EXPECT_TRUE(actionTitled(*menu, "Properties…\tCtrl+I"));
    // A label is plain text: its '&' is no mnemonic.
    QAction *slot = actionTitled(*menu, "Drum && Bass"); // under Copy to, as the slot copies
    ASSERT_TRUE(slot);
    EXPECT_TRUE(slot->isEnabled());
    EXPECT_EQ(slot->toolTip(), "Ctrl+1");
    QAction *stick = actionTitled(*menu, "Stick");
    EXPECT_FALSE(stick->isEnabled());
    EXPECT_EQ(stick->toolTip(), "Drive not connected");
    // QMenu doesn't show its actions' tooltips unless told to, and without this neither the slot's
    // key nor the reason for a disabled slot would appear.
    EXPECT_TRUE(menu->toolTipsVisible());
}

TEST_F(TrackTableContextMenuTest, theChosenCommandGoesToTheSession)
{
    const VisibleList list = VisibleList::of(2);
    view->updateTable(list.value());
    context.destinations = {{3, "Keepers", Resolution::Kind::needsAccess}};
    const auto menu = view->rowMenu(1, int(C::title));
    // trigger() acts like a click on the item, so the command runs through the menu's own
    // connections without the menu being shown.
    actionTitled(*menu, "Move to Trash")->trigger();
    // Under Move to, the slot that needs access can be chosen.
    const QMenu *move = actionTitled(*menu, "Move to")->menu();
    ASSERT_TRUE(move);
    move->actions().front()->trigger();
    actionTitled(*menu, "3 Stars")->trigger();
    // Commands arrive in the order they were triggered. The 3 in send() is the slot's own number,
    // although it is the first item of its submenu; the 3 in rate() is the star count.
    EXPECT_EQ(chosen, (std::vector<TrackMenuAction>{TrackMenuAction::plain(TrackMenuAction::Kind::trash),
                                                     TrackMenuAction::send(3, TransferMode::move),
                                                     TrackMenuAction::rate(3)}));
}

TEST_F(TrackTableContextMenuTest, heardTracksOfferNotHeardAlsoWhenNotDimmed)
{
    const VisibleList list = VisibleList::of(2);
    TrackTableValue value = list.value();
    value.selectedIDs = {list.url(0)};
    view->updateTable(value); // nothing drawn dimmed
    // Only the context changes here and the table isn't updated again, so the title must come from
    // the context and not from how the row is drawn.
    context.heard = {list.url(0)};
    EXPECT_TRUE(actionTitled(*view->rowMenu(0, int(C::title)), "Mark as Not Heard"));
    context.heard = {};
    EXPECT_TRUE(actionTitled(*view->rowMenu(0, int(C::title)), "Mark as Heard"));
}

TEST_F(TrackTableContextMenuTest, theMenuOpensWhereTheSecondaryClickLands)
{
    const VisibleList list = VisibleList::of(3);
    view->updateTable(list.value());
    view->show();
    // The height comes from the row's real rectangle, so the click still lands on row 2 if row or
    // header heights change.
    const int y = int(view->columnRect(2, C::title).center().y());
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(400, y), view->viewport()->mapToGlobal(QPoint(400, y)));
    QApplication::sendEvent(view->viewport(), &click);
    // The menu is already open when sendEvent() returns, so opening it doesn't block, and the view
    // keeps hold of it.
    ASSERT_TRUE(view->openMenu());
    EXPECT_TRUE(view->openMenu()->isVisible());
    EXPECT_EQ(selected.back(), QSet<QUrl>{list.url(2)});
    // Closed before the next click, so that a menu visible at the end could only be a new one.
    view->openMenu()->close();

    // Below the rows: nothing opens.
    QContextMenuEvent below(QContextMenuEvent::Mouse, QPoint(400, 380), view->viewport()->mapToGlobal(QPoint(400, 380)));
    QApplication::processEvents();
    QApplication::sendEvent(view->viewport(), &below);
    // Either no menu at all or one that is hidden will do, as the closed menu may still be around.
    EXPECT_FALSE(view->openMenu() && view->openMenu()->isVisible());
}

TEST_F(TrackTableContextMenuTest, theHeaderMenuShowsColumnsAndSwitchesCovers)
{
    // Set before the menu is built, since the check mark on Covers is read from this setting.
    defaults.set(SettingKey::showsCovers, false);
    const auto menu = view->headerMenu();
    QAction *covers = actionTitled(*menu, "Covers");
    ASSERT_TRUE(covers);
    EXPECT_FALSE(covers->isChecked());
    EXPECT_FALSE(actionTitled(*menu, "Album")->isChecked());
    EXPECT_TRUE(actionTitled(*menu, "Artist")->isChecked());
    // This counts the top level only, separators included, so adding or removing a column item
    // changes it.
    EXPECT_EQ(menu->actions().size(), 19);
    // Covers goes through the setting, while Album and Artist below show or hide their header
    // sections at once.
    covers->trigger();
    EXPECT_TRUE(defaults.boolean(SettingKey::showsCovers));
    actionTitled(*menu, "Album")->trigger();
    EXPECT_FALSE(view->header()->isSectionHidden(TrackTableView::section(C::album)));
    actionTitled(*menu, "Artist")->trigger();
    EXPECT_TRUE(view->header()->isSectionHidden(TrackTableView::section(C::artist)));
}

} // namespace
