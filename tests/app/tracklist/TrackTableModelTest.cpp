// The model announces exactly the update pass's reloads: a spy on its signals sees a playing
// change as two rows, a tag change as one, a new order as a reset.
#include "app/tracklist/TrackTableModel.h"
#include "tests/app/TrackTableTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::VisibleList;

namespace {

// Build it after the model's first update: it records from its construction on, and the reset of
// the first load would otherwise be counted.
struct Spy {
    explicit Spy(TrackTableModel &model)
        : changed(&model, &QAbstractItemModel::dataChanged)
        , resets(&model, &QAbstractItemModel::modelReset)
    {
    }

    // The rows all dataChanged signals covered, in order, and the columns of each signal.
    std::vector<int> rows() const
    {
        // A dataChanged signal names its first and last row, both included, so a run from 0 to 29
        // unfolds to 30 rows. A row covered by two signals is listed twice.
        std::vector<int> all;
        for (const QList<QVariant> &signal : changed) {
            const auto from = signal[0].value<QModelIndex>();
            const auto to = signal[1].value<QModelIndex>();
            for (int r = from.row(); r <= to.row(); ++r)
                all.push_back(r);
        }
        return all;
    }
    // One pair of first and last column for each signal, in the order sent, so a test can also
    // tell which reload came first.
    std::vector<std::pair<int, int>> columns() const
    {
        std::vector<std::pair<int, int>> all;
        for (const QList<QVariant> &signal : changed)
            all.emplace_back(signal[0].value<QModelIndex>().column(), signal[1].value<QModelIndex>().column());
        return all;
    }

    QSignalSpy changed;
    QSignalSpy resets;
};

// No cover column is showing, and rows 0 to 29 are on screen, both ends included. Rows such as 40
// and 150 in the tests below are therefore off screen.
const TrackTableFacts screen{std::nullopt, std::make_pair(0, 29)};

} // namespace

TEST(TrackTableModel, aPlayingChangeReloadsTwoRowsInEveryColumn)
{
    VisibleList list = VisibleList::of(200);
    TrackTableModel model;
    TrackTableValue value = list.unchangedValue();
    value.playingID = list.url(3);
    model.update(value, screen);
    // The first update loaded the list and already marked row 3 as playing, so only the move to
    // row 150 is seen from here.
    Spy spy(model);
    value.playingID = list.url(150);
    model.update(value, screen);
    EXPECT_EQ(spy.resets.count(), 0);
    // Row 150 is off screen and is announced all the same. The two rows are not neighbours, so
    // each gets its own signal and the rows between them stay untouched.
    EXPECT_EQ(spy.rows(), (std::vector<int>{3, 150}));
    for (const auto &[first, last] : spy.columns()) {
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, TrackColumns::count - 1);
    }
    EXPECT_TRUE(model.isPlayingRow(150));
    EXPECT_FALSE(model.isPlayingRow(3));
}

TEST(TrackTableModel, aOneTrackTagChangeReloadsOneRow)
{
    VisibleList list = VisibleList::of(200);
    TrackTableModel model;
    model.update(list.value(), screen);
    Spy spy(model);
    list.playlist[12].bpm = 126;
    // The value keeps only a span over these positions, so they need a name and must live until
    // the update is done. The list is ungrouped and in playlist order, so position 12 is also row
    // 12.
    const TrackIndices merged{12};
    TrackTableValue value = list.value();
    value.changedPositions = std::span<const TrackIndex>(merged);
    model.update(value, screen);
    EXPECT_EQ(spy.resets.count(), 0);
    EXPECT_EQ(spy.rows(), std::vector<int>{12});
    EXPECT_EQ(model.data(model.index(12, int(TrackColumn::bpm))).toString(), "126");

    // Not told which track changed: the rows on screen, as one run, and still no reset.
    spy.changed.clear();
    // This value leaves the changed positions unset, which means "unknown" and not "none". The
    // model then has to redraw whatever is on screen.
    list.playlist[13].bpm = 127;
    model.update(list.value(), screen);
    EXPECT_EQ(spy.resets.count(), 0);
    // Stops the test here if there is no signal, since the next lines read the first one.
    ASSERT_EQ(spy.changed.count(), 1);
    EXPECT_EQ(spy.changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(spy.changed[0][1].value<QModelIndex>().row(), 29);
    EXPECT_EQ(model.data(model.index(13, int(TrackColumn::bpm))).toString(), "127");
}

TEST(TrackTableModel, aSortChangeResets)
{
    VisibleList list = VisibleList::of(200);
    TrackTableModel model;
    model.update(list.value(), screen);
    Spy spy(model);
    // Every row now shows another track, so a reset is expected in place of 200 changed rows. The
    // last track, t199, comes to row 0.
    std::reverse(list.order.begin(), list.order.end());
    TrackTableValue value = list.value();
    value.sort = {TrackSortKey::title, SortDirection::descending};
    model.update(value, screen);
    EXPECT_EQ(spy.resets.count(), 1);
    EXPECT_EQ(spy.changed.count(), 0);
    EXPECT_EQ(model.data(model.index(0, int(TrackColumn::title))).toString(), "t199");
}

TEST(TrackTableModel, nothingChangedSaysNothing)
{
    const VisibleList list = VisibleList::of(200);
    TrackTableModel model;
    model.update(list.value(), screen);
    Spy spy(model);
    // unchangedValue says outright that no track changed. With value() the rows on screen would be
    // announced again, as in the tag test above.
    model.update(list.unchangedValue(), screen);
    EXPECT_EQ(spy.resets.count(), 0);
    EXPECT_EQ(spy.changed.count(), 0);
}

TEST(TrackTableModel, partialReloadsNameTheirColumn)
{
    VisibleList list = VisibleList::of(200);
    TrackTableModel model;
    model.update(list.value(), screen);
    Spy spy(model);
    TrackTableValue value = list.unchangedValue();
    // Two changes in one update, each limited to its own column: the key style concerns the rows
    // on screen, the analysis a single row, which is announced even though row 40 is off screen.
    value.keyStyle.showsColors = false;
    value.analyzing = list.url(40);
    model.update(value, screen);
    const int key = int(TrackColumn::key);
    const int index = int(TrackColumn::index);
    // The rows on screen in the key column, as one run, and the analysed row in "#".
    EXPECT_EQ(spy.columns(), (std::vector<std::pair<int, int>>{{key, key}, {index, index}}));
    EXPECT_EQ(spy.changed[0][0].value<QModelIndex>().row(), 0);
    EXPECT_EQ(spy.changed[0][1].value<QModelIndex>().row(), 29);
    EXPECT_EQ(spy.changed[1][0].value<QModelIndex>().row(), 40);
}

TEST(TrackTableModel, movingTheHeaderColumnReloadsTheAlbumHeaderRows)
{
    VisibleList list = VisibleList::of(4);
    list.groupBy({2, 2});
    TrackTableModel model;
    // Each album has a header, two tracks and one filler to reach the four rows of its cover. That
    // makes eight rows, with the headers on rows 0 and 4.
    model.update(list.value(), TrackTableFacts{96, std::make_pair(0, 9)}); // four rows per cover
    ASSERT_EQ(model.rowCount(), 8);
    EXPECT_EQ(model.data(model.index(0, int(TrackColumn::index))).toString(), "Album 0");
    // On a header row the title stands in the header column alone, at first "#"; the other cells
    // have no value.
    EXPECT_FALSE(model.data(model.index(0, int(TrackColumn::artist))).isValid());
    Spy spy(model);
    model.setHeaderColumn(TrackColumn::artist);
    EXPECT_EQ(spy.rows(), (std::vector<int>{0, 4}));
    EXPECT_EQ(model.data(model.index(4, int(TrackColumn::artist))).toString(), "Album 1");
    // Setting the same column again announces nothing, so the count stays at the two signals of
    // the first call.
    model.setHeaderColumn(TrackColumn::artist);
    EXPECT_EQ(spy.changed.count(), 2);
}

TEST(TrackTableModel, userTextIsPlainAndRolesSayWhatTheCellShows)
{
    VisibleList list = VisibleList::of(1);
    Track &t = list.playlist[0];
    // Looks like markup and holds an entity. The display text has to come back letter for letter,
    // neither stripped nor decoded.
    t.title = QStringLiteral("<img src=x onerror=alert(1)>&amp;");
    t.isUnplayable = true;
    TrackTableModel model;
    model.update(list.value(), screen);
    const auto at = [&](TrackColumn c, int role) { return model.data(model.index(0, int(c)), role); };
    EXPECT_EQ(at(TrackColumn::title, Qt::DisplayRole).toString(), "<img src=x onerror=alert(1)>&amp;");
    // The unplayable track replaces the title's tooltip and the spoken text of the "#" cell, while
    // the title itself still shows.
    EXPECT_EQ(at(TrackColumn::title, Qt::ToolTipRole).toString(), "Can't play");
    EXPECT_EQ(at(TrackColumn::rating, Qt::AccessibleTextRole).toString(), "Not rated");
    EXPECT_EQ(at(TrackColumn::index, Qt::AccessibleTextRole).toString(), "Can't play");
    EXPECT_EQ(at(TrackColumn::title, TrackTableModel::UrlRole).toUrl(), list.url(0));
    EXPECT_EQ(model.headerData(int(TrackColumn::cover), Qt::Horizontal, Qt::ToolTipRole).toString(),
              "Click to sort by album. Drag the edge to resize the covers");
    EXPECT_EQ(model.headerData(int(TrackColumn::sampleRate), Qt::Horizontal).toString(), "kHz");
}
