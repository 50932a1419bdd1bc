/*
 * Checks as small truth tables what the list area shows, whether a drop replaces or adds, and
 * which dropped URLs are kept.
 */
#include "app/empty/MainWindowRules.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

using MainWindowRules::DropMode;
using MainWindowRules::ListContent;

TEST(MainWindowRules, listContentIsEmptyStateTableOrNoMatches)
{
    // An empty playlist shows the empty state even with a filter that leaves nothing.
    EXPECT_EQ(MainWindowRules::listContent(true, true), ListContent::emptyState);
    // With tracks present, the second argument alone decides between the table and the "no
    // matches" message.
    EXPECT_EQ(MainWindowRules::listContent(false, false), ListContent::table);
    EXPECT_EQ(MainWindowRules::listContent(false, true), ListContent::noMatches);
}

TEST(MainWindowRules, aDropReplacesAnEmptyPlaylistAndAddsUnlessOptionIsHeld)
{
    EXPECT_EQ(MainWindowRules::dropMode(true, false), DropMode::replace);
    // Emptiness outranks the key: an empty playlist gives replace with or without Option held.
    EXPECT_EQ(MainWindowRules::dropMode(true, true), DropMode::replace);
    EXPECT_EQ(MainWindowRules::dropMode(false, false), DropMode::add);
    EXPECT_EQ(MainWindowRules::dropMode(false, true), DropMode::replace);
}

TEST(MainWindowRules, aDropKeepsLocalFilesInTheirOrder)
{
    // Only the second and fourth URLs are local, so the expected pair shows both the filtering and
    // the kept order.
    const QList<QUrl> dropped = {QUrl("https://example.com/a.mp3"), QUrl::fromLocalFile("/music/b.flac"),
                                 QUrl("file:///music/Album"), QUrl("mailto:someone@example.com")};
    EXPECT_EQ(MainWindowRules::droppedFiles(dropped),
              (QList<QUrl>{QUrl::fromLocalFile("/music/b.flac"), QUrl::fromLocalFile("/music/Album")}));
    EXPECT_TRUE(MainWindowRules::droppedFiles({QUrl("https://example.com/a.mp3")}).isEmpty());
}

} // namespace
} // namespace moravel
