/*
 * Pins down where things sit in a track list cell, as plain arithmetic on sizes and rectangles
 * with no widget or painter involved. Functions given a size answer in the cell's own coordinates,
 * while `cellRect` and `rowShape` take and return rectangles of the surrounding table. Widths that
 * would come out negative in narrow cells are held at 0.
 */
#include "app/tracklist/TrackCellLayout.h"

#include <gtest/gtest.h>

using namespace moravel;
namespace L = TrackCellLayout;

TEST(TrackCellLayout, cellsSitBetweenTheirColumnsEdgesLessTheSpacing)
{
    // 4 go at each side: 56 − 8 = 48. A column of 6 would leave −2, hence 0 below.
    EXPECT_EQ(L::cellRect(QRectF(100, 48, 56, 24)), QRectF(104, 48, 48, 24));
    EXPECT_EQ(L::cellRect(QRectF(0, 0, 6, 24)).width(), 0);
}

TEST(TrackCellLayout, textBoxNeverHasNegativeWidth)
{
    EXPECT_EQ(L::textRect(QSizeF(100, 24), 16), QRectF(2, 4, 96, 16));
    EXPECT_EQ(L::textRect(QSizeF(3, 24), 16), QRectF(2, 4, 0, 16));
}

TEST(TrackCellLayout, keyChipInANarrowCellIsCutOffAtItsLeft)
{
    // 30 wide, chip width 34: the chip starts at −6 and is min(30 − 4, 34) = 26 wide.
    EXPECT_EQ(L::chipRect(QSizeF(30, 24), 13, 34), QRectF(-6, 4, 26, 16));
    // A roomy cell: right edge 2 inside the cell's; one line and 2 high but at least 16.
    EXPECT_EQ(L::chipRect(QSizeF(56, 28), 20, 36), QRectF(18, 3, 36, 22));
    // The hit area is the chip at (18, 4), 36 × 16, grown by 2 on all sides.
    EXPECT_EQ(L::chipHitRect(QSizeF(56, 24), 13, 36), QRectF(16, 2, 40, 20));
}

TEST(TrackCellLayout, starsAreHitByPositionAlone)
{
    // Steps are 12 wide, so the gap after a star counts as that star (11.9 gives 1). The last ends
    // with its box, at 4 × 12 + 10 = 58.
    const std::pair<double, std::optional<int>> rows[] = {
        {-0.1, std::nullopt}, {0, 1}, {11.9, 1}, {12, 2}, {47.9, 4}, {48, 5}, {57.9, 5}, {58, std::nullopt},
    };
    for (const auto &[x, stars] : rows)
        EXPECT_EQ(L::starAt(x), stars) << x;
    // Star i sits centred in a 10 × 10 box at 12 × i.
    EXPECT_EQ(L::starRect(0, QSizeF(10, 10)), QRectF(0, 0, 10, 10));
    EXPECT_EQ(L::starRect(3, QSizeF(8, 8)), QRectF(37, 1, 8, 8));
    EXPECT_EQ(L::starsRect(QSizeF(72, 24)), QRectF(2, 7, 70, 10));
    EXPECT_EQ(L::starsRect(QSizeF(1, 24)).width(), 0);
}

TEST(TrackCellLayout, badgeChipIsSixteenHighCentredAndInset)
{
    // A badge view 20 high draws its chip at y 2.5, 15 high.
    EXPECT_EQ(L::badgeChip(20, 29.2), QRectF(0.5, 2.5, 39, 15));
    EXPECT_EQ(L::badgeFrame(QSizeF(100, 24), 29.2), QRectF(0, 4, 40, 16));
    EXPECT_EQ(L::badgeFrame(QSizeF(30, 24), 29.2).width(), 30);
}

TEST(TrackCellLayout, iconAndSpinnerSitAtTheRightEdge)
{
    EXPECT_EQ(L::iconRect(QSizeF(32, 24), QSizeF(12, 12)), QRectF(20, 6, 12, 12));
    EXPECT_EQ(L::spinnerRect(QSizeF(32, 24)), QRectF(22, 7, 10, 10));
}

TEST(TrackCellLayout, albumHeaderRunsAcrossTheRow)
{
    // 900 − 40 − 8 = 852.
    EXPECT_EQ(L::albumHeaderWidth(900, 40), 852);
    EXPECT_EQ(L::albumHeaderWidth(40, 40), 0);
}

TEST(TrackCellLayout, rowHighlightLeavesTheCoverColumnOut)
{
    EXPECT_EQ(L::rowShape(QRectF(0, 24, 900, 24), std::nullopt), QRectF(4, 24, 892, 24));
    // A given left edge replaces the inset of 4 there; the right inset stays, so the width is 896
    // − 120 = 776.
    EXPECT_EQ(L::rowShape(QRectF(0, 24, 900, 24), 120), QRectF(120, 24, 776, 24));
}

TEST(TrackCellLayout, coverSlicesCutOneSquareDownTheRows)
{
    // 64 wide, rows of 24: side 56.
    EXPECT_EQ(L::coverSquare(64, 0, 24, false), QRectF(4, 4, 56, 56));
    // Each row down moves the square up by one row height, 4 − 24 = −20, so the rows' slices join
    // into one picture.
    EXPECT_EQ(L::coverSquare(64, 1, 24, false), QRectF(4, -20, 56, 56));
    EXPECT_EQ(L::coverSquare(64, 2, 24, false), QRectF(4, -44, 56, 56));
    EXPECT_EQ(L::placeholderSlice(64, 24), 1);
    EXPECT_EQ(L::coverSquare(24, 0, 24, true), QRectF(2, 2, 20, 20));
    EXPECT_TRUE(L::coverSquare(8, 0, 24, false).isEmpty());
}
