#include "app/window/MainWindowRules.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

using MainWindowRules::ListContent;

TEST(MainWindowRules, listContentIsEmptyStateTableOrNoMatches)
{
    // An empty playlist shows the empty state even with a filter that leaves nothing.
    EXPECT_EQ(MainWindowRules::listContent(true, true), ListContent::emptyState);
    EXPECT_EQ(MainWindowRules::listContent(false, false), ListContent::table);
    EXPECT_EQ(MainWindowRules::listContent(false, true), ListContent::noMatches);
}

} // namespace
} // namespace moravel
