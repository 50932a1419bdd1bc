// Dragging rows in the track list as a widget: its own rows dropped reorder it while the list
// may be reordered, other drags (files from the file manager) go on to the window around it, and
// a drop reaches the session's reorder.
#include "app/bindings/TrackListBinding.h"
#include "app/tracklist/TrackTableView.h"
#include "platform/UserDefaults.h"
#include "tests/app/TrackTableTestSupport.h"
#include "tests/session/SessionRig.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::VisibleList;

namespace {

using C = TrackColumn;

// The visible list by title.
QString visibleTitles(const PlayerSession &session)
{
    // The titles used in these tests hold no spaces, so one joined string such as "t0 t3 t4" shows
    // the whole order in a single comparison.
    QStringList titles;
    const TrackRows rows = session.orderRows();
    for (size_t i = 0; i < rows.size(); ++i)
        titles << rows[i].displayTitle();
    return titles.join(' ');
}

// Drops are only recorded here, never applied to the list. The rows therefore keep their numbers
// from one drop to the next within a test.
class TrackTableDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = std::make_unique<TrackTableView>(defaults);
        view->resize(1000, 400);
        TrackTableCallbacks callbacks;
        callbacks.onReorder = [this](const std::vector<QUrl> &tracks, const std::optional<QUrl> &before) {
            reorders.push_back({tracks, before});
        };
        view->setCallbacks(callbacks);
    }

    struct Reorder {
        std::vector<QUrl> tracks;
        // No value means the tracks go to the end of the playlist.
        std::optional<QUrl> before;
    };

    test::TempFolder folder;
    // Has to stay below `folder`, which is asked for the path while this member is initialised.
    UserDefaults defaults{folder.path("settings.json")};
    std::unique_ptr<TrackTableView> view;
    std::vector<Reorder> reorders;
};

// A window that takes the drags the list passes on.
class DropWindow : public QWidget {
public:
    DropWindow() { setAcceptDrops(true); }
    int enters = 0;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // Accepting matters as much as counting: the test reads the event afterwards to see that
        // the window's answer stood.
        ++enters;
        event->acceptProposedAction();
    }
};

} // namespace

TEST_F(TrackTableDragTest, itsOwnRowsDropBeforeTheTrackBelowTheLine)
{
    VisibleList list = VisibleList::of(6);
    list.groupBy({3, 3});
    TrackTableValue value = list.value();
    value.canReorder = true;
    // Both selected tracks stand in album 0, on rows 1 and 2. The drag starts on row 2, which is
    // part of the selection, so it carries both tracks and not just the one under the pointer.
    value.selectedIDs = {list.url(0), list.url(1)};
    view->updateTable(value);
    // Rows: album 0 header 0, tracks 1–3, filler 4; album 1 header 5, tracks 6–8, filler 9.
    std::unique_ptr<QMimeData> data(view->beginRowDrag(2));
    ASSERT_TRUE(data);
    EXPECT_EQ(view->draggedIDs(), (std::vector<QUrl>{list.url(0), list.url(1)}));
    EXPECT_EQ(data->urls(), (QList<QUrl>{list.url(0), list.url(1)}));

    // Only the list's own drag, and only while it may be reordered.
    QObject elsewhere;
    EXPECT_EQ(view->dropTarget(view.get(), 7), 5) << "into album 1: before its header, the nearer end";
    EXPECT_EQ(view->dropTarget(view.get(), 8), 10) << "below its filler, the nearer end";
    EXPECT_EQ(view->dropTarget(&elsewhere, 7), std::nullopt);
    EXPECT_EQ(view->dropTarget(nullptr, 7), std::nullopt);

    EXPECT_TRUE(view->dropRows(view.get(), 7));
    ASSERT_EQ(reorders.size(), 1u);
    // A drop leaves the dragged tracks in place until endRowDrag, which is why they can still be
    // compared here and why a second drop works below. The line at row 7 resolved to the header on
    // row 5, and the first track under it is track 3.
    EXPECT_EQ(reorders[0].tracks, view->draggedIDs());
    EXPECT_EQ(reorders[0].before, list.url(3));
    // Below the last row: to the end of the playlist.
    EXPECT_TRUE(view->dropRows(view.get(), 99));
    EXPECT_EQ(reorders[1].before, std::nullopt);

    view->endRowDrag();
    EXPECT_TRUE(view->draggedIDs().empty());
    EXPECT_FALSE(view->dropRows(view.get(), 3)) << "no drag, no drop";

    // Both earlier drops were taken, so the count of two at the end shows that this refused drop
    // called nothing.
    value.canReorder = false;
    view->updateTable(value);
    data.reset(view->beginRowDrag(2));
    EXPECT_EQ(view->dropTarget(view.get(), 3), std::nullopt);
    EXPECT_FALSE(view->dropRows(view.get(), 3));
    EXPECT_EQ(reorders.size(), 2u);
}

TEST_F(TrackTableDragTest, aDragOfHeaderRowsTakesNothing)
{
    VisibleList list = VisibleList::of(4);
    list.groupBy({4});
    view->updateTable(list.value());
    // Row 0 is the album's header and has no track, so there is no data to carry and no drag is
    // left half begun.
    EXPECT_EQ(view->beginRowDrag(0), nullptr);
    EXPECT_TRUE(view->draggedIDs().empty());
}

TEST_F(TrackTableDragTest, filesDraggedOverTheListGoOnToTheWindow)
{
    DropWindow window;
    auto *layout = new QVBoxLayout(&window);
    // Adding the table to the layout makes the window its parent, and a parent deletes its
    // children. The fixture has to give up ownership first, or the table would be deleted twice.
    TrackTableView *table = view.release();
    layout->addWidget(table);
    window.resize(800, 400);
    const VisibleList list = VisibleList::of(3);
    TrackTableValue value = list.value();
    // Reordering is on, so the list passes this drag on because the rows are not its own, not
    // because it takes no drops at all.
    value.canReorder = true;
    table->updateTable(value);
    window.show();

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(folder.path("New Album"))});
    const QPoint at = table->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, where a real drag would arrive. QApplication offers a drag enter that
    // a widget did not accept to its parents in turn, which is how it reaches the window.
    QApplication::sendEvent(table->viewport(), &enter);
    EXPECT_EQ(window.enters, 1);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_FALSE(table->dropIndicatorRow());
}

TEST(TrackTableDragSessionTest, aDropReordersTheSessionsPlaylistInFolderOrderOnly)
{
    test::SessionRig rig;
    PlayerSession &session = rig.start();
    std::vector<Track> tracks;
    for (int i = 0; i < 5; ++i)
        tracks.push_back(test::taggedTrack(QStringLiteral("/music/One/t%1.mp3").arg(i), i, "Ann",
                                           QStringLiteral("t%1").arg(i), "One"));
    session.setTracks(tracks);
    session.rebuildIndex();
    session.refreshOrder();
    TrackTableView view(*rig.defaults);
    view.resize(1000, 400);
    TrackListBinding binding(session, *rig.defaults, view);
    // Album One: header 0, tracks 1–5.
    const std::vector<QUrl> urls = {tracks[3].url, tracks[4].url};
    QSet<QUrl> selected(urls.begin(), urls.end());
    session.setSelectedIDs(selected);
    // Brings the table up to date at once; the drag below needs the rows and the selection to be
    // there already.
    binding.updateNow();

    std::unique_ptr<QMimeData> data(view.beginRowDrag(5));
    // Row 2 is inside the dragged tracks' own album, so the line stays where it is and does not
    // move to an album edge as it does in a foreign one.
    ASSERT_TRUE(view.dropRows(&view, 2)); // before t1
    view.endRowDrag();
    EXPECT_EQ(visibleTitles(session), "t0 t3 t4 t1 t2");
    // Two tracks moved, but as one step to undo.
    EXPECT_EQ(session.history().undoStack().size(), 1u);

    // Sorted by title the list takes no drop.
    session.setSort({TrackSortKey::title, SortDirection::ascending});
    session.refreshOrder();
    binding.updateNow();
    data.reset(view.beginRowDrag(1));
    EXPECT_FALSE(view.dropRows(&view, 3));
    EXPECT_EQ(visibleTitles(session), "t0 t1 t2 t3 t4");
}
