// The track list under the mouse, without a display: clicks on album headers, in the cover
// column and with Shift; settling on a selected row; stars, key chips and the key wheel with
// Escape; header clicks that sort; columns that may not move; a double click on a column's edge
// that fits it; double clicks that play. Every user change is reported, the update pass's not.
#include "app/tracklist/KeyWheelPopover.h"
#include "app/tracklist/TrackColumnFit.h"
#include "app/tracklist/TrackHeaderView.h"
#include "app/tracklist/TrackTableView.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"
#include "tests/app/TrackTableTestSupport.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace moravel;
using moravel::test::VisibleList;
using C = TrackColumn;

namespace {

// What the table reported.
struct Reports {
    std::vector<std::pair<QSet<QUrl>, std::optional<QUrl>>> selections;
    std::vector<QSet<QUrl>> albums;
    std::vector<TrackSort> sorts;
    std::vector<QUrl> plays;
    std::vector<QString> albumPlays;
    std::vector<std::pair<QUrl, int>> ratings;
};

// Two albums at five rows per cover:
//   0 header A   1 t0   2 t1   3 filler   4 filler
//   5 header B   6 t2   7 t3   8 t4   9 t5   10 t6   11 t7
class TrackTableClicksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerSettingsDefaults(defaults);
        list = VisibleList::of(8);
        list.groupBy({2, 6});
        list.playlist[3].rating = 4;
        list.playlist[3].key = QStringLiteral("8A");
        view = std::make_unique<TrackTableView>(defaults);
        view->resize(1400, 600);
        TrackTableCallbacks c;
        c.onSelect = [this](const QSet<QUrl> &s, const std::optional<QUrl> &cursor) { reports.selections.emplace_back(s, cursor); };
        c.onPickAlbum = [this](const QSet<QUrl> &album) { reports.albums.push_back(album); };
        c.onSort = [this](const TrackSort &sort) { reports.sorts.push_back(sort); };
        c.onPlay = [this](const QUrl &url) { reports.plays.push_back(url); };
        c.onPlayGroup = [this](const AlbumGrouping::Group &g) { reports.albumPlays.push_back(g.id); };
        c.onRate = [this](const QUrl &url, int stars) { reports.ratings.emplace_back(url, stars); };
        view->setCallbacks(std::move(c));
        view->header()->setSectionHidden(TrackTableView::section(C::rating), false);
        view->show();
        update();
    }

    void TearDown() override { view.reset(); }

    void update(TrackSort sort = {})
    {
        TrackTableValue v = list.value();
        v.sort = sort;
        v.selectedIDs = sessionSelection;
        view->updateTable(v);
    }

    QPoint at(int row, C column, double dx = -1) const
    {
        const QRectF r = view->columnRect(row, column);
        return QPointF(dx < 0 ? r.center().x() : r.left() + dx, r.center().y()).toPoint();
    }

    void click(int row, C column, Qt::KeyboardModifiers keys = {}, double dx = -1)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, at(row, column, dx));
    }

    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (const QModelIndex &index : view->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // A double click as a mouse gives it: a click, then the second press, then the release.
    static void doubleClick(QWidget *widget, QPoint point)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, point);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, point);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, point);
    }

    QSet<QUrl> urls(std::initializer_list<size_t> tracks) const
    {
        QSet<QUrl> set;
        for (const size_t t : tracks)
            set.insert(list.url(t));
        return set;
    }

    QPoint headerPoint(C column, double fromRightEdge) const
    {
        const QHeaderView *h = view->header();
        const int logical = TrackTableView::section(column);
        return QPointF(h->sectionViewportPosition(logical) + h->sectionSize(logical) - fromRightEdge, h->height() / 2.0)
            .toPoint();
    }

    test::TempFolder folder;
    UserDefaults defaults{folder.path("settings.json")};
    VisibleList list;
    QSet<QUrl> sessionSelection;
    std::unique_ptr<TrackTableView> view;
    Reports reports;
};

} // namespace

TEST_F(TrackTableClicksTest, aClickOnAnAlbumHeaderSelectsAndPicksTheAlbum)
{
    click(0, C::title);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2}));
    ASSERT_EQ(reports.selections.size(), 1u);
    EXPECT_EQ(reports.selections[0].first, urls({0, 1}));
    EXPECT_EQ(reports.selections[0].second, list.url(0));
    ASSERT_EQ(reports.albums.size(), 1u);
    EXPECT_EQ(reports.albums[0], urls({0, 1}));

    // A filler row of the album does the same; a track picked alone is no album pick.
    click(7, C::title);
    EXPECT_EQ(selectedRows(), (std::vector<int>{7}));
    EXPECT_EQ(reports.albums.back(), QSet<QUrl>());
    click(4, C::artist);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(reports.albums.back(), urls({0, 1}));
}

TEST_F(TrackTableClicksTest, theCoverColumnPicksTheAlbumAndAnotherColumnSettlesOnTheTrack)
{
    click(8, C::cover);
    EXPECT_EQ(selectedRows(), (std::vector<int>{6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(reports.albums.back(), urls({2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(reports.selections.back().second, list.url(4)); // the clicked track is the cursor

    // A press on the selected track keeps the album selected until the button comes up; then the
    // selection settles on that track.
    const size_t before = reports.selections.size();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(9, C::title));
    EXPECT_EQ(selectedRows().size(), 6u);
    EXPECT_EQ(reports.selections.size(), before);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(9, C::title));
    EXPECT_EQ(selectedRows(), (std::vector<int>{9}));
    EXPECT_EQ(reports.selections.back(), std::make_pair(urls({5}), std::optional<QUrl>(list.url(5))));

    // Settling in the cover column on the album that is selected changes nothing.
    click(8, C::cover);
    const size_t count = reports.selections.size();
    click(10, C::cover);
    EXPECT_EQ(reports.selections.size(), count);
}

TEST_F(TrackTableClicksTest, shiftRangesRunFromTheAnchorAndTakeTheAlbumsOfTheirFillers)
{
    click(2, C::title);
    click(6, C::title, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(reports.albums.back(), urls({0, 1, 2, 3, 4, 5, 6, 7}));
    // The anchor stays: a second shift click runs from t1 again.
    click(1, C::title, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(reports.albums.back(), QSet<QUrl>());
    // Ctrl takes a track out; a click below the rows empties the selection.
    click(1, C::title, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{2}));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(600, 580));
    EXPECT_TRUE(selectedRows().empty());
    EXPECT_EQ(reports.selections.back(), std::make_pair(QSet<QUrl>(), std::optional<QUrl>()));

    // When the session moves the cursor (by keys), shift ranges start there.
    TrackTableValue v = list.value();
    v.cursorID = list.url(5);
    v.selectedIDs = urls({5});
    view->updateTable(v);
    click(11, C::title, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(), (std::vector<int>{9, 10, 11}));
}

TEST_F(TrackTableClicksTest, theUpdatePassSelectionIsNotReported)
{
    sessionSelection = urls({3, 4});
    update();
    EXPECT_EQ(selectedRows(), (std::vector<int>{7, 8}));
    EXPECT_TRUE(reports.selections.empty());
    EXPECT_TRUE(reports.albums.empty());
}

TEST_F(TrackTableClicksTest, aStarClickRatesWithoutSelecting)
{
    // t3 (row 7) has four stars: star 2 gives it two, star 4 clears it.
    click(7, C::rating, {}, 4 + 2 + 12 + 6);
    click(7, C::rating, {}, 4 + 2 + 36 + 6);
    EXPECT_EQ(reports.ratings, (std::vector<std::pair<QUrl, int>>{{list.url(3), 2}, {list.url(3), 0}}));
    EXPECT_TRUE(reports.selections.empty());
    EXPECT_TRUE(selectedRows().empty());
    // Past the fifth star the click is an ordinary one; so is a Ctrl click on a star.
    click(7, C::rating, {}, 4 + 2 + 60);
    EXPECT_EQ(selectedRows(), (std::vector<int>{7}));
    click(6, C::rating, Qt::ControlModifier, 4 + 2 + 6);
    EXPECT_EQ(selectedRows(), (std::vector<int>{6, 7}));
    EXPECT_EQ(reports.ratings.size(), 2u);
    // Stars on a header row: nothing to rate, the click selects the album.
    click(5, C::rating, {}, 4 + 2 + 6);
    EXPECT_EQ(reports.ratings.size(), 2u);
}

TEST_F(TrackTableClicksTest, aKeyChipOpensTheWheelAndEscapeClosesIt)
{
    // The window's keyboard host, an application filter installed before, never sees the Escape
    // that closes the wheel.
    struct Host : QObject {
        int escapes = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                ++escapes;
            return false;
        }
    } host;
    qApp->installEventFilter(&host);
    const QRectF key = view->columnRect(7, C::key);
    // The chip sits at the cell's right edge.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPointF(key.right() - 4 - 8, key.center().y()).toPoint());
    KeyWheelPopover *popover = view->keyPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->sentence(), QStringLiteral("8A mixes with 7A, 9A and 8B."));
    EXPECT_TRUE(reports.selections.empty()); // the chip's click selects nothing
    // It opens below the chip.
    EXPECT_GE(popover->geometry().top(), view->viewport()->mapToGlobal(QPoint(0, int(key.bottom()) - 4)).y());

    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_EQ(view->keyPopover(), nullptr);
    EXPECT_EQ(host.escapes, 0);
    qApp->removeEventFilter(&host);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With no wheel open, Escape goes on to whoever wants it.
    bool reached = false;
    struct Catcher : QObject {
        bool *reached;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                *reached = true;
            return false;
        }
    } catcher;
    catcher.reached = &reached;
    view->installEventFilter(&catcher);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_TRUE(reached);

    // A click beside the chip (its left part of the cell) is an ordinary click; a row without
    // a key has no chip.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPointF(key.left() + 6, key.center().y()).toPoint());
    EXPECT_EQ(view->keyPopover(), nullptr);
    EXPECT_EQ(selectedRows(), (std::vector<int>{7}));
    view->showKeyPopover(6);
    EXPECT_EQ(view->keyPopover(), nullptr);
}

TEST_F(TrackTableClicksTest, headerClicksAskForASort)
{
    QWidget *header = view->header()->viewport();
    QTest::mouseClick(header, Qt::LeftButton, {}, headerPoint(C::rating, 30));
    QTest::mouseClick(header, Qt::LeftButton, {}, headerPoint(C::title, 30));
    QTest::mouseClick(header, Qt::LeftButton, {}, headerPoint(C::cover, 30));
    using K = TrackSortKey;
    const auto up = SortDirection::ascending;
    const auto down = SortDirection::descending;
    EXPECT_EQ(reports.sorts, (std::vector<TrackSort>{{K::rating, down}, {K::title, up}, {K::album, up}}));
    // Sorted by title: its header turns the direction round, and shows the sort.
    update({K::title, up});
    EXPECT_EQ(view->headerView().sort(), (TrackSort{K::title, up}));
    QTest::mouseClick(header, Qt::LeftButton, {}, headerPoint(C::title, 30));
    EXPECT_EQ(reports.sorts.back(), (TrackSort{K::title, down}));
}

TEST_F(TrackTableClicksTest, coverColumnsStayAndNothingLandsOnTheirPlaces)
{
    QHeaderView *h = view->header();
    const auto position = [&](C column) { return h->visualIndex(TrackTableView::section(column)); };
    ASSERT_EQ(position(C::cover), 0);
    ASSERT_EQ(position(C::rowCover), 1);
    const int artist = position(C::artist);
    h->moveSection(artist, 0); // onto the album cover's place
    EXPECT_EQ(position(C::artist), artist);
    h->moveSection(artist, 1); // onto the small cover's place, hidden as it is
    EXPECT_EQ(position(C::artist), artist);
    h->moveSection(0, 5); // the album cover itself
    EXPECT_EQ(position(C::cover), 0);
    h->moveSection(position(C::genre), 2); // elsewhere columns move
    EXPECT_EQ(position(C::genre), 2);
    EXPECT_EQ(TrackColumnLayout::decoded(*defaults.dataValue("TrackList.v2"))->position(C::genre), 2);
}

TEST_F(TrackTableClicksTest, aColumnDraggedTowardsTheCoversStopsBesideThem)
{
    QHeaderView *h = view->header();
    QWidget *header = h->viewport();
    const auto position = [&](C column) { return h->visualIndex(TrackTableView::section(column)); };
    const int y = h->height() / 2;
    // Artist picked up and dragged over the album cover's place.
    QTest::mousePress(header, Qt::LeftButton, {}, headerPoint(C::artist, 60));
    for (int x = headerPoint(C::artist, 60).x(); x > 10; x -= 15)
        QTest::mouseMove(header, QPoint(x, y));
    QTest::mouseMove(header, QPoint(10, y));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(10, y));
    EXPECT_EQ(position(C::cover), 0);
    EXPECT_EQ(position(C::rowCover), 1);
    EXPECT_EQ(position(C::artist), 2);
    EXPECT_EQ(position(C::index), 3);
    EXPECT_TRUE(reports.sorts.empty()); // a drag is no click

    // The album cover itself is not picked up; a click on it still sorts.
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(40, y));
    for (int x = 40; x < 600; x += 20)
        QTest::mouseMove(header, QPoint(x, y));
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(600, y));
    EXPECT_EQ(position(C::cover), 0);
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(40, y));
    EXPECT_EQ(reports.sorts.back(), (TrackSort{TrackSortKey::album, SortDirection::ascending}));
}

TEST_F(TrackTableClicksTest, aDoubleClickOnAColumnEdgeFitsIt)
{
    list.playlist[4].artist = QStringLiteral("An artist whose name runs on and on and on and on and on");
    update();
    QWidget *header = view->header()->viewport();
    const int artist = TrackTableView::section(C::artist);
    const TrackTableState &state = view->tableModel().state();
    const int fitted = *TrackColumnFit::fittedWidth(C::artist, state.visibleTracks(), std::nullopt, state.fonts(),
                                                    FontTextMetrics::shared());
    ASSERT_NE(view->header()->sectionSize(artist), fitted);
    // 4 points away from the edge is not on it.
    doubleClick(header, headerPoint(C::artist, 5));
    EXPECT_EQ(view->header()->sectionSize(artist), 180);
    doubleClick(header, headerPoint(C::artist, 2));
    EXPECT_EQ(view->header()->sectionSize(artist), fitted);
    EXPECT_EQ(TrackColumnLayout::decoded(*defaults.dataValue("TrackList.v2"))->columns[size_t(view->header()->visualIndex(artist))].width,
              fitted);
    EXPECT_TRUE(reports.sorts.size() <= 2); // the clicks next to the edge sorted at most
}

TEST_F(TrackTableClicksTest, doubleClicksPlayATrackOrItsAlbum)
{
    doubleClick(view->viewport(), at(7, C::title));
    doubleClick(view->viewport(), at(7, C::cover));
    doubleClick(view->viewport(), at(0, C::title));
    EXPECT_EQ(reports.plays, (std::vector<QUrl>{list.url(3)}));
    EXPECT_EQ(reports.albumPlays, (std::vector<QString>{"album1", "album0"}));
    // A double click on a star rates with its first click only, then selects and plays.
    reports.plays.clear();
    doubleClick(view->viewport(), at(6, C::rating, 4 + 2 + 30));
    EXPECT_EQ(reports.ratings.size(), 1u);
    EXPECT_EQ(reports.plays, (std::vector<QUrl>{list.url(2)}));
    EXPECT_EQ(selectedRows(), (std::vector<int>{6}));
}

TEST_F(TrackTableClicksTest, theHeaderMenusToggleShowsAColumnOrTurnsTheCoversRound)
{
    QHeaderView *h = view->header();
    const int genre = TrackTableView::section(C::genre);
    view->toggleColumn(C::genre);
    EXPECT_TRUE(h->isSectionHidden(genre));
    view->toggleColumn(C::genre);
    EXPECT_FALSE(h->isSectionHidden(genre));
    EXPECT_EQ(h->sectionSize(genre), 120);
    // The album cover column follows the setting at the next pass.
    view->toggleColumn(C::cover);
    EXPECT_FALSE(defaults.boolean(SettingKey::showsCovers));
    TrackTableValue v = list.value();
    v.showsCovers = false;
    view->updateTable(v);
    EXPECT_TRUE(h->isSectionHidden(TrackTableView::section(C::cover)));
    view->toggleColumn(C::cover);
    EXPECT_TRUE(defaults.boolean(SettingKey::showsCovers));
}
