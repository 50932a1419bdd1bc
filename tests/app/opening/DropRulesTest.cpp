/*
 * Checks two rules for a drop: whether it replaces the playlist or adds to it, and which of the
 * dropped URLs are kept.
 */
#include "app/opening/DropRules.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

using DropRules::DropMode;

TEST(DropRules, aDropReplacesAnEmptyPlaylistAndAddsUnlessOptionIsHeld)
{
    EXPECT_EQ(DropRules::dropMode(true, false), DropMode::replace);
    // With an empty playlist the held key changes nothing, as there is nothing to add to.
    EXPECT_EQ(DropRules::dropMode(true, true), DropMode::replace);
    EXPECT_EQ(DropRules::dropMode(false, false), DropMode::add);
    EXPECT_EQ(DropRules::dropMode(false, true), DropMode::replace);
}

TEST(DropRules, aDropKeepsLocalFilesInTheirOrder)
{
    const QList<QUrl> dropped = {QUrl("https://example.com/a.mp3"), QUrl::fromLocalFile("/music/b.flac"),
                                 QUrl("file:///music/Album"), QUrl("mailto:someone@example.com")};
    EXPECT_EQ(DropRules::droppedFiles(dropped),
              (QList<QUrl>{QUrl::fromLocalFile("/music/b.flac"), QUrl::fromLocalFile("/music/Album")}));
    // With no local file among them the result is an empty list.
    EXPECT_TRUE(DropRules::droppedFiles({QUrl("https://example.com/a.mp3")}).isEmpty());
}

} // namespace
} // namespace moravel
