/*
 * Checks the menu table and the rules around it: what each menu lists and in what order, when an
 * item is enabled or checked, and which stroke leads to which item. The checks share one pattern:
 * an Item and, where conditions matter, a State built in place with just the flags under test set.
 * Flags left out keep their defaults, and the expectations count on those meaning "off". Most
 * cases sit in tables run by a loop, with the item's title added to a failure to tell the rows
 * apart.
 */
#include "app/window/MenuCommands.h"

#include "tests/support/KeyShorthand.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace moravel {
namespace {

using namespace test::keys;
using MenuCommands::Item;
using MenuCommands::State;

// Flattens a menu to one string per entry, so a single comparison covers order, separators, titles
// and keys together. A separator is answered first, and entry.item is dereferenced only for the
// other entries.
QStringList menuLines(const MenuCommands::Menu &menu)
{
    QStringList lines;
    for (const MenuCommands::Entry &entry : menu.entries)
        lines << (entry.isSeparator() ? QStringLiteral("---") : MenuCommands::menuText(*entry.item));
    return lines;
}

TEST(MenuCommands, lineUpFileEditViewHelpWithTheirKeysAsText)
{
    const auto &bar = MenuCommands::menus();
    // Asserted rather than expected, because the lines below index bar[0] to bar[3] and would read
    // past the end of a shorter list.
    ASSERT_EQ(bar.size(), 4u);
    EXPECT_EQ(bar[0].title, "File");
    // The part after the tab is the key, which Qt menus set in a column of their own. An item
    // without a key, such as "Clear Playlist", must have no tab at all.
    EXPECT_EQ(menuLines(bar[0]), (QStringList{"Open…\tCtrl+O", "---", "Analyze Key and BPM…", "---", "Clear Playlist",
                                              "---", "Close Window\tCtrl+W", "Quit Moravel Player\tCtrl+Q"}));
    EXPECT_EQ(bar[1].title, "Edit");
    EXPECT_EQ(menuLines(bar[1]), (QStringList{"Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z", "---", "Cut\tCtrl+X", "Copy\tCtrl+C",
                                              "Paste\tCtrl+V", "Select All\tCtrl+A", "---", "Settings…\tCtrl+,"}));
    EXPECT_EQ(bar[2].title, "View");
    EXPECT_EQ(menuLines(bar[2]),
              (QStringList{"Group by Album", "Show Destinations\tCtrl+Shift+D", "---", "Full Screen\tF11"}));
    EXPECT_EQ(bar[3].title, "Help");
    EXPECT_EQ(menuLines(bar[3]),
              (QStringList{"Keyboard Guide\tCtrl+Shift+/", "---", "Check for Updates…", "About Moravel Player"}));
}

TEST(MenuCommands, enabledStatesFollowThePlaylist)
{
    struct Row {
        Item item;
        bool emptyPlaylist;
        bool withTracks;
    };
    // Only analyze and clearPlaylist differ between the two columns. The other rows make sure that
    // an empty playlist doesn't switch off items that have no need of tracks.
    const Row rows[] = {
        {Item::open, true, true},           {Item::analyze, false, true},   {Item::clearPlaylist, false, true},
        {Item::closeWindow, true, true},    {Item::quit, true, true},       {Item::settings, true, true},
        {Item::groupByAlbum, true, true},   {Item::showDestinations, true, true}, {Item::keyboardGuide, true, true},
        {Item::about, true, true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(MenuCommands::isEnabled(row.item, State{.hasTracks = false}), row.emptyPlaylist)
            << MenuCommands::title(row.item).toStdString();
        EXPECT_EQ(MenuCommands::isEnabled(row.item, State{.hasTracks = true}), row.withTracks)
            << MenuCommands::title(row.item).toStdString();
    }
}

TEST(MenuCommands, theStandardItemsFollowTheHistoryTheFocusedFieldAndTheWindow)
{
    struct Row {
        Item item;
        State state;
        bool enabled;
    };
    // Several rows set a flag that must not help: canRedo and editsText together still leave undo
    // disabled, and canUndo enables neither redo nor cut. Select All is the one item here with two
    // separate grounds, tracks in the playlist or a text field being edited, and either is enough.
    const Row rows[] = {
        {Item::undo, State{}, false},
        {Item::undo, State{.canUndo = true}, true},
        {Item::undo, State{.canRedo = true, .editsText = true}, false},
        {Item::redo, State{.canUndo = true}, false},
        {Item::redo, State{.canRedo = true}, true},
        {Item::cut, State{.canUndo = true}, false},
        {Item::cut, State{.editsText = true}, true},
        {Item::copy, State{.editsText = true}, true},
        {Item::paste, State{.hasTracks = true}, false},
        {Item::paste, State{.editsText = true}, true},
        {Item::selectAll, State{}, false},
        {Item::selectAll, State{.hasTracks = true}, true},
        {Item::selectAll, State{.editsText = true}, true},
        {Item::fullScreen, State{}, true},
        {Item::fullScreen, State{.isCompact = true}, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(MenuCommands::isEnabled(row.item, row.state), row.enabled) << MenuCommands::title(row.item).toStdString();

    EXPECT_TRUE(MenuCommands::isToggle(Item::fullScreen));
    EXPECT_TRUE(MenuCommands::isChecked(Item::fullScreen, State{.isFullScreen = true}));
    // Another toggle's flag is set here, so a check mark reading the wrong field would show up.
    EXPECT_FALSE(MenuCommands::isChecked(Item::fullScreen, State{.showsDestinations = true}));
}

TEST(MenuCommands, aFocusedTextFieldKeepsItsOwnEditKeys)
{
    // These six yield to a focused field. Settings, in the list below, sits in the same Edit menu
    // and doesn't, so the answer goes by item and not by menu.
    for (Item item : {Item::undo, Item::redo, Item::cut, Item::copy, Item::paste, Item::selectAll})
        EXPECT_TRUE(MenuCommands::leavesKeyToTextField(item)) << MenuCommands::title(item).toStdString();
    for (Item item : {Item::open, Item::closeWindow, Item::quit, Item::settings, Item::showDestinations, Item::fullScreen})
        EXPECT_FALSE(MenuCommands::leavesKeyToTextField(item)) << MenuCommands::title(item).toStdString();
}

TEST(MenuCommands, updateCheckIsEnabledOnlyWhenOneCanStart)
{
    // Having tracks is no ground for this item; canCheckForUpdates alone decides, even with an
    // empty playlist.
    EXPECT_FALSE(MenuCommands::isEnabled(Item::checkForUpdates, State{.hasTracks = true}));
    EXPECT_TRUE(MenuCommands::isEnabled(Item::checkForUpdates, State{.canCheckForUpdates = true}));
}

TEST(MenuCommands, checkMarksShowGroupingInEffectAndTheDestinationsPanel)
{
    EXPECT_TRUE(MenuCommands::isToggle(Item::groupByAlbum));
    EXPECT_TRUE(MenuCommands::isToggle(Item::showDestinations));
    EXPECT_FALSE(MenuCommands::isToggle(Item::keyboardGuide));

    // Each toggle is tried with its own flag and with the other's, so swapped fields would fail in
    // both directions.
    EXPECT_FALSE(MenuCommands::isChecked(Item::groupByAlbum, State{.showsDestinations = true}));
    EXPECT_TRUE(MenuCommands::isChecked(Item::groupByAlbum, State{.groupsByAlbum = true}));
    EXPECT_TRUE(MenuCommands::isChecked(Item::showDestinations, State{.showsDestinations = true}));
    EXPECT_FALSE(MenuCommands::isChecked(Item::showDestinations, State{.groupsByAlbum = true}));
}

TEST(MenuCommands, findTheItemOfAKey)
{
    // The command modifier here is what the menu texts spell as Ctrl.
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"o"), command}), Item::open);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"d"), shift | command}), Item::showDestinations);
    // The stroke carries the character typed with Shift, "?", while the menu text names the key as
    // "/": on a US keyboard both are the same key press.
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"?"), shift | command}), Item::keyboardGuide);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u","), command}), Item::settings);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"q"), command}), Item::quit);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"w"), command}), Item::closeWindow);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"z"), command}), Item::undo);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"z"), shift | command}), Item::redo);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"x"), command}), Item::cut);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"c"), command}), Item::copy);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"v"), command}), Item::paste);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"a"), command}), Item::selectAll);
    // Modifiers must match exactly. A missing command, a missing Shift or an extra option finds
    // nothing, rather than falling back to the nearest item.
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"o"), none}), std::nullopt);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"d"), command}), std::nullopt);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"z"), option | command}), std::nullopt);

    // Function keys have a lookup of their own, by number: 11 stands for F11.
    EXPECT_EQ(MenuCommands::itemForFunctionKey(11), Item::fullScreen);
    EXPECT_EQ(MenuCommands::itemForFunctionKey(12), std::nullopt);
    EXPECT_EQ(MenuCommands::keyText(Item::fullScreen), "F11");
    EXPECT_EQ(MenuCommands::keyText(Item::analyze), "");
}

} // namespace
} // namespace moravel
