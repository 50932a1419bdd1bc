/*
 * Pins down the fixed facts about each track list column and the rules built on them. One table
 * spells out identifiers, titles, width limits, alignment, default visibility and sort keys; the
 * later tests cover the lookups between columns and sort keys, what a header click sorts by, and
 * which drags are allowed. The two cover columns are the recurring exception: they have no sort
 * key of their own, yet their headers sort by album.
 */
#include "app/tracklist/TrackColumn.h"

#include <gtest/gtest.h>

using namespace moravel;

TEST(TrackColumn, theTwentyOneColumnsInTheirFixedOrder)
{
    // One expected row per column, in the order of allCases(), since the loop below pairs them by
    // index. An empty key marks a column that no sort key belongs to.
    struct Row {
        const char *identifier;
        const char *title;
        int width, minimum, maximum;
        bool right, hidden;
        std::optional<TrackSortKey> key;
        SortDirection first;
    };
    using K = TrackSortKey;
    const auto up = SortDirection::ascending;
    const Row rows[] = {
        {"cover", "", 120, 56, 320, false, false, std::nullopt, up},
        {"index", "#", 40, 32, 2000, true, false, K::folderOrder, up},
        {"artist", "Artist", 180, 40, 2000, false, false, K::artist, up},
        {"title", "Title", 300, 40, 2000, false, false, K::title, up},
        {"time", "Time", 56, 40, 2000, true, false, K::time, up},
        {"bpm", "BPM", 56, 40, 2000, true, false, K::bpm, up},
        {"key", "Key", 56, 40, 2000, true, false, K::key, up},
        {"format", "Format", 56, 40, 2000, false, false, K::format, up},
        {"bitrate", "Bitrate", 60, 40, 2000, true, false, K::bitrate, up},
        {"sampleRate", "kHz", 56, 40, 2000, true, false, K::sampleRate, up},
        {"size", "Size", 72, 40, 2000, true, false, K::size, up},
        {"genre", "Genre", 120, 40, 2000, false, false, K::genre, up},
        {"album", "Album", 180, 40, 2000, false, true, K::album, up},
        {"year", "Year", 48, 40, 2000, true, true, K::year, up},
        {"fileName", "File name", 240, 40, 2000, false, true, K::fileName, up},
        {"dateAdded", "Date added", 88, 40, 2000, true, true, K::dateAdded, up},
        {"comment", "Comment", 200, 40, 2000, false, true, K::comment, up},
        {"loudness", "LUFS", 56, 40, 2000, true, true, K::loudness, up},
        {"cutoff", "Cutoff", 72, 40, 2000, true, true, K::cutoff, up},
        {"rating", "Rating", 72, 40, 2000, false, true, K::rating, SortDirection::descending},
        {"rowCover", "", 24, 16, 48, false, false, std::nullopt, up},
    };
    // Has to be an ASSERT: with differing counts the loop would pair rows with the wrong columns
    // or index past the end of allCases(). It also makes a new column fail here until it gets a
    // row.
    ASSERT_EQ(std::size(rows), size_t(TrackColumns::count));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        const TrackColumn column = TrackColumns::allCases()[i];
        SCOPED_TRACE(row.identifier);
        EXPECT_EQ(TrackColumns::rawValue(column), row.identifier);
        EXPECT_EQ(TrackColumns::fromRawValue(QString::fromLatin1(row.identifier)), column);
        EXPECT_EQ(TrackColumns::title(column), row.title);
        const TrackColumns::Definition &def = TrackColumns::definition(column);
        EXPECT_EQ(def.width, row.width);
        EXPECT_EQ(def.minimumWidth, row.minimum);
        EXPECT_EQ(def.maximumWidth, row.maximum);
        EXPECT_EQ(def.headerAlignsRight, row.right);
        // The right-aligned headers are exactly the numeric columns.
        EXPECT_EQ(TrackColumns::isNumeric(column), row.right);
        EXPECT_EQ(def.hiddenWhenNew, row.hidden);
        EXPECT_EQ(TrackColumns::sortKey(column), row.key);
        EXPECT_EQ(TrackColumns::firstClickDirection(column), row.first);
    }
}

// Album is the key where the way back could be ambiguous, because the cover headers sort by it
// too. fromSortKey() must pick the album column, and sortKey() stays empty for the covers, so key
// to column and back again gives the same key.
TEST(TrackColumn, sortKeysLeadBackToTheirColumnAndNeverToACover)
{
    EXPECT_EQ(TrackColumns::fromSortKey(TrackSortKey::folderOrder), TrackColumn::index);
    EXPECT_EQ(TrackColumns::fromSortKey(TrackSortKey::album), TrackColumn::album);
    for (const TrackSortKey key : TrackSortKeys::allCases()) {
        const auto column = TrackColumns::fromSortKey(key);
        ASSERT_TRUE(column);
        EXPECT_FALSE(TrackColumns::isCover(*column));
        EXPECT_EQ(TrackColumns::sortKey(*column), key);
    }
    // The cover columns' headers sort by album.
    EXPECT_EQ(TrackColumns::headerSortKey(TrackColumn::cover), TrackSortKey::album);
    EXPECT_EQ(TrackColumns::headerSortKey(TrackColumn::rowCover), TrackSortKey::album);
}

TEST(TrackColumn, identifiersAreCaseSensitive)
{
    EXPECT_FALSE(TrackColumns::fromRawValue(u"Rating"));
    EXPECT_FALSE(TrackColumns::fromRawValue(u""));
    // This is the name of a sort key, not of a column: the column sorted by folderOrder has the
    // identifier "index".
    EXPECT_FALSE(TrackColumns::fromRawValue(u"folderOrder"));
}

TEST(TrackColumn, onlyTheCoverColumnsHaveHeaderTooltips)
{
    EXPECT_EQ(TrackColumns::headerToolTip(TrackColumn::cover),
              QStringLiteral("Click to sort by album. Drag the edge to resize the covers"));
    EXPECT_EQ(TrackColumns::headerToolTip(TrackColumn::rowCover), QStringLiteral("Click to sort by album"));
    for (const TrackColumn column : TrackColumns::allCases()) {
        if (!TrackColumns::isCover(column)) {
            EXPECT_FALSE(TrackColumns::headerToolTip(column)) << TrackColumns::rawValue(column).toStdString();
        }
    }
}

// An album sort is marked on two columns at once, the album and the large cover. The small cover
// stays unmarked even though clicking its header sorts by album as well.
TEST(TrackColumn, theSortShowsOnItsColumnAndOnTheCoverForAlbums)
{
    EXPECT_TRUE(TrackColumns::showsSort(TrackColumn::index, TrackSortKey::folderOrder));
    EXPECT_TRUE(TrackColumns::showsSort(TrackColumn::album, TrackSortKey::album));
    EXPECT_TRUE(TrackColumns::showsSort(TrackColumn::cover, TrackSortKey::album));
    EXPECT_FALSE(TrackColumns::showsSort(TrackColumn::rowCover, TrackSortKey::album));
    EXPECT_FALSE(TrackColumns::showsSort(TrackColumn::cover, TrackSortKey::title));
    EXPECT_FALSE(TrackColumns::showsSort(TrackColumn::title, TrackSortKey::artist));
}

TEST(TrackColumn, aHeaderClickTurnsTheSameKeyRoundOrStartsANewOne)
{
    using C = TrackColumn;
    using K = TrackSortKey;
    const auto up = SortDirection::ascending;
    const auto down = SortDirection::descending;
    struct Case {
        C column;
        TrackSort current;
        TrackSort sort;
    };
    // The current sort's key is compared with the key the clicked header sorts by, not with a
    // column. That is why a click on the small cover reverses an album sort whichever header began
    // it. With a different key the current direction is dropped and the column's first-click
    // direction applies: from title ascending, rating starts descending.
    const Case cases[] = {
        {C::title, {K::folderOrder, up}, {K::title, up}},
        {C::title, {K::title, up}, {K::title, down}},
        {C::title, {K::title, down}, {K::title, up}},
        {C::rating, {K::title, up}, {K::rating, down}}, // ratings start with the most stars
        {C::rating, {K::rating, down}, {K::rating, up}},
        {C::index, {K::folderOrder, up}, {K::folderOrder, down}},
        {C::cover, {K::title, up}, {K::album, up}}, // both cover columns sort by album
        {C::rowCover, {K::album, up}, {K::album, down}},
        {C::album, {K::album, down}, {K::album, up}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackColumns::headerClickSort(c.column, c.current), c.sort) << TrackColumns::rawValue(c.column).toStdString();
}

TEST(TrackColumn, theCoverColumnsNeitherMoveNorTakeAnother)
{
    // Positions as the header shows them, with -1 for a cover column that is absent. A move is
    // refused when either its start or its target is a cover's place, so the target 20 is fine
    // without a small cover but refused when the small cover is at 20.
    struct Case {
        int from, to, cover, rowCover;
        bool allowed;
    };
    const Case cases[] = {
        {5, 3, 0, 1, true},   // between text columns
        {3, 1, 0, 1, false},  // onto the small cover's place
        {3, 0, 0, 1, false},  // onto the album cover's place
        {1, 4, 0, 1, false},  // the small cover itself
        {0, 4, 0, 1, false},  // the album cover itself
        {4, 2, 0, 1, true},   // just right of them
        {4, 20, 0, -1, true}, // no small cover column at all
        {4, 20, 0, 20, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackColumns::mayReorder(c.from, c.to, c.cover, c.rowCover), c.allowed) << c.from << "→" << c.to;

    // Positions before a move, from positions after it: column 2 moved to 5 shifted 3…5 left.
    EXPECT_EQ(TrackColumns::positionBeforeMove(5, 2, 5), 2);
    // With seven columns the order after this move is 0, 1, 3, 4, 5, 2, 6. Position 2 therefore
    // holds the former 3 and position 4 the former 5, while 1 and 6 lie outside the moved range
    // and keep their numbers.
    EXPECT_EQ(TrackColumns::positionBeforeMove(2, 2, 5), 3);
    EXPECT_EQ(TrackColumns::positionBeforeMove(4, 2, 5), 5);
    EXPECT_EQ(TrackColumns::positionBeforeMove(1, 2, 5), 1);
    EXPECT_EQ(TrackColumns::positionBeforeMove(6, 2, 5), 6);
    // Column 5 moved to 1 shifted 1…4 right.
    EXPECT_EQ(TrackColumns::positionBeforeMove(1, 5, 1), 5);
    // Here the order becomes 0, 5, 1, 2, 3, 4, so the correction goes the other way: position 2
    // holds the former 1.
    EXPECT_EQ(TrackColumns::positionBeforeMove(2, 5, 1), 1);
    EXPECT_EQ(TrackColumns::positionBeforeMove(0, 5, 1), 0);
}
