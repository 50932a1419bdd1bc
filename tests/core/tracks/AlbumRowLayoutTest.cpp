/*
 * Checks how groups of tracks become a flat list of rows. A group opens with a header at slice 0,
 * its tracks follow, and fillers pad it until it has as many rows as the cover needs. groupOf
 * builds the input and describe turns the result into short strings, so a whole layout is compared
 * in one expectation.
 */
#include "core/tracks/AlbumRowLayout.h"

#include <QSet>
#include <gtest/gtest.h>

#include <limits>

using namespace moravel;

namespace {
AlbumGroup groupOf(int trackCount)
{
    AlbumGroup g;
    for (int i = 0; i < trackCount; ++i)
        g.tracks.emplace_back(QUrl::fromLocalFile(QString("/m/%1.mp3").arg(i)), i);
    return g;
}

// "h0", "t1:2", "f3": kind, track index for track rows, slice.
std::vector<std::string> describe(const std::vector<AlbumRow> &rows)
{
    std::vector<std::string> out;
    for (const AlbumRow &r : rows) {
        // The group number comes first, so track 1 of group 0 at slice 2 reads "0:t1@2".
        std::string text = std::to_string(r.group) + ":";
        switch (r.kind.type) {
        case AlbumRow::Kind::Type::header: text += "h"; break;
        case AlbumRow::Kind::Type::track: text += "t" + std::to_string(r.kind.trackIndex) + "@"; break;
        case AlbumRow::Kind::Type::filler: text += "f"; break;
        }
        out.push_back(text + std::to_string(r.slice));
    }
    return out;
}
} // namespace

TEST(AlbumRowLayout, blocksAreAtLeastAsTallAsTheCover)
{
    using Rows = std::vector<std::string>;
    EXPECT_TRUE(AlbumRowLayout::rows(std::vector<AlbumGroup>{}, 4).empty());
    // Header and track take slices 0 and 1 of the four, which leaves 2 and 3 to fillers.
    EXPECT_EQ(describe(AlbumRowLayout::rows({groupOf(1)}, 4)), (Rows{"0:h0", "0:t0@1", "0:f2", "0:f3"}));
    EXPECT_EQ(describe(AlbumRowLayout::rows({groupOf(0)}, 3)), (Rows{"0:h0", "0:f1", "0:f2"}));
    EXPECT_EQ(describe(AlbumRowLayout::rows({groupOf(2), groupOf(1)}, 3)),
              (Rows{"0:h0", "0:t0@1", "0:t1@2", "1:h0", "1:t0@1", "1:f2"}));
    EXPECT_EQ(describe(AlbumRowLayout::rows({groupOf(0)}, 1)), (Rows{"0:h0"}));
    // A negative row count adds no filler and drops nothing.
    EXPECT_EQ(describe(AlbumRowLayout::rows({groupOf(1)}, -5)), (Rows{"0:h0", "0:t0@1"}));

    const auto ten = AlbumRowLayout::rows({groupOf(10)}, 4);
    ASSERT_EQ(ten.size(), 11u);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(ten[size_t(i)].slice, i);
    EXPECT_EQ(ten.back(), (AlbumRow{AlbumRow::Kind::track(9), 0, 10}));
}

TEST(AlbumRowLayout, rowsPerCover)
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // The quotient is rounded up: 67 / 22 is about 3.05 and needs 4 rows. Zero, negative and NaN
    // inputs give 1. A quotient too large for int is capped, as with 1e300 / 1e-300, which
    // overflows to infinity.
    const struct {
        double cover;
        double row;
        int rows;
    } cases[] = {
        {64, 22, 3}, {64, 32, 2}, {64, 0, 1},  {64, -1, 1},          {0, 22, 1},         {10, 22, 1},
        {66, 22, 3}, {67, 22, 4}, {64, notANumber, 1}, {notANumber, 22, 1}, {-64, 22, 1},
        {infinity, 22, std::numeric_limits<int>::max()}, {1e300, 1e-300, std::numeric_limits<int>::max()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AlbumRowLayout::rowsPerCover(c.cover, c.row), c.rows) << c.cover << " / " << c.row;
}

TEST(AlbumRowLayout, rowsHashByAllTheirFields)
{
    const AlbumRow header{AlbumRow::Kind::header(), 0, 0};
    const AlbumRow firstTrack{AlbumRow::Kind::track(0), 0, 1};
    const AlbumRow secondTrack{AlbumRow::Kind::track(1), 0, 1};
    const AlbumRow filler{AlbumRow::Kind::filler(), 0, 1};
    // firstTrack goes in twice and must count once, while secondTrack differs from it by the track
    // index alone and filler by the kind alone.
    const QSet<AlbumRow> rows{header, firstTrack, secondTrack, filler, firstTrack};
    EXPECT_EQ(rows.size(), 4);
    EXPECT_NE(firstTrack, secondTrack);
    EXPECT_NE(firstTrack, filler);
}
