// The track list's selection rules as tables: what a click proposes (plain, Ctrl, Shift ranges
// from the anchor), how header, filler and cover-column clicks pick whole albums, where the
// cursor and the anchor go, and what double and star clicks ask for.
#include "app/tracklist/TrackSelection.h"
#include "tests/app/TrackTableTestSupport.h"

#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::VisibleList;

namespace {

using RowNumbers = std::vector<int>;
const auto plain = SelectionClick::plain;
const auto toggle = SelectionClick::toggle;
const auto extend = SelectionClick::extend;
const auto extendAdding = SelectionClick::extendAdding;

// Two albums at five rows per cover (a 120-point cover over 24-point rows):
//   0 header A   1 t0   2 t1   3 filler   4 filler
//   5 header B   6 t2   7 t3   8 t4   9 t5   10 t6   11 t7
struct GroupedForSelection {
    // Group sizes 2 and 6 deal out t0 to t7, so album A holds t0 and t1 and album B the rest. The
    // list must stay declared above the state: members are initialised in declaration order, and
    // the state's initialiser reads this one.
    VisibleList list = [] {
        VisibleList l = VisibleList::of(8);
        l.groupBy({2, 6});
        return l;
    }();
    // A 120-point cover over 24-point rows needs 5 rows. Album A has a header and 2 tracks, so 2
    // fillers make up the 5; album B has a header and 6 tracks, 7 rows, and needs none. That gives
    // the 12 rows, 0 to 11, that the tests below count on.
    TrackTableState state = [this] {
        TrackTableState s;
        s.update(list.value(), {120.0, std::nullopt});
        return s;
    }();
};

} // namespace

TEST(TrackSelection, theKeysHeldMakeTheKindOfClick)
{
    EXPECT_EQ(TrackSelection::clickKind(Qt::NoModifier), plain);
    EXPECT_EQ(TrackSelection::clickKind(Qt::AltModifier), plain); // Alt does not count
    EXPECT_EQ(TrackSelection::clickKind(Qt::ControlModifier), toggle);
    EXPECT_EQ(TrackSelection::clickKind(Qt::ShiftModifier), extend);
    // Both keys together are a kind of their own: the range is added to the selection instead of
    // replacing it.
    EXPECT_EQ(TrackSelection::clickKind(Qt::ShiftModifier | Qt::ControlModifier), extendAdding);
}

// A proposal is worked out from bare row numbers and a row count, with no knowledge of albums. It
// may therefore hold header and filler rows, which resolve() turns into tracks afterwards.
TEST(TrackSelection, whatAClickProposes)
{
    struct Case {
        const char *what;
        SelectionClick click;
        int row;
        // Here the anchor is a row number, while anchorAfterClick() gives a track's URL, so it has
        // to be looked up as a row before a proposal can use it.
        std::optional<int> anchor;
        RowNumbers selected;
        RowNumbers proposed;
    };
    // Ranges include both ends and come out ascending whichever way they run: anchor 5 and row 2
    // give 2, 3, 4, 5. Anchor 40 lies past the 12 rows and counts as no anchor. Row -1 means below
    // the rows; only a Ctrl click keeps the selection there.
    const Case cases[] = {
        {"a plain click: the row alone", plain, 4, 1, {1, 2}, {4}},
        {"a plain click below the rows empties", plain, -1, 1, {1, 2}, {}},
        {"Ctrl adds a row", toggle, 4, std::nullopt, {1, 2}, {1, 2, 4}},
        {"Ctrl takes a selected row out", toggle, 2, std::nullopt, {1, 2}, {1}},
        {"Ctrl below the rows keeps the selection", toggle, -1, std::nullopt, {1, 2}, {1, 2}},
        {"Shift: anchor down to the row", extend, 7, 3, {3}, {3, 4, 5, 6, 7}},
        {"Shift: anchor up to the row", extend, 2, 5, {5}, {2, 3, 4, 5}},
        {"Shift replaces what was selected apart", extend, 4, 3, {0, 9}, {3, 4}},
        {"Shift without an anchor: the row alone", extend, 4, std::nullopt, {1}, {4}},
        {"Shift with an anchor past the rows: the row alone", extend, 4, 40, {1}, {4}},
        {"Ctrl+Shift adds the range", extendAdding, 6, 5, {0}, {0, 5, 6}},
        {"Shift below the rows empties", extend, -1, 3, {3}, {}},
        {"a row past the end proposes nothing", plain, 12, std::nullopt, {1}, {}},
    };
    // With 12 as the row count the last valid row is 11, so the final case's row 12 is the first
    // one outside.
    for (const Case &c : cases)
        EXPECT_EQ(TrackSelection::proposal(c.click, c.row, c.anchor, c.selected, 12), c.proposed) << c.what;
}

TEST(TrackSelection, headerFillerAndCoverClicksPickWholeAlbums)
{
    const GroupedForSelection g;
    const TrackTableRows &rows = g.state.rows();
    // The row numbers in the table hold only for this layout, so a different count ends the test
    // here.
    ASSERT_EQ(rows.entries.size(), 12u);
    struct Case {
        const char *what;
        RowNumbers proposed;
        bool cover;
        // The rows to select, then whether the click counts as picking whole albums. The flag
        // comes from how the rows were reached, not from what they add up to: rows 1 and 2 are all
        // of album A, yet picked as tracks they leave it false.
        TrackSelection::Resolved resolved;
    };
    // In the range 2 to 6, fillers 3 and 4 bring in album A's rows 1 and 2, and header 5 brings in
    // album B's rows 6 to 11. Tracks 2 and 6 are then covered already, and each row appears once,
    // in ascending order.
    const Case cases[] = {
        {"a track row selects itself", {7}, false, {{7}, false}},
        {"a header row selects its album's tracks, not itself", {0}, false, {{1, 2}, true}},
        {"a filler row does the same", {4}, false, {{1, 2}, true}},
        {"a track clicked in the cover column picks its album", {8}, true, {{6, 7, 8, 9, 10, 11}, true}},
        {"a shift range over a filler adds that album", {2, 3, 4, 5, 6}, false, {{1, 2, 6, 7, 8, 9, 10, 11}, true}},
        {"a range of tracks alone picks no album", {6, 7, 8}, false, {{6, 7, 8}, false}},
        {"rows outside the entries are skipped", {-1, 7, 12, 99}, false, {{7}, false}},
        {"a whole album picked track by track is no album pick", {1, 2}, false, {{1, 2}, false}},
        {"nothing proposed, nothing selected", {}, false, {{}, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackSelection::resolve(rows, c.proposed, c.cover), c.resolved) << c.what;

    // In an ungrouped list the cover column picks nothing more than the row.
    const VisibleList flat = VisibleList::of(5);
    TrackTableState state;
    state.update(flat.value(), {});
    EXPECT_EQ(TrackSelection::resolve(state.rows(), RowNumbers{3}, true), (TrackSelection::Resolved{{3}, false}));
}

// Three things must hold together: a plain click, a real row, and a row already selected. Only
// then does the press leave the selection as it is and the release narrow it; in the other cases
// nothing is left for the release.
TEST(TrackSelection, aPressOnASelectedRowSettlesOnRelease)
{
    EXPECT_TRUE(TrackSelection::settlesOnRelease(plain, 3, true));
    EXPECT_FALSE(TrackSelection::settlesOnRelease(plain, 3, false));
    EXPECT_FALSE(TrackSelection::settlesOnRelease(toggle, 3, true));
    EXPECT_FALSE(TrackSelection::settlesOnRelease(extend, 3, true));
    EXPECT_FALSE(TrackSelection::settlesOnRelease(plain, -1, true));
}

TEST(TrackSelection, theCursorIsTheClickedTrackWhenSelected)
{
    const GroupedForSelection g;
    const auto url = [&](size_t track) { return std::optional<QUrl>(g.list.url(track)); };
    struct Case {
        const char *what;
        std::optional<int> clicked;
        RowNumbers selected;
        std::optional<QUrl> cursor;
    };
    // The clicked row counts only if it is among the selected ones. Row 8 is, and holds t4. Header
    // row 5 never is, so the first selected row, 6, gives t2. Row 7 was just taken out of {6, 8},
    // which leads to row 6 and t2 again.
    const Case cases[] = {
        {"the third track of a selected album, clicked", 8, {6, 7, 8, 9, 10, 11}, url(4)},
        {"a header click: the album's first track", 5, {6, 7, 8, 9, 10, 11}, url(2)},
        {"a Ctrl click that took the row out: the first selected", 7, {6, 8}, url(2)},
        {"no click (a settle or a key): the first selected", std::nullopt, {9, 10}, url(5)},
        {"nothing selected: no cursor", 7, {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackSelection::cursor(g.state, c.clicked, c.selected), c.cursor) << c.what;
}

TEST(TrackSelection, shiftRangesStartAtTheLastPlainOrCtrlClick)
{
    const GroupedForSelection g;
    // The earlier anchor is t0, which none of the clicks that move the anchor would give, so a
    // kept anchor can't be mistaken for a new one.
    const std::optional<QUrl> before = g.list.url(0);
    struct Case {
        const char *what;
        SelectionClick click;
        int row;
        RowNumbers selected;
        std::optional<QUrl> anchor;
    };
    // A clicked track that is selected wins over the first selected row: Ctrl on row 7 with {1, 7}
    // anchors at t3, not at t0. Header row 5 holds no track, so the first selected row, 6,
    // supplies t2.
    const Case cases[] = {
        {"a plain click on a track anchors there", plain, 8, {8}, g.list.url(4)},
        {"a Ctrl click too", toggle, 7, {1, 7}, g.list.url(3)},
        {"a header click anchors at the album's first track", plain, 5, {6, 7, 8, 9, 10, 11}, g.list.url(2)},
        {"a shift click keeps the anchor", extend, 9, {1, 2, 6, 7, 8, 9}, before},
        {"a click below the rows keeps it", plain, -1, {}, before},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrackSelection::anchorAfterClick(g.state, c.click, c.row, c.selected, before), c.anchor) << c.what;
}

// The answer has two optional parts, a track's URL and an album's index, and at most one is set.
// The last argument says whether the click was in the cover column, which turns track row 7 from
// t3 into album 1.
TEST(TrackSelection, doubleClicksPlayATrackOrAnAlbum)
{
    const GroupedForSelection g;
    using D = TrackSelection::DoubleClick;
    EXPECT_EQ(TrackSelection::doubleClick(g.state, 7, false), (D{g.list.url(3), std::nullopt}));
    EXPECT_EQ(TrackSelection::doubleClick(g.state, 7, true), (D{std::nullopt, 1}));
    EXPECT_EQ(TrackSelection::doubleClick(g.state, 0, false), (D{std::nullopt, 0}));
    EXPECT_EQ(TrackSelection::doubleClick(g.state, 3, false), (D{std::nullopt, 0})); // a filler
    // Row 12 is one past the last row. Like -1 it asks for nothing, so both parts stay empty.
    EXPECT_EQ(TrackSelection::doubleClick(g.state, 12, false), D{});
    EXPECT_EQ(TrackSelection::doubleClick(g.state, -1, false), D{});
}

TEST(TrackSelection, aStarClickSetsThatManyOrClearsTheSameRating)
{
    // Not const, since the rating is set on its list. The state inside g was built before that, so
    // the test updates a fresh one from the changed list.
    GroupedForSelection g;
    g.list.playlist[3].rating = 4;
    TrackTableState state;
    state.update(g.list.value(), {120.0, std::nullopt});
    using S = TrackSelection::StarClick;
    EXPECT_EQ(TrackSelection::starClick(state, 7, 2), (S{g.list.url(3), 2}));
    // t3 already has four stars, so clicking the fourth gives 0, which clears the rating. Any
    // other star, such as the second above, simply replaces it.
    EXPECT_EQ(TrackSelection::starClick(state, 7, 4), (S{g.list.url(3), 0}));
    EXPECT_EQ(TrackSelection::starClick(state, 6, 5), (S{g.list.url(2), 5})); // unrated
    EXPECT_FALSE(TrackSelection::starClick(state, 5, 3));                     // a header row
    EXPECT_FALSE(TrackSelection::starClick(state, 40, 3));
}

TEST(TrackSelection, theHoverRowNeedsTheActiveWindowAndThePointerInTheRows)
{
    // Both flags must be true for the row to come through. One false flag gives -1, no row, even
    // with row 7 passed in.
    EXPECT_EQ(TrackSelection::hoverRow(true, true, 7), 7);
    EXPECT_EQ(TrackSelection::hoverRow(false, true, 7), -1);
    EXPECT_EQ(TrackSelection::hoverRow(true, false, 7), -1);
    EXPECT_EQ(TrackSelection::hoverRow(true, true, -1), -1);
}
