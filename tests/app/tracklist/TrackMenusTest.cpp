// The track list's menus as data: what the row menu offers for each kind of selection, the
// destinations by how their slots resolve, the ratings, the keys shown beside the commands,
// and the header menu's columns.
#include "app/tracklist/TrackMenus.h"
#include "tests/app/TrackTableTestSupport.h"

#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::VisibleList;
using Entry = TrackMenus::Entry;
using ActionKind = TrackMenuAction::Kind;
using Resolution = DestinationSlot::Resolution;

namespace {

// The titles of a menu's entries, separators as "—".
std::vector<QString> titles(const std::vector<Entry> &entries)
{
    std::vector<QString> list;
    for (const Entry &e : entries)
        list.push_back(e.kind == Entry::Kind::separator ? QStringLiteral("—") : e.title);
    return list;
}

// The first entry with this title at the given level; submenus are not searched, so an item inside
// one takes a second call on its parent's submenu. The reference points into the vector passed in,
// which must outlive it: a menu built inside the call lasts only to the end of that full
// expression.
const Entry &titled(const std::vector<Entry> &entries, const QString &title)
{
    for (const Entry &e : entries)
        if (e.title == title)
            return e;
    // Static, so the reference returned after a miss stays valid. ADD_FAILURE fails the test
    // without ending it, and the caller goes on with this blank entry.
    static const Entry none;
    ADD_FAILURE() << "no entry " << title.toStdString();
    return none;
}

// Facts for a selection of count tracks with the default keys and no destinations set. A rating of
// 0 stands for an unrated track, so by default nothing in the selection has a rating to clear. The
// convert summary becomes the title of the first item under "Convert to".
TrackMenus::RowMenuFacts facts(int count, bool allHeard = false, QSet<int> ratings = {0})
{
    TrackMenus::RowMenuFacts f;
    f.count = count;
    f.allHeard = allHeard;
    f.ratings = std::move(ratings);
    f.bindings = KeyBindings::defaults();
    f.convertSummary = QStringLiteral("FLAC");
    return f;
}

TEST(TrackMenusTest, theRowMenuSpeaksOfTheSelectionsSize)
{
    struct Case {
        int count;
        std::vector<QString> expected;
    };
    // One track goes unnumbered; from the second row on, the number stands in the titles of copy,
    // move, convert, remove, trash and heard. The other items read the same for both sizes, apart
    // from Play, which turns into "Play the First".
    const Case cases[] = {
        {1,
         {"Play", "Open Containing Folder", "—", "Copy to", "Move to", "Convert to", "—", "Remove from Playlist", "Move to Trash",
          "—", "Mark as Heard", "Rating", "—", "Analyze Key and BPM…", "Rename from Tags…", "Properties…"}},
        {3,
         {"Play the First", "Open Containing Folder", "—", "Copy 3 Tracks to", "Move 3 Tracks to", "Convert 3 Tracks to", "—",
          "Remove 3 Tracks from Playlist", "Move 3 Tracks to Trash", "—", "Mark 3 Tracks as Heard", "Rating", "—",
          "Analyze Key and BPM…", "Rename from Tags…", "Properties…"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(titles(TrackMenus::rowMenu(facts(c.count))), c.expected) << c.count;
    // The count brings its own leading space and is empty for 0 and 1, so it can follow a verb
    // directly: "Copy" and " 12 Tracks" need no special case for a single track.
    EXPECT_EQ(TrackMenus::countText(0), "");
    EXPECT_EQ(TrackMenus::countText(1), "");
    EXPECT_EQ(TrackMenus::countText(12), " 12 Tracks");
}

TEST(TrackMenusTest, eachCommandCarriesItsActionAndSymbol)
{
    // Two tracks, both heard: the titles below carry the number 2, and the heard item offers the
    // way back, markHeard(false).
    const auto menu = TrackMenus::rowMenu(facts(2, true));
    struct Case {
        QString title;
        TrackMenuAction action;
        QString symbol;
    };
    const Case cases[] = {
        {"Play the First", TrackMenuAction::plain(ActionKind::play), "play.fill"},
        {"Open Containing Folder", TrackMenuAction::plain(ActionKind::reveal), "folder"},
        {"Remove 2 Tracks from Playlist", TrackMenuAction::plain(ActionKind::removeFromPlaylist), ""},
        {"Move 2 Tracks to Trash", TrackMenuAction::plain(ActionKind::trash), "trash"},
        {"Mark 2 Tracks as Not Heard", TrackMenuAction::markHeard(false), ""},
        {"Analyze Key and BPM…", TrackMenuAction::plain(ActionKind::analyzeMusic), ""},
        {"Rename from Tags…", TrackMenuAction::plain(ActionKind::renameFromTags), ""},
        {"Properties…", TrackMenuAction::plain(ActionKind::properties), ""},
    };
    for (const Case &c : cases) {
        const Entry &e = titled(menu, c.title);
        EXPECT_EQ(e.action, c.action) << c.title.toStdString();
        EXPECT_EQ(e.symbol, c.symbol) << c.title.toStdString();
        EXPECT_TRUE(e.enabled);
    }
    // These entries only open a submenu: they have a symbol but no action of their own.
    for (const auto &[title, symbol] : std::vector<std::pair<QString, QString>>{
             {"Copy 2 Tracks to", "doc.on.doc"}, {"Move 2 Tracks to", "arrow.right.to.line"},
             {"Convert 2 Tracks to", "arrow.triangle.2.circlepath"}, {"Rating", "star"}}) {
        EXPECT_EQ(titled(menu, title).kind, Entry::Kind::submenu);
        EXPECT_EQ(titled(menu, title).symbol, symbol);
        EXPECT_FALSE(titled(menu, title).action);
    }
    // A reference into menu, which stays alive to the end of the test. In its submenu, index 1 is
    // the separator, so the two commands are at 0 and 2.
    const Entry &convert = titled(menu, "Convert 2 Tracks to");
    EXPECT_EQ(titles(convert.submenu), (std::vector<QString>{"FLAC", "—", "Options…"}));
    EXPECT_EQ(convert.submenu[0].action, TrackMenuAction::plain(ActionKind::convertLast));
    EXPECT_EQ(convert.submenu[0].toolTip, "Last settings used");
    EXPECT_EQ(convert.submenu[2].action, TrackMenuAction::plain(ActionKind::convertOptions));
}

TEST(TrackMenusTest, theKeysShownAreTheUsersOwn)
{
    TrackMenus::RowMenuFacts f = facts(1);
    auto menu = TrackMenus::rowMenu(f);
    EXPECT_EQ(titled(menu, "Remove from Playlist").keyHint, "Ctrl+Backspace");
    EXPECT_EQ(titled(menu, "Move to Trash").keyHint, "Ctrl+Alt+Backspace");
    EXPECT_EQ(titled(menu, "Properties…").keyHint, "Ctrl+I");
    // The stars are one level down, hence the nested lookup: first the Rating entry, then the item
    // in its submenu.
    EXPECT_EQ(titled(titled(menu, "Rating").submenu, "4 Stars").keyHint, "Alt+4");
    EXPECT_EQ(titled(titled(menu, "Rating").submenu, "Clear Rating").keyHint, "Alt+0");

    // One command gets a new stroke and another loses its own. The first must show the new stroke
    // in place of the default, the second an empty hint while its entry stays in the menu.
    f.bindings.assign(KeyStroke{KeyStroke::Key::characterKey("t"), KeyModifiers::command()}, "trash");
    f.bindings.unbind("properties");
    // Built again because the changed bindings reach the entries only through rowMenu; the menu
    // made above still holds the default hints.
    menu = TrackMenus::rowMenu(f);
    EXPECT_EQ(titled(menu, "Move to Trash").keyHint, "Ctrl+T");
    EXPECT_EQ(titled(menu, "Properties…").keyHint, "");
    // Qt menus show what follows a tab in an item's text as its shortcut, so the hint is joined to
    // the title with one.
    EXPECT_EQ(TrackMenus::itemText("Move to Trash", "Ctrl+T"), "Move to Trash\tCtrl+T");
}

TEST(TrackMenusTest, theHeardItemMarksHeardUnlessEveryTrackIs)
{
    VisibleList list = VisibleList::of(4);
    list.groupBy({4});
    TrackTableState state;
    state.update(list.value(), {});
    // Rows: header 0, tracks 1 to 4.
    const QSet<QUrl> heard{list.url(0), list.url(1)};
    struct Case {
        std::vector<int> rows;
        int count;
        bool allHeard;
    };
    // Row r shows track r - 1, so rows 1 and 2 are the heard tracks. Row 3 adds an unheard one and
    // turns allHeard off. An empty selection does not count as all heard, and header row 0 is left
    // out: {0, 1} gives a count of 1, still all heard.
    const Case cases[] = {
        {{}, 0, false}, {{1}, 1, true}, {{1, 2}, 2, true}, {{1, 2, 3}, 3, false}, {{0, 1}, 1, true},
    };
    for (const Case &c : cases) {
        const TrackMenus::RowMenuFacts f = TrackMenus::selectionFacts(state, c.rows, heard);
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(f.allHeard, c.allHeard) << c.rows.size();
    }
    EXPECT_EQ(titled(TrackMenus::rowMenu(facts(1, true)), "Mark as Not Heard").action, TrackMenuAction::markHeard(false));
    EXPECT_EQ(titled(TrackMenus::rowMenu(facts(0)), "Mark as Heard").action, TrackMenuAction::markHeard(true));
}

TEST(TrackMenusTest, theRatingsCheckOnlyARatingAllTracksShare)
{
    struct Case {
        QSet<int> ratings;
        std::optional<QString> checked;
        bool clearEnabled;
    };
    // Ratings is the set of different values in the selection. {4, 5} has no shared value, so
    // nothing is checked; {3} checks "3 Stars". Clearing is off only when the set is just {0}: in
    // {0, 2} one rated track is enough to enable it.
    const Case cases[] = {
        {{4, 5}, std::nullopt, true},
        {{0}, std::nullopt, false},
        {{3}, "3 Stars", true},
        {{1}, "1 Star", true},
        {{0, 2}, std::nullopt, true},
    };
    for (const Case &c : cases) {
        const auto menu = TrackMenus::rowMenu(facts(2, false, c.ratings));
        const Entry &rating = titled(menu, "Rating");
        EXPECT_EQ(titles(rating.submenu),
                  (std::vector<QString>{"5 Stars", "4 Stars", "3 Stars", "2 Stars", "1 Star", "—", "Clear Rating"}));
        for (const Entry &e : rating.submenu) {
            if (e.checkable) {
                // An empty optional equals no title, so a case with nullopt demands that each
                // checkable item is unchecked.
                EXPECT_EQ(e.checked, c.checked == e.title) << e.title.toStdString();
            }
        }
        EXPECT_EQ(titled(rating.submenu, "Clear Rating").enabled, c.clearEnabled);
        // Clearing is the same action as rating, with 0 for the stars.
        EXPECT_EQ(titled(rating.submenu, "Clear Rating").action, TrackMenuAction::rate(0));
        EXPECT_EQ(titled(rating.submenu, "2 Stars").action, TrackMenuAction::rate(2));
    }
}

TEST(TrackMenusTest, destinationsShowHowTheirSlotsResolve)
{
    // Slots 1, 3 and 6 are left unassigned, so an item's position in the submenu differs from its
    // slot number: "Needs a grant" is item 1 but slot 2.
    const std::vector<MenuDestination> assigned = {
        {0, "Keepers", Resolution::Kind::available, TransferMode::copy},
        {2, "Needs a grant", Resolution::Kind::needsAccess, TransferMode::copy},
        {4, "On a stick", Resolution::Kind::driveNotConnected, TransferMode::copy},
        {5, "Gone", Resolution::Kind::missing, TransferMode::copy},
        {7, "Not looked at yet", std::nullopt, TransferMode::copy},
    };
    const KeyBindings &keys = KeyBindings::defaults();
    const Entry copy = TrackMenus::destinationSubmenu("Copy to", "doc.on.doc", TransferMode::copy, assigned, keys);
    EXPECT_EQ(titles(copy.submenu), (std::vector<QString>{"Keepers", "Needs a grant", "On a stick", "Gone",
                                                          "Not looked at yet", "—", "Choose Folder…"}));
    struct Case {
        int item;
        bool enabled;
        QString toolTip;
        int slot;
    };
    // Slots count from 0 and their keys from 1, so slot 2 shows Ctrl+3. A slot that needs access
    // stays enabled, as an available one does. A missing folder or unconnected drive is disabled
    // with the reason as its tooltip, and a slot not resolved yet is disabled without one.
    const Case cases[] = {
        {0, true, "Ctrl+1", 0}, {1, true, "Ctrl+3", 2}, {2, false, "Drive not connected", 4},
        {3, false, "Folder not found", 5}, {4, false, "", 7},
    };
    for (const Case &c : cases) {
        const Entry &e = copy.submenu[size_t(c.item)];
        EXPECT_EQ(e.enabled, c.enabled) << e.title.toStdString();
        EXPECT_EQ(e.toolTip, c.toolTip) << e.title.toStdString();
        EXPECT_EQ(e.action, TrackMenuAction::send(c.slot, TransferMode::copy));
    }
    EXPECT_EQ(copy.submenu.back().action, TrackMenuAction::chooseFolder(TransferMode::copy));
    EXPECT_TRUE(copy.submenu.back().enabled);

    // The facts name no destinations, which leaves only the folder chooser; it carries the mode of
    // its own submenu, here move.
    const auto menu = TrackMenus::rowMenu(facts(1));
    const Entry &move = titled(menu, "Move to");
    EXPECT_EQ(titles(move.submenu), (std::vector<QString>{"Choose Folder…"})) << "no slot, no separator";
    EXPECT_EQ(move.submenu[0].action, TrackMenuAction::chooseFolder(TransferMode::move));
}

// A slot's send key does what the slot does; its opposite key does the other. Each item shows
// the stroke that does what the item says, or none when no stroke does.
TEST(TrackMenusTest, aDestinationShowsTheKeyThatSendsTheWayItsSubmenuDoes)
{
    KeyBindings keys = KeyBindings::defaults();
    // Binding names count slots from 1, so "send.1" belongs to slot 0 below. Both texts are
    // dereferenced unchecked and read before the unbind further down, so the defaults must bind
    // both names.
    const QString sendOne = *keys.shortcutText("send.1"), flipOne = *keys.shortcutText("send.1.opposite");
    // Were the two strokes equal, the cases below could not tell which of them an item shows.
    ASSERT_NE(sendOne, flipOne);
    struct Case {
        const char *name;
        TransferMode slotMode;
        TransferMode submenuMode;
        QString toolTip;
    };
    // Equal modes give the send key, different modes the opposite key. The action, in contrast,
    // takes the submenu's mode whatever the slot's is.
    const Case cases[] = {
        {"copy into a copy slot", TransferMode::copy, TransferMode::copy, sendOne},
        {"move into a move slot", TransferMode::move, TransferMode::move, sendOne},
        {"copy into a move slot", TransferMode::move, TransferMode::copy, flipOne},
        {"move into a copy slot", TransferMode::copy, TransferMode::move, flipOne},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MenuDestination> slot{{0, "Keepers", Resolution::Kind::available, c.slotMode}};
        const Entry submenu = TrackMenus::destinationSubmenu("To", "doc.on.doc", c.submenuMode, slot, keys);
        EXPECT_EQ(submenu.submenu[0].toolTip, c.toolTip);
        EXPECT_EQ(submenu.submenu[0].action, TrackMenuAction::send(0, c.submenuMode));
    }

    // Without an opposite key, the item that would need it shows none.
    keys.unbind("send.1.opposite");
    const std::vector<MenuDestination> moveSlot{{0, "Keepers", Resolution::Kind::available, TransferMode::move}};
    EXPECT_EQ(TrackMenus::destinationSubmenu("Copy to", "doc.on.doc", TransferMode::copy, moveSlot, keys).submenu[0].toolTip,
              "");
    // The same slot in the submenu that matches its mode keeps the plain send key: losing the
    // opposite key affects only items that need it.
    EXPECT_EQ(TrackMenus::destinationSubmenu("Move to", "arrow.right.to.line", TransferMode::move, moveSlot, keys)
                  .submenu[0]
                  .toolTip,
              sendOne);
}

TEST(TrackMenusTest, menuTextsArePlain)
{
    // In Qt menus a single ampersand marks the next character as the mnemonic and is not drawn;
    // doubled, it shows as one. A tab within a title becomes a space, so that the only tab left is
    // the one before the key.
    EXPECT_EQ(TrackMenus::itemText("Drum & Bass"), "Drum && Bass");
    EXPECT_EQ(TrackMenus::itemText("A\tB", "Ctrl+1"), "A B\tCtrl+1");
}

TEST(TrackMenusTest, theHeaderMenuOffersEveryColumnButTitleAndSmallCover)
{
    // The set holds the hidden columns, and the flag says whether covers are shown. Title and
    // small cover must be absent from the names below.
    const auto items = TrackMenus::headerMenu({TrackColumn::album, TrackColumn::rating}, false);
    std::vector<QString> names;
    for (const auto &item : items)
        names.push_back(item.title);
    EXPECT_EQ(names, (std::vector<QString>{"Covers", "# (folder order)", "Artist", "Time", "BPM", "Key", "Format",
                                           "Bitrate", "kHz", "Size", "Genre", "Album", "Year", "File name", "Date added",
                                           "Comment", "LUFS", "Cutoff", "Rating"}));
    for (const auto &item : items) {
        // The cover column counts as hidden here although it is not in the set, because the flag
        // passed above is false.
        const bool hidden = item.column == TrackColumn::album || item.column == TrackColumn::rating ||
                            item.column == TrackColumn::cover;
        EXPECT_EQ(item.checked, !hidden) << item.title.toStdString();
    }
    // The reverse case: the column is in the hidden set but the flag is true, and the item is
    // checked. front() relies on Covers being the first item, as the list of names above requires.
    EXPECT_TRUE(TrackMenus::headerMenu({TrackColumn::cover}, true).front().checked)
        << "covers follow the setting, not the column";
}

} // namespace
