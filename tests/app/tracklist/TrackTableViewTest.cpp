// The track list as a widget, without a display: its columns on a first run and after a
// restart, the cover rules, row heights and the session's selection applied by the update pass.
#include "app/tracklist/TrackTableView.h"
#include "app/tracklist/TrackCellLayout.h"
#include "app/tracklist/TrackCells.h"
#include "core/display/FormatBadge.h"
#include "session/SettingsDefaults.h"
#include "platform/UserDefaults.h"
#include "tests/app/TrackTableTestSupport.h"
#include "tests/support/TempFolder.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace moravel;
using moravel::test::VisibleList;

namespace {

using C = TrackColumn;

// Each test gets its own settings file in a temporary folder, so no test sees another's stored
// columns. Calling makeView() a second time on the same defaults is how a test plays a restart:
// the new view can only know what the earlier one wrote there.
class TrackTableViewTest : public ::testing::Test {
protected:
    std::unique_ptr<TrackTableView> makeView()
    {
        // The view writes its column changes into the fixture's defaults, so it must not outlive
        // the fixture. The tests keep their views as locals for that reason.
        auto view = std::make_unique<TrackTableView>(defaults);
        view->resize(1200, 600);
        return view;
    }

    // Lists the columns in layout order without the hidden ones, so a single comparison checks
    // both order and visibility.
    std::vector<TrackColumn> shownColumns(const TrackTableView &view) const
    {
        std::vector<TrackColumn> columns;
        for (const auto &c : view.columnLayout().columns)
            if (!c.hidden)
                columns.push_back(c.column);
        return columns;
    }

    int width(const TrackTableView &view, TrackColumn column) const
    {
        // Qt reports a size of 0 for a hidden section, so a width can only be checked while its
        // column is shown.
        return view.header()->sectionSize(TrackTableView::section(column));
    }

    bool hidden(const TrackTableView &view, TrackColumn column) const
    {
        return view.header()->isSectionHidden(TrackTableView::section(column));
    }

    std::vector<int> selectedRows(const TrackTableView &view) const
    {
        std::vector<int> rows;
        for (const QModelIndex &index : view.selectionModel()->selectedRows())
            rows.push_back(index.row());
        // The selection model promises no order for its rows; sorting lets a test compare them
        // with a plain list.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The folder must be declared before the defaults: members are initialised in this order, and
    // the settings path is taken from the folder.
    test::TempFolder folder;
    UserDefaults defaults{folder.path("settings.json")};
};

} // namespace

// A new view shows both cover columns; only updateTable() chooses between them. A grouped list
// keeps the large cover, a flat one the small cover, and a list without covers neither.
TEST_F(TrackTableViewTest, firstRunColumnsThenTheCoverRuleHidesOne)
{
    auto view = makeView();
    EXPECT_EQ(shownColumns(*view),
              (std::vector<TrackColumn>{C::cover, C::rowCover, C::index, C::artist, C::title, C::time, C::bpm, C::key,
                                        C::format, C::bitrate, C::sampleRate, C::size, C::genre}));
    EXPECT_EQ(width(*view, C::title), 300);
    EXPECT_EQ(view->firstContentColumn(), C::index);
    EXPECT_FALSE(defaults.hasStoredValue("TrackList.v2")); // nothing is written before a change

    VisibleList list = VisibleList::of(6);
    // The numbers are group sizes and add up to the length of the list: 2 + 4 = 6 tracks.
    list.groupBy({2, 4});
    view->updateTable(list.value());
    EXPECT_FALSE(hidden(*view, C::cover));
    EXPECT_TRUE(hidden(*view, C::rowCover));
    const VisibleList flat = VisibleList::of(6);
    view->updateTable(flat.value());
    EXPECT_TRUE(hidden(*view, C::cover));
    EXPECT_FALSE(hidden(*view, C::rowCover));
    EXPECT_EQ(width(*view, C::rowCover), 24); // square covers: as wide as a row is high
    TrackTableValue noCovers = flat.value();
    noCovers.showsCovers = false;
    view->updateTable(noCovers);
    EXPECT_TRUE(hidden(*view, C::cover));
    EXPECT_TRUE(hidden(*view, C::rowCover));
}

// The inner scope destroys the first view before the second is made, so width, order and
// visibility can only come back through the stored layout.
TEST_F(TrackTableViewTest, aColumnResizeSurvivesARestart)
{
    {
        auto view = makeView();
        view->header()->resizeSection(TrackTableView::section(C::title), 333);
        // moveSection() takes visual positions, while section() gives the logical one, hence the
        // conversion through visualIndex().
        view->header()->moveSection(view->header()->visualIndex(TrackTableView::section(C::artist)), 8);
        view->header()->setSectionHidden(TrackTableView::section(C::genre), true);
    }
    ASSERT_TRUE(defaults.hasStoredValue("TrackList.v2"));
    auto view = makeView();
    EXPECT_EQ(width(*view, C::title), 333);
    EXPECT_EQ(view->header()->visualIndex(TrackTableView::section(C::artist)), 8);
    EXPECT_TRUE(hidden(*view, C::genre));
    // A hidden column keeps its width for when it shows again.
    view->header()->setSectionHidden(TrackTableView::section(C::genre), false);
    EXPECT_EQ(width(*view, C::genre), 120);
}

// A stored layout with the small cover last is corrected on loading: the column goes to position
// 1, right after the large cover. One that has it first is left alone, so the correction is no
// general reordering.
TEST_F(TrackTableViewTest, aKeptLayoutNeverKeepsTheSmallCoverFarRight)
{
    TrackColumnLayout farRight = TrackColumnLayout::standard(); // small cover last
    // Entry 3 of the standard layout is the title. A width other than the default 300 proves that
    // the stored layout was really read and not replaced by a fresh one.
    farRight.columns[3].width = 250;
    defaults.setData("TrackList.v2", farRight.encoded());
    auto view = makeView();
    EXPECT_EQ(view->header()->visualIndex(TrackTableView::section(C::rowCover)), 1);
    EXPECT_EQ(width(*view, C::title), 250);
    // The moved column is kept as it now stands.
    EXPECT_EQ(TrackColumnLayout::decoded(*defaults.dataValue("TrackList.v2"))->position(C::rowCover), 1);

    TrackColumnLayout first = TrackColumnLayout::standard();
    // Rotating over reverse iterators by one brings the last entry to the front and shifts the
    // others back: a, b, c becomes c, a, b.
    std::rotate(first.columns.rbegin(), first.columns.rbegin() + 1, first.columns.rend());
    defaults.setData("TrackList.v2", first.encoded());
    EXPECT_EQ(makeView()->header()->visualIndex(TrackTableView::section(C::rowCover)), 0);

    // Another name's layout is not read.
    defaults.remove("TrackList.v2");
    TrackColumnLayout other = TrackColumnLayout::standard();
    other.columns[3].width = 99;
    // The layout is valid but stored without the ".v2" ending, so the title must keep its default
    // 300 and not take 99.
    defaults.setData("TrackList", other.encoded());
    EXPECT_EQ(width(*makeView(), C::title), 300);
}

// On a first run the Format column shows every badge whole, and "Can't play", in the fonts the
// cells are drawn in at the list's text size.
TEST_F(TrackTableViewTest, theFormatColumnStartsWideEnoughForWholeBadges)
{
    // A bit depth or sample rate marks the track lossless; with neither, as for b.mp3, it is lossy
    // and its badge shows the bitrate.
    const auto format = [](const char *name, std::optional<int> bitDepth, std::optional<double> rate,
                           std::optional<int> bitrate, bool variable) {
        Track t = test::track(QString::fromLatin1(name));
        t.isLossless = bitDepth || rate;
        t.bitDepth = bitDepth;
        t.sampleRate = rate;
        t.bitrate = bitrate;
        t.isVariableBitrate = variable;
        return t;
    };
    Track unplayable = test::track("broken.mp3");
    unplayable.isUnplayable = true;
    const std::vector<Track> tracks{
        format("a.flac", 24, 44100, std::nullopt, false),  format("b.mp3", std::nullopt, std::nullopt, 184, true),
        format("c.flac", 24, 192000, std::nullopt, false), format("d.aiff", 32, 384000, std::nullopt, false),
        format("e.m4a", std::nullopt, std::nullopt, 256, false), format("f.wav", 16, 44100, std::nullopt, false),
        unplayable,
    };
    ASSERT_EQ(FormatBadge(tracks[0]).text, "FLAC 24/44");
    ASSERT_EQ(FormatBadge(tracks[1]).text, "MP3 V 184");

    const FontTextMetrics &metrics = FontTextMetrics::shared();
    for (double textSize : {12.0, 16.0}) {
        SCOPED_TRACE(testing::Message() << "text size " << textSize);
        // The text size has to be stored before the view is made, because the starting width is
        // worked out from it. No column is changed here, so no layout is stored and the second
        // round is a first run again.
        defaults.set(SettingKey::listTextSize, textSize);
        auto view = makeView();
        const ListFonts fonts{textSize};
        // A cell is narrower than its column by the spacing between cells, so the badge must fit
        // this smaller width.
        const QSizeF cell(width(*view, C::format) - TrackCellLayout::intercellSpacing, 20);
        for (const Track &t : tracks) {
            SCOPED_TRACE(t.url.fileName().toStdString());
            if (t.isUnplayable) {
                const double text = metrics.width(u"Can't play", fonts.cantPlay());
                EXPECT_LE(text, TrackCellLayout::textRect(cell, metrics.lineHeight(fonts.cantPlay())).width());
                continue;
            }
            const double text = TrackCells::badgeTextWidth(metrics, FormatBadge(t).text, fonts.badge());
            // A whole badge is its text rounded up plus 10 points: text 61.3 wide gives 62 + 10 =
            // 72. A narrower frame means the column did not leave enough room.
            EXPECT_EQ(TrackCellLayout::badgeFrame(cell, text).width(), std::ceil(text) + 10) << "the badge is cut";
        }
    }
}

// A size outside the limits is clamped to the nearest one, not refused: 900 gives 320 and 20 gives
// 56 for the large cover. updateTable() is not called, so both cover columns are still shown and
// can be measured.
TEST_F(TrackTableViewTest, columnsStayWithinTheirLimits)
{
    auto view = makeView();
    QHeaderView *h = view->header();
    h->resizeSection(TrackTableView::section(C::index), 10);
    EXPECT_EQ(width(*view, C::index), 32);
    h->resizeSection(TrackTableView::section(C::cover), 900);
    EXPECT_EQ(width(*view, C::cover), 320);
    h->resizeSection(TrackTableView::section(C::cover), 20);
    EXPECT_EQ(width(*view, C::cover), 56);
    h->resizeSection(TrackTableView::section(C::rowCover), 60);
    EXPECT_EQ(width(*view, C::rowCover), 48);
}

TEST_F(TrackTableViewTest, rowsAreAsHighAsTheDensityAndTextAsk)
{
    auto view = makeView();
    const VisibleList list = VisibleList::of(10);
    TrackTableValue value = list.value();
    view->updateTable(value);
    EXPECT_EQ(view->visualRect(view->model()->index(1, 1)).height(), 24);
    value.textSize = 20;
    view->updateTable(value);
    // The larger demand wins: text of size 20 needs 28 points, more than the 24 the row had
    // before.
    EXPECT_EQ(view->visualRect(view->model()->index(1, 1)).height(), 28);
    EXPECT_EQ(width(*view, C::rowCover), 28);
    // The small covers keep up with the rows while hidden, too.
    VisibleList grouped = VisibleList::of(4);
    grouped.groupBy({4});
    TrackTableValue groupedValue = grouped.value();
    groupedValue.rowHeight = 20;
    view->updateTable(groupedValue);
    EXPECT_TRUE(hidden(*view, C::rowCover));
    TrackTableValue compact = list.value();
    compact.rowHeight = 20;
    // The rows are already 20 high from the grouped pass. A cover width adjusted only while
    // visible, or only when the height changes in this pass, would still be 28 here.
    view->updateTable(compact);
    EXPECT_EQ(width(*view, C::rowCover), 20);
}

TEST_F(TrackTableViewTest, theSessionsSelectionIsAppliedWithoutReportingBack)
{
    auto view = makeView();
    const VisibleList list = VisibleList::of(50);
    TrackTableValue value = list.value();
    // The last URL is not in the list; it must be skipped without disturbing the other three.
    value.selectedIDs = {list.url(3), list.url(4), list.url(9), test::trackUrl("gone.mp3")};
    QSignalSpy selectionChanges(view->selectionModel(), &QItemSelectionModel::selectionChanged);
    // Starts true and drops to false for good on the first change outside an update. The row check
    // before it is read shows that there were changes to observe.
    bool updatingDuringChange = true;
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view.get(),
                     [&] { updatingDuringChange = updatingDuringChange && view->isUpdating(); });
    view->updateTable(value);
    EXPECT_EQ(selectedRows(*view), (std::vector<int>{3, 4, 9}));
    EXPECT_TRUE(updatingDuringChange); // every change came from within the pass
    const int changes = selectionChanges.count();
    view->updateTable(value);
    EXPECT_EQ(selectionChanges.count(), changes); // the same selection is not applied again
}

// A group takes one row more than its tracks, and at least as many rows as its cover needs. With
// five per cover, groups of 2, 4 and 6 tracks take 5, 5 and 7 rows.
TEST_F(TrackTableViewTest, widerCoversAddFillerRowsAndKeepTheSelection)
{
    auto view = makeView();
    VisibleList list = VisibleList::of(12);
    list.groupBy({2, 4, 6});
    TrackTableValue value = list.value();
    value.selectedIDs = {list.url(1), list.url(7)};
    view->updateTable(value);
    // 120 points over rows of 24: five rows per cover.
    EXPECT_EQ(view->model()->rowCount(), 5 + 5 + 7);
    // Compares tracks, not row numbers, because filler rows shift what follows: the third group
    // starts at row 10 with five rows per cover and at row 12 with six.
    const auto urls = [&] {
        QSet<QUrl> selected;
        for (const int row : selectedRows(*view))
            selected.insert(view->tableModel().state().trackAt(row)->url);
        return selected;
    };
    EXPECT_EQ(urls(), value.selectedIDs);
    view->header()->resizeSection(TrackTableView::section(C::cover), 110); // still five
    EXPECT_EQ(view->model()->rowCount(), 17);
    // 130 ÷ 24 is 5.4, rounded up to six; 110 ÷ 24 is 4.6 and stays at five. The third group
    // already has seven rows, so it does not grow.
    view->header()->resizeSection(TrackTableView::section(C::cover), 130); // six
    EXPECT_EQ(view->model()->rowCount(), 6 + 6 + 7);
    EXPECT_EQ(urls(), value.selectedIDs);
}

TEST_F(TrackTableViewTest, theTableFollowsTheCursorAndScrollRequests)
{
    auto view = makeView();
    view->show();
    const VisibleList list = VisibleList::of(500);
    TrackTableValue value = list.value();
    view->updateTable(value);
    ASSERT_EQ(view->verticalScrollBar()->value(), 0);
    // A changed cursor is enough to scroll, without a request. The list is flat, so track 300 is
    // also row 300.
    value.cursorID = list.url(300);
    view->updateTable(value);
    const auto shown = view->visibleRows();
    ASSERT_TRUE(shown);
    EXPECT_LE(shown->first, 300);
    EXPECT_GE(shown->second, 300);

    view->verticalScrollBar()->setValue(0);
    // The cursor is the same as in the last pass, so only the new request number can bring the
    // view back to it.
    value.scrollRequest = 1;
    view->updateTable(value);
    EXPECT_GT(view->verticalScrollBar()->value(), 0);

    // A cursor that is filtered out scrolls nothing; the request is still served.
    view->verticalScrollBar()->setValue(0);
    value.cursorID = test::trackUrl("filtered out.mp3");
    value.scrollRequest = 2;
    view->updateTable(value);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

// The album label sits in the first visible column after the covers. It follows header moves and
// hiding at once, with no updateTable() in between.
TEST_F(TrackTableViewTest, movingColumnsMovesTheAlbumHeaderLabel)
{
    auto view = makeView();
    QHeaderView *h = view->header();
    // Positions 0 and 1 belong to the two covers, so 2 puts the title ahead of the index column.
    h->moveSection(h->visualIndex(TrackTableView::section(C::title)), 2);
    EXPECT_EQ(view->firstContentColumn(), C::title);
    EXPECT_EQ(view->tableModel().headerColumn(), C::title);
    h->setSectionHidden(TrackTableView::section(C::title), true);
    EXPECT_EQ(view->tableModel().headerColumn(), C::index);
}

TEST_F(TrackTableViewTest, paintsEveryKindOfRowInBothSchemes)
{
    auto view = makeView();
    VisibleList list = VisibleList::of(8);
    list.groupBy({3, 5});
    // The tracks are edited before value() is called, so that the value handed to the view
    // includes the changes.
    Track &t = list.playlist[1];
    t.title = QStringLiteral("Song (Club Mix)");
    t.key = QStringLiteral("8A");
    t.rating = 3;
    list.playlist[2].isUnplayable = true;
    TrackTableValue value = list.value();
    value.playingID = list.url(1);
    value.analyzing = list.url(4);
    value.selectedIDs = {list.url(0)};
    for (const ColourScheme scheme : {ColourScheme::light, ColourScheme::dark}) {
        Theme::applyScheme(scheme);
        view->updateTable(value);
        // grab() paints the widget into an image without it being shown. The groups take 5 + 6
        // rows of 24, 264 points in all, so the pixel checked at height 450 lies below the last
        // row.
        const QImage image = view->grab().toImage();
        ASSERT_FALSE(image.isNull());
        // The list's surface shows below its rows.
        EXPECT_EQ(image.pixelColor(600, 450).rgb(), Theme::surface().rgb());
    }
}
