#include "app/window/MenuCommands.h"

#include "tests/support/KeyShorthand.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace moravel {
namespace {

using namespace test::keys;
using MenuCommands::Item;
using MenuCommands::State;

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
    ASSERT_EQ(bar.size(), 4u);
    EXPECT_EQ(bar[0].title, "File");
    EXPECT_EQ(menuLines(bar[0]), (QStringList{"Open…\t⌘O", "---", "Analyze Key and BPM…", "---", "Clear Playlist",
                                              "---", "Quit Moravel Player\t⌘Q"}));
    EXPECT_EQ(bar[1].title, "Edit");
    EXPECT_EQ(menuLines(bar[1]), (QStringList{"Settings…\t⌘,"}));
    EXPECT_EQ(bar[2].title, "View");
    EXPECT_EQ(menuLines(bar[2]), (QStringList{"Group by Album", "Show Destinations\t⇧⌘D"}));
    EXPECT_EQ(bar[3].title, "Help");
    EXPECT_EQ(menuLines(bar[3]),
              (QStringList{"Keyboard Guide\t⇧⌘/", "---", "Check for Updates…", "About Moravel Player"}));
}

TEST(MenuCommands, enabledStatesFollowThePlaylist)
{
    struct Row {
        Item item;
        bool emptyPlaylist;
        bool withTracks;
    };
    const Row rows[] = {
        {Item::open, true, true},           {Item::analyze, false, true},   {Item::clearPlaylist, false, true},
        {Item::quit, true, true},           {Item::settings, true, true},   {Item::groupByAlbum, true, true},
        {Item::showDestinations, true, true}, {Item::keyboardGuide, true, true}, {Item::about, true, true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(MenuCommands::isEnabled(row.item, State{.hasTracks = false}), row.emptyPlaylist)
            << MenuCommands::title(row.item).toStdString();
        EXPECT_EQ(MenuCommands::isEnabled(row.item, State{.hasTracks = true}), row.withTracks)
            << MenuCommands::title(row.item).toStdString();
    }
}

TEST(MenuCommands, updateCheckIsEnabledOnlyWhenOneCanStart)
{
    EXPECT_FALSE(MenuCommands::isEnabled(Item::checkForUpdates, State{.hasTracks = true}));
    EXPECT_TRUE(MenuCommands::isEnabled(Item::checkForUpdates, State{.canCheckForUpdates = true}));
}

TEST(MenuCommands, checkMarksShowGroupingInEffectAndTheDestinationsPanel)
{
    EXPECT_TRUE(MenuCommands::isToggle(Item::groupByAlbum));
    EXPECT_TRUE(MenuCommands::isToggle(Item::showDestinations));
    EXPECT_FALSE(MenuCommands::isToggle(Item::keyboardGuide));

    EXPECT_FALSE(MenuCommands::isChecked(Item::groupByAlbum, State{.showsDestinations = true}));
    EXPECT_TRUE(MenuCommands::isChecked(Item::groupByAlbum, State{.groupsByAlbum = true}));
    EXPECT_TRUE(MenuCommands::isChecked(Item::showDestinations, State{.showsDestinations = true}));
    EXPECT_FALSE(MenuCommands::isChecked(Item::showDestinations, State{.groupsByAlbum = true}));
}

TEST(MenuCommands, findTheItemOfAKey)
{
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"o"), command}), Item::open);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"d"), shift | command}), Item::showDestinations);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"?"), shift | command}), Item::keyboardGuide);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u","), command}), Item::settings);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"q"), command}), Item::quit);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"o"), none}), std::nullopt);
    EXPECT_EQ(MenuCommands::itemForKey({ch(u"d"), command}), std::nullopt);
}

} // namespace
} // namespace moravel
