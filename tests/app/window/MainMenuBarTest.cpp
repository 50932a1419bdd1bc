/*
 * Drives MainMenuBar over a bare QMenuBar, with no window or session behind it. Tests push a state
 * in through refresh(), then read the QActions, trigger them, or send strokes through runKey() and
 * runFunctionKey(). Whatever runs comes back through the callback given to the constructor, which
 * appends to one list, so a check on that list covers both which items ran and in what order.
 */
#include "app/window/MainMenuBar.h"

#include "tests/support/KeyShorthand.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <vector>

namespace moravel {
namespace {

using namespace test::keys;
using MenuCommands::Item;

struct Bar {
    // Member order matters: menus is built last and destroyed first, so the bar it is given and
    // the list its callback writes to exist for its whole life.
    QMenuBar bar;
    std::vector<Item> ran;
    MainMenuBar menus{&bar, [this](Item item) { ran.push_back(item); }};
};

TEST(MainMenuBar, showsTheMenusWithTheirKeysButNoShortcuts)
{
    Bar b;
    const QList<QAction *> tops = b.bar.actions();
    ASSERT_EQ(tops.size(), 4);
    EXPECT_EQ(tops[0]->text(), "File");
    EXPECT_EQ(tops[3]->text(), "Help");
    const QList<QAction *> file = tops[0]->menu()->actions();
    ASSERT_EQ(file.size(), 8);
    // The key is only text after a tab, which Qt draws in the shortcut column. A real shortcut
    // would let Qt trigger the action by itself, besides runKey().
    EXPECT_EQ(file[0]->text(), "Open…\tCtrl+O");
    EXPECT_TRUE(file[1]->isSeparator());
    for (QAction *top : tops) {
        for (QAction *action : top->menu()->actions())
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
}

TEST(MainMenuBar, enabledStatesAndCheckMarksFollowTheState)
{
    Bar b;
    EXPECT_TRUE(b.menus.action(Item::open)->isEnabled());
    EXPECT_FALSE(b.menus.action(Item::analyze)->isEnabled());
    EXPECT_FALSE(b.menus.action(Item::clearPlaylist)->isEnabled());

    // Fields not named in the braces take their defaults, so a test states only what it depends
    // on.
    b.menus.refresh({.hasTracks = true, .groupsByAlbum = true, .showsDestinations = false});
    EXPECT_TRUE(b.menus.action(Item::analyze)->isEnabled());
    EXPECT_TRUE(b.menus.action(Item::clearPlaylist)->isEnabled());
    EXPECT_TRUE(b.menus.action(Item::groupByAlbum)->isChecked());
    EXPECT_FALSE(b.menus.action(Item::showDestinations)->isChecked());
}

TEST(MainMenuBar, choosingAToggleRunsItAndLeavesTheCheckMarkToTheState)
{
    Bar b;
    b.menus.refresh({.hasTracks = true, .groupsByAlbum = false});
    // trigger() flips the mark of a checkable QAction before anyone hears of it, so the menu bar
    // has to set it back for the check below to hold.
    b.menus.action(Item::groupByAlbum)->trigger();
    ASSERT_EQ(b.ran, std::vector<Item>{Item::groupByAlbum});
    // Grouping may not take effect (the sort decides), so the mark waits for the state.
    EXPECT_FALSE(b.menus.action(Item::groupByAlbum)->isChecked());
    b.menus.refresh({.hasTracks = true, .groupsByAlbum = true});
    EXPECT_TRUE(b.menus.action(Item::groupByAlbum)->isChecked());
}

TEST(MainMenuBar, runsEnabledItemsByTheirKeys)
{
    Bar b;
    EXPECT_TRUE(b.menus.runKey({ch(u"o"), command}));
    EXPECT_TRUE(b.menus.runKey({ch(u"d"), shift | command}));
    EXPECT_FALSE(b.menus.runKey({ch(u"x"), command})) << "cut is disabled without a text field";
    EXPECT_FALSE(b.menus.runKey({ch(u"z"), command})) << "nothing to undo";
    EXPECT_TRUE(b.menus.runFunctionKey(11));
    EXPECT_FALSE(b.menus.runFunctionKey(5));
    // Six keys were tried and three ran; a refused key must leave nothing in the list.
    EXPECT_EQ(b.ran, (std::vector<Item>{Item::open, Item::showDestinations, Item::fullScreen}));
}

TEST(MainMenuBar, theEditKeysOfAFocusedTextFieldStayWithIt)
{
    Bar b;
    // Undo is enabled here, and Ctrl+Z runs it further down, so its refusal in the loop comes from
    // the second argument, not from a disabled item.
    b.menus.refresh({.canUndo = true, .editsText = true});
    for (const KeyStroke &stroke : {KeyStroke{ch(u"z"), command}, KeyStroke{ch(u"c"), command},
                                    KeyStroke{ch(u"v"), command}, KeyStroke{ch(u"a"), command}})
        EXPECT_FALSE(b.menus.runKey(stroke, true)) << stroke.displayText().toStdString();
    EXPECT_TRUE(b.ran.empty());
    // The same keys without a field run the items, and the other items' keys run while one is.
    EXPECT_TRUE(b.menus.runKey({ch(u"z"), command}, false));
    EXPECT_TRUE(b.menus.runKey({ch(u"w"), command}, true));
    EXPECT_EQ(b.ran, (std::vector<Item>{Item::undo, Item::closeWindow}));
    // Chosen from the menu, the clipboard items run for the field.
    b.menus.action(Item::copy)->trigger();
    EXPECT_EQ(b.ran.back(), Item::copy);
}

TEST(MainMenuBar, anItemHandedOverIsLeftToItsOwner)
{
    Bar b;
    QAction *update = b.menus.handOver(Item::checkForUpdates);
    ASSERT_EQ(update, b.menus.action(Item::checkForUpdates));
    update->setEnabled(true);
    // This state would disable the item if refresh() still governed it. After handOver() neither
    // its enabled state nor its trigger passes through the menu bar.
    b.menus.refresh({.hasTracks = true, .canCheckForUpdates = false});
    EXPECT_TRUE(update->isEnabled());
    update->trigger();
    EXPECT_TRUE(b.ran.empty());
}

} // namespace
} // namespace moravel
