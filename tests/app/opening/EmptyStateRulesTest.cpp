/*
 * These tests check the rules behind the screen for an empty playlist and the overlays around it:
 * the table of keys, the request for folder access, the rows of recent folders, the drop zones and
 * the text for a filter without matches. Each rule takes plain values and returns a text or a
 * small struct, so no widget or session is needed. The key table is read from a set of bindings,
 * and changing those shows which rows follow them.
 */
#include "app/opening/EmptyStateRules.h"
#include "core/commands/KeyBindings.h"
#include "tests/support/KeyShorthand.h"

#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Keeps only the key texts, for the tests where rows change or vanish and the descriptions do not
// matter.
std::vector<QString> keysOf(const std::vector<EmptyStateRules::KeyRow> &rows)
{
    std::vector<QString> keys;
    for (const EmptyStateRules::KeyRow &row : rows)
        keys.push_back(row.keys);
    return keys;
}

} // namespace

TEST(EmptyStateRules, keysToKnowWithTheDefaultBindings)
{
    const std::vector<EmptyStateRules::KeyRow> expected = {
        {"Space", "Play or pause"},
        {"1–9", "Jump to 10% to 90% of the track"},
        {"← →", "Back or forward 10 seconds"},
        {"Alt+→", "Next track (Alt+← for the previous one)"},
        {"Ctrl+Alt+Backspace", "Move to Trash and play the next"},
        {"Backspace", "Remove from the playlist (files stay)"},
        {"Ctrl+1–9", "Send to a destination folder"},
        {"Ctrl+Z", "Undo the last file action"},
    };
    EXPECT_EQ(EmptyStateRules::keyRows(KeyBindings::defaults()), expected);
}

// Of the eight rows, two are worked out from the bindings. Each of them disappears when no text
// can be given for it.
TEST(EmptyStateRules, onlyTheTrashAndSendRowsFollowTheBindings)
{
    using namespace keys;
    KeyBindings changed = KeyBindings::defaults();
    // The fixed rows stay as they are even when their actions are bound elsewhere.
    changed.assign({Key::characterKey("p"), none}, "playPause");
    // The modifier called control is written as Super in these texts, so this reads "Super+T".
    changed.assign({Key::characterKey("t"), control}, "trash");
    // All nine keys get the same new modifiers, so they still form one run and fit in one row as
    // "Shift+Super+1–9".
    for (int n = 1; n <= 9; ++n)
        changed.assign({Key::characterKey(QString::number(n)), control | shift}, "send." + QString::number(n));
    EXPECT_EQ(keysOf(EmptyStateRules::keyRows(changed)),
              (std::vector<QString>{"Space", "1–9", "← →", "Alt+→", "Super+T", "Backspace", "Shift+Super+1–9", "Ctrl+Z"}));

    KeyBindings without = KeyBindings::defaults();
    // With no key for the trash its row goes, and the other seven stay in their order.
    without.unbind("trash");
    EXPECT_EQ(keysOf(EmptyStateRules::keyRows(without)), (std::vector<QString>{"Space", "1–9", "← →", "Alt+→", "Backspace", "Ctrl+1–9", "Ctrl+Z"}));

    // One send key out of the run: no single text says them all.
    KeyBindings broken = KeyBindings::defaults();
    broken.assign({Key::characterKey("5"), option}, "send.5");
    EXPECT_EQ(keysOf(EmptyStateRules::keyRows(broken)), (std::vector<QString>{"Space", "1–9", "← →", "Alt+→", "Ctrl+Alt+Backspace", "Backspace", "Ctrl+Z"}));
    // Having no key at all for one of the nine breaks the run as well: the send row stays away and
    // seven rows are left.
    broken.unbind("send.5");
    EXPECT_EQ(EmptyStateRules::keyRows(broken).size(), 7u);
}

// One folder is named, two are both named, and from three on only the first is, with a count of
// the others.
TEST(EmptyStateRules, accessExplanationNamesOneTwoOrThreeFolders)
{
    const auto folder = [](const char *path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    const QString tail = ". This edition of Moravel opens only folders you give it. Grant access once and it remembers them.";
    // A request holds the folders and then the number of tracks, which need not match: three
    // folders can go with 340 tracks.
    struct Case {
        AccessRequest request;
        QString expected;
    };
    // Three folders give "“Music” and 2 more folders", 3 less the one named. Only a count of 1
    // takes the singular, so 0 reads "0 tracks", and a slash at the end of a path does not empty
    // the folder's name.
    const std::vector<Case> cases = {
        {{{folder("/home/me/Music/Promos")}, 1}, "Your playlist has 1 track in “Promos”" + tail},
        {{{folder("/home/me/Music/Promos"), folder("/media/me/Ext/Week 12")}, 2},
         "Your playlist has 2 tracks in “Promos” and “Week 12”" + tail},
        {{{folder("/home/me/Music"), folder("/a/B"), folder("/a/C")}, 340},
         "Your playlist has 340 tracks in “Music” and 2 more folders" + tail},
        {{{folder("/home/me/Music/Promos/")}, 0}, "Your playlist has 0 tracks in “Promos”" + tail},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EmptyStateRules::accessExplanation(c.request), c.expected);
}

// The row uses one fixed word, so a count of 1 reads "1 tracks", unlike the access text above.
TEST(EmptyStateRules, recentRowSaysTracksForAnyCountAndWhyItCannotOpen)
{
    EXPECT_EQ(EmptyStateRules::recentRowLook(1, true), (EmptyStateRules::RecentRowLook{"folder", ThemeColour::ink, "1 tracks", true}));
    EXPECT_EQ(EmptyStateRules::recentRowLook(1240, true), (EmptyStateRules::RecentRowLook{"folder", ThemeColour::ink, "1240 tracks", true}));
    // When the folder cannot be opened, the reason takes the place of the count: the 12 does not
    // appear anywhere in the row.
    EXPECT_EQ(EmptyStateRules::recentRowLook(12, false),
              (EmptyStateRules::RecentRowLook{"externaldrive", ThemeColour::inkMuted, "Drive not connected", false}));
    EXPECT_EQ(EmptyStateRules::recentName("/media/me/Ext/Week 12"), "Week 12");
}

// An access request takes over the column. While it is there, a message is held back even if there
// is one.
TEST(EmptyStateRules, whatTheLeftColumnShows)
{
    EXPECT_EQ(EmptyStateRules::leftColumn(false), EmptyStateRules::LeftColumn::drop);
    EXPECT_EQ(EmptyStateRules::leftColumn(true), EmptyStateRules::LeftColumn::accessRequest);
    EXPECT_TRUE(EmptyStateRules::showsMessage(false, QString("No audio files in Promos")));
    EXPECT_FALSE(EmptyStateRules::showsMessage(true, QString("No audio files in Promos")));
    EXPECT_FALSE(EmptyStateRules::showsMessage(false, std::nullopt));
    EXPECT_TRUE(EmptyStateRules::opensFolder(false));
    EXPECT_FALSE(EmptyStateRules::opensFolder(true));
}

// The single zone of an empty playlist is a tall one that replaces. With tracks, the replacing
// zone shrinks to a strip and comes first, and the tall zone adds.
TEST(EmptyStateRules, dropZonesAndTheirModes)
{
    const std::vector<EmptyStateRules::DropZone> empty = EmptyStateRules::dropZones(true);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0], (EmptyStateRules::DropZone{OpenMode::replace, "folder", "Drop to open", "Folders and audio files",
                                     EmptyStateRules::ZoneLayout::tall}));
    const std::vector<EmptyStateRules::DropZone> full = EmptyStateRules::dropZones(false);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0], (EmptyStateRules::DropZone{OpenMode::replace, "arrow.triangle.2.circlepath", "Replace playlist",
                                    "Start again with only these", EmptyStateRules::ZoneLayout::strip}));
    EXPECT_EQ(full[1], (EmptyStateRules::DropZone{OpenMode::add, "plus", "Add to playlist",
                                    "After the tracks already here. Hold Alt to replace instead", EmptyStateRules::ZoneLayout::tall}));

    // The held key works one way only: it turns add into replace, and never replace into add.
    EXPECT_EQ(EmptyStateRules::dropMode(OpenMode::add, false), OpenMode::add);
    EXPECT_EQ(EmptyStateRules::dropMode(OpenMode::add, true), OpenMode::replace);
    EXPECT_EQ(EmptyStateRules::dropMode(OpenMode::replace, false), OpenMode::replace);
    EXPECT_EQ(EmptyStateRules::dropMode(OpenMode::replace, true), OpenMode::replace);
}

// The first argument is the zone marked now, the second the one being left. The mark is cleared
// only when they are the same, so a late leave cannot wipe the mark of a zone entered since.
TEST(EmptyStateRules, leavingAZoneUnmarksOnlyThatZone)
{
    EXPECT_EQ(EmptyStateRules::targetedAfterLeave(OpenMode::add, OpenMode::add), std::nullopt);
    // The other zone was entered before this leave arrived.
    EXPECT_EQ(EmptyStateRules::targetedAfterLeave(OpenMode::replace, OpenMode::add), OpenMode::replace);
    EXPECT_EQ(EmptyStateRules::targetedAfterLeave(std::nullopt, OpenMode::add), std::nullopt);
}

TEST(EmptyStateRules, noMatchesQuotesTheFilterAsTyped)
{
    EXPECT_EQ(EmptyStateRules::noMatchesText("deep"), "No tracks match “deep”");
    EXPECT_EQ(EmptyStateRules::noMatchesText("  deep  house "), "No tracks match “  deep  house ”");
    // Markup in the filter is quoted as plain characters and not interpreted.
    EXPECT_EQ(EmptyStateRules::noMatchesText("<b>x</b>"), "No tracks match “<b>x</b>”");
}
