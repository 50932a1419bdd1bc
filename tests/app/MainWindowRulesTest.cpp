/*
 * Checks the main window's decisions as plain values: each test passes flags, a name, links or a
 * track and compares the answer, with no window, session or event loop. The tests share no state,
 * so their order does not matter. Where two conditions compete, the cases also fix which one wins.
 */
#include "app/MainWindowRules.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

using MainWindowRules::DropMode;
using MainWindowRules::ListContent;

TEST(MainWindowRules, listContentIsEmptyStateTableOrNoMatches)
{
    // An empty playlist shows the empty state even with a filter that leaves nothing.
    EXPECT_EQ(MainWindowRules::listContent(true, true), ListContent::emptyState);
    EXPECT_EQ(MainWindowRules::listContent(false, false), ListContent::table);
    EXPECT_EQ(MainWindowRules::listContent(false, true), ListContent::noMatches);
}

TEST(MainWindowRules, rowHeightFollowsTheDensity)
{
    EXPECT_EQ(MainWindowRules::rowHeight("compact"), 20);
    EXPECT_EQ(MainWindowRules::rowHeight("comfortable"), 28);
    EXPECT_EQ(MainWindowRules::rowHeight("normal"), 24);
    // Names are matched with their case: "Compact" is not "compact" and gets the normal 24, as the
    // empty string does, so an unknown name still gives a usable height.
    EXPECT_EQ(MainWindowRules::rowHeight("Compact"), 24);
    EXPECT_EQ(MainWindowRules::rowHeight(""), 24);
}

TEST(MainWindowRules, aDropReplacesAnEmptyPlaylistAndAddsUnlessOptionIsHeld)
{
    // The first argument says that the playlist is empty, the second that Option is held. Option
    // makes no difference while the playlist is empty.
    EXPECT_EQ(MainWindowRules::dropMode(true, false), DropMode::replace);
    EXPECT_EQ(MainWindowRules::dropMode(true, true), DropMode::replace);
    EXPECT_EQ(MainWindowRules::dropMode(false, false), DropMode::add);
    EXPECT_EQ(MainWindowRules::dropMode(false, true), DropMode::replace);
}

TEST(MainWindowRules, aDropKeepsLocalFilesInTheirOrder)
{
    const QList<QUrl> dropped = {QUrl("https://example.com/a.mp3"), QUrl::fromLocalFile("/music/b.flac"),
                                 QUrl("file:///music/Album"), QUrl("mailto:someone@example.com")};
    // The https and mailto links are left out, and the folder stays along with the file.
    EXPECT_EQ(MainWindowRules::droppedFiles(dropped),
              (QList<QUrl>{QUrl::fromLocalFile("/music/b.flac"), QUrl::fromLocalFile("/music/Album")}));
    EXPECT_TRUE(MainWindowRules::droppedFiles({QUrl("https://example.com/a.mp3")}).isEmpty());
}

TEST(MainWindowRules, heardTracksAreDimmedOnlyWithDimHeard)
{
    const QSet<QUrl> heard = {QUrl::fromLocalFile("/a.mp3")};
    EXPECT_EQ(MainWindowRules::dimmedTracks(true, heard), heard);
    EXPECT_TRUE(MainWindowRules::dimmedTracks(false, heard).isEmpty());
}

TEST(MainWindowRules, mixKeyIsThePlayingTracksKeyWhilePlaying)
{
    Track tagged(QUrl::fromLocalFile("/a.mp3"), 0);
    tagged.key = QStringLiteral("8A");
    Track measuredOnly(QUrl::fromLocalFile("/b.mp3"), 1);
    measuredOnly.measured = MusicFacts{};
    measuredOnly.measured->key = CamelotKey{5, CamelotKey::Mode::b};
    // Copied once the measured key 5B is set, so this track holds both that key and an unreadable
    // tag. Without the measured key, the empty result below would not show which of the two wins.
    Track badTag = measuredOnly;
    badTag.key = QStringLiteral("??");

    // The flags are highlighting, then playing. The tag "8A" reads as number 8 in mode a.
    EXPECT_EQ(MainWindowRules::mixKey(true, true, tagged), (CamelotKey{8, CamelotKey::Mode::a}));
    EXPECT_EQ(MainWindowRules::mixKey(true, true, measuredOnly), (CamelotKey{5, CamelotKey::Mode::b}));
    // A key tag that does not parse hides the measured key.
    EXPECT_EQ(MainWindowRules::mixKey(true, true, badTag), std::nullopt);
    // Paused, nothing loaded, or highlighting off.
    EXPECT_EQ(MainWindowRules::mixKey(true, false, tagged), std::nullopt);
    EXPECT_EQ(MainWindowRules::mixKey(true, true, std::nullopt), std::nullopt);
    EXPECT_EQ(MainWindowRules::mixKey(false, true, tagged), std::nullopt);
}

} // namespace
} // namespace moravel
