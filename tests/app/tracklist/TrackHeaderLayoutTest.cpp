// The header's geometry: which column edge a double click fits, where titles sit, the arrow.
#include "app/tracklist/TrackHeaderLayout.h"

#include <gtest/gtest.h>

using namespace moravel;
using Column = TrackHeaderLayout::Column;

TEST(TrackHeaderLayout, anEdgeWithinThreePointsOfTheFirstFittingColumn)
{
    const std::vector<Column> columns{
        {false, true, 100},
        {true, true, 150},  // hidden
        {false, false, 200}, // not resizable by the user
        {false, true, 300},
        {false, true, 302}, // another edge close by
    };
    struct Case {
        double x;
        std::optional<size_t> column;
    };
    const Case cases[] = {
        {100, 0}, {97, 0}, {103, 0}, {96.5, std::nullopt}, {103.5, std::nullopt},
        {150, std::nullopt}, {200, std::nullopt}, {301, 3}, {304, 4}, {305.5, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackHeaderLayout::edgeColumn(c.x, columns), c.column) << c.x;
    EXPECT_EQ(TrackHeaderLayout::edgeColumn(100, {}), std::nullopt);
}

TEST(TrackHeaderLayout, titlesSitInsideTheirSection)
{
    const QRectF frame(100, 0, 80, 28);
    // Left-aligned titles start 4 points in; right-aligned ones end 4 points before the edge.
    EXPECT_EQ(TrackHeaderLayout::titleRect(frame, {30, 14}, false), QRectF(104, 7, 30, 14));
    EXPECT_EQ(TrackHeaderLayout::titleRect(frame, {30, 14}, true), QRectF(146, 7, 30, 14));
    // A right-aligned title longer than its column starts at the left, cut to the box.
    EXPECT_EQ(TrackHeaderLayout::titleRect(frame, {100, 14}, true), QRectF(104, 7, 72, 14));
    EXPECT_EQ(TrackHeaderLayout::titleRect(QRectF(0, 0, 6, 28), {20, 14}, false).width(), 0);

    EXPECT_EQ(TrackHeaderLayout::separatorRect(frame), QRectF(179, 5, 1, 18));
    EXPECT_EQ(TrackHeaderLayout::bottomLine(QRectF(0, 0, 900, 28)), QRectF(0, 27, 900, 1));
}

TEST(TrackHeaderLayout, theSortedTitleInInkWithItsArrow)
{
    EXPECT_EQ(TrackHeaderLayout::sortArrow(true), QStringLiteral(" ▲"));
    EXPECT_EQ(TrackHeaderLayout::sortArrow(false), QStringLiteral(" ▼"));
    EXPECT_EQ(TrackHeaderLayout::titleColour(true), ThemeColour::ink);
    EXPECT_EQ(TrackHeaderLayout::titleColour(false), ThemeColour::inkMuted);
}
