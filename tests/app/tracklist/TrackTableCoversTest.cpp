// Covers in the track list: the sizes it asks for, the cells a delivered cover redraws, the
// picture in the cells, and the session's request to load covers again.
#include "app/look/Theme.h"
#include "app/tracklist/TrackTableView.h"
#include "platform/UserDefaults.h"
#include "tests/app/TrackTableTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualClock.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace moravel;
using moravel::test::VisibleList;

namespace {

using C = TrackColumn;

class TrackTableCoversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<TrackTableView>(defaults);
        view->resize(1000, 400);
        view->setCoverSource(
            [this](const std::vector<QUrl> &sources, int pixels, std::stop_token) {
                std::lock_guard lock(mutex);
                asked.push_back({sources, pixels});
                QImage image(pixels, pixels, QImage::Format_RGB32);
                image.fill(QColor(255, 0, 0));
                return image;
            },
            clock);
    }

    struct Ask {
        std::vector<QUrl> sources;
        int pixels = 0;
    };
    std::vector<Ask> asks()
    {
        std::lock_guard lock(mutex);
        return asked;
    }

    // Draws the list, which asks for the covers it shows, and waits for them to arrive.
    QImage drawAndSettle()
    {
        view->grab();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->coverCache().loadsRunning() == 0; }, 30'000));
        return view->grab().toImage();
    }

    // The cover columns' reloads, by row.
    std::vector<std::pair<int, int>> coverReloads(const QSignalSpy &spy) const
    {
        std::vector<std::pair<int, int>> rows;
        for (const auto &args : spy) {
            const auto from = args[0].toModelIndex();
            const auto to = args[1].toModelIndex();
            if (from.column() == to.column() && TrackColumns::isCover(TrackColumn(from.column())))
                rows.emplace_back(from.row(), to.row());
        }
        return rows;
    }

    test::TempFolder folder;
    UserDefaults defaults{folder.path("settings.json")};
    test::VirtualClock clock;
    std::unique_ptr<TrackTableView> view;
    std::mutex mutex;
    std::vector<Ask> asked;
};

TEST_F(TrackTableCoversTest, aGroupedListShowsEachAlbumsCoverDownItsRows)
{
    VisibleList list = VisibleList::of(7);
    list.groupBy({3, 4});
    view->updateTable(list.value());
    // Outside a window the list counts on a sharp screen: the 120-point cover column asks for 240
    // pixels, one load per album, from the album's tracks.
    EXPECT_EQ(view->coverPixels(), 240);
    QSignalSpy reloads(&view->tableModel(), &QAbstractItemModel::dataChanged);
    const QImage image = drawAndSettle();
    const auto loads = asks();
    ASSERT_EQ(loads.size(), 2u);
    for (const Ask &a : loads)
        EXPECT_EQ(a.pixels, 240);
    EXPECT_EQ(loads[0].sources.size() + loads[1].sources.size(), 7u);
    // Each arrival redraws its album's rows in the cover column only: album 0 is rows 0 to 4
    // (header, three tracks, a filler), album 1 rows 5 to 9.
    auto redrawn = coverReloads(reloads);
    std::sort(redrawn.begin(), redrawn.end());
    EXPECT_EQ(redrawn, (std::vector<std::pair<int, int>>{{0, 4}, {5, 9}}));
    EXPECT_EQ(int(reloads.size()), 2);

    // The picture runs down the slices: red inside the cover square on the header row and the
    // track rows beside it.
    const QRectF cover = view->columnRect(4, C::cover);
    const int top = view->header()->height();
    for (const int row : {0, 2, 3}) {
        const QRectF r = view->columnRect(row, C::cover);
        const QColor c = image.pixelColor(int(cover.center().x()), top + int(r.center().y()));
        EXPECT_GT(c.red(), 200) << "row " << row;
        EXPECT_LT(c.green(), 60) << "row " << row;
    }
    // A second drawing asks for nothing more.
    view->grab();
    EXPECT_EQ(view->coverCache().loadsRunning(), 0);
}

TEST_F(TrackTableCoversTest, aNarrowerColumnAsksForFewerPixelsAndAFlatListForSmallOnes)
{
    VisibleList list = VisibleList::of(4);
    list.groupBy({4});
    view->updateTable(list.value());
    view->header()->resizeSection(TrackTableView::section(C::cover), 56);
    EXPECT_EQ(view->coverPixels(), 160);

    const VisibleList flat = VisibleList::of(4);
    view->updateTable(flat.value());
    // The small covers are as wide as a row is high: 24 points, 48 pixels, asked as 80.
    EXPECT_EQ(view->coverPixels(), 80);
    drawAndSettle();
    const auto loads = asks();
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back().pixels, 80);
}

TEST_F(TrackTableCoversTest, tracksOfOneAlbumShareTheirSmallCover)
{
    VisibleList list = VisibleList::of(5);
    for (Track &t : list.playlist)
        t.album = QStringLiteral("Same");
    view->updateTable(list.value());
    drawAndSettle();
    const auto loads = asks();
    ASSERT_EQ(loads.size(), 1u);
    // Looked up from every track of the album, in folder order.
    EXPECT_EQ(loads[0].sources.size(), 5u);
    EXPECT_EQ(loads[0].sources.front(), list.url(0));
}

TEST_F(TrackTableCoversTest, staleCoversAreLoadedAgainWhileTheOldOnesShow)
{
    VisibleList list = VisibleList::of(3);
    list.groupBy({3});
    TrackTableValue value = list.value();
    view->updateTable(value);
    drawAndSettle();
    ASSERT_EQ(asks().size(), 1u);

    // Another track's change leaves the cover alone; a change of one of the album's files loads
    // it again.
    value.staleCovers = {1, QSet<QUrl>{QUrl::fromLocalFile("/elsewhere/x.mp3")}};
    view->updateTable(value);
    drawAndSettle();
    EXPECT_EQ(asks().size(), 1u);
    value.staleCovers = {2, QSet<QUrl>{list.url(1)}};
    view->updateTable(value);
    EXPECT_TRUE(view->albumCoverImage(0)) << "the old picture shows meanwhile";
    drawAndSettle();
    EXPECT_EQ(asks().size(), 2u);
    // Without files every cover is stale.
    value.staleCovers = {3, std::nullopt};
    view->updateTable(value);
    drawAndSettle();
    EXPECT_EQ(asks().size(), 3u);
}

} // namespace
