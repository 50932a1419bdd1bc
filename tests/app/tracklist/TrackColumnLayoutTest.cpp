/*
 * Checks the stored and displayed arrangement of the track list's columns: their order, widths and
 * hidden flags. The tests start from the standard layout or from hand-written JSON, change or
 * decode it, and compare the resulting column order. Several expectations rely on positions in the
 * standard order, so inserting a column there shifts the indexes used below.
 */
#include "app/tracklist/TrackColumnLayout.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {

std::vector<TrackColumn> order(const TrackColumnLayout &layout)
{
    std::vector<TrackColumn> columns;
    for (const auto &c : layout.columns)
        columns.push_back(c.column);
    return columns;
}

} // namespace

TEST(TrackColumnLayout, standardLayoutIsTheFirstRun)
{
    const TrackColumnLayout layout = TrackColumnLayout::standard();
    ASSERT_EQ(layout.columns.size(), size_t(TrackColumns::count));
    std::vector<TrackColumn> shown;
    for (const auto &c : layout.columns)
        if (!c.hidden)
            shown.push_back(c.column);
    using C = TrackColumn;
    EXPECT_EQ(shown, (std::vector<TrackColumn>{C::cover, C::index, C::artist, C::title, C::time, C::bpm, C::key,
                                               C::format, C::bitrate, C::sampleRate, C::size, C::genre, C::rowCover}));
}

TEST(TrackColumnLayout, survivesItsStoredForm)
{
    TrackColumnLayout layout = TrackColumnLayout::standard();
    // After the swap the artist column sits at index 3 and gets the width 222, while index 12 is
    // the album, hidden by default. The round trip thus covers order, width and visibility
    // together.
    std::swap(layout.columns[2], layout.columns[3]);
    layout.columns[3].width = 222;
    layout.columns[12].hidden = false;
    EXPECT_EQ(TrackColumnLayout::decoded(layout.encoded()), layout);
}

TEST(TrackColumnLayout, storedLayoutsAreReadForgivingly)
{
    EXPECT_FALSE(TrackColumnLayout::decoded("not json"));
    EXPECT_FALSE(TrackColumnLayout::decoded(R"({"other":1})"));
    EXPECT_FALSE(TrackColumnLayout::decoded(R"([1,2])"));

    // Unknown and repeated columns go, widths stay within limits, missing columns come back at
    // their standard place.
    const auto layout = TrackColumnLayout::decoded(
        R"({"columns":[{"id":"title","width":5},{"id":"Rating","width":90},{"id":"index","width":99999,"hidden":true},)"
        R"({"id":"title","width":400},{"id":"cover","width":"wide"}]})");
    // Of the stored entries, title, index and cover survive. "Rating" fails on its capital R, and
    // the second title loses to the first, so width 5 is raised to 40 and 400 is ignored.
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->columns.size(), size_t(TrackColumns::count));
    EXPECT_EQ(layout->columns[0], (TrackColumnLayout::Column{TrackColumn::title, 40, false}));
    EXPECT_EQ(layout->columns[1], (TrackColumnLayout::Column{TrackColumn::index, 2000, true}));
    // The artist is missing from the stored list and returns at its standard index 2, which pushes
    // the cover to 3. The cover's width is not a number, so it falls back to 120.
    EXPECT_EQ(layout->columns[2], (TrackColumnLayout::Column{TrackColumn::artist, 180, false}));
    EXPECT_EQ(layout->columns[3], (TrackColumnLayout::Column{TrackColumn::cover, 120, false}));
    EXPECT_EQ(layout->position(TrackColumn::rating), 19);
    EXPECT_EQ(layout->position(TrackColumn::rowCover), 20);
}

TEST(TrackColumnLayout, theSmallCoverNeverStaysFurtherRightThanSecond)
{
    TrackColumnLayout farRight = TrackColumnLayout::standard();
    farRight.keepRowCoverNearFront();
    EXPECT_EQ(farRight.position(TrackColumn::rowCover), 1);
    EXPECT_EQ(farRight.columns[0].column, TrackColumn::cover);
    EXPECT_EQ(farRight.columns[2].column, TrackColumn::index);

    TrackColumnLayout first = TrackColumnLayout::standard();
    // Rotating through reverse iterators by one brings the last column, the small cover, to the
    // front.
    std::rotate(first.columns.rbegin(), first.columns.rbegin() + 1, first.columns.rend());
    const auto before = order(first);
    first.keepRowCoverNearFront();
    EXPECT_EQ(order(first), before);
    EXPECT_EQ(first.position(TrackColumn::rowCover), 0);
}

TEST(TrackColumnLayout, widthsAreClampedToTheColumnsLimits)
{
    EXPECT_EQ(clampedColumnWidth(TrackColumn::index, 10), 32);
    EXPECT_EQ(clampedColumnWidth(TrackColumn::rowCover, 60), 48);
    EXPECT_EQ(clampedColumnWidth(TrackColumn::rowCover, 10), 16);
    EXPECT_EQ(clampedColumnWidth(TrackColumn::cover, 1e12), 320);
    EXPECT_EQ(clampedColumnWidth(TrackColumn::cover, 50), 56);
    // NaN compares false with both limits, so plain clamping would not catch it; the standard
    // width is expected instead.
    EXPECT_EQ(clampedColumnWidth(TrackColumn::cover, std::nan("")), 120);
}
