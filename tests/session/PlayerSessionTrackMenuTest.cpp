// What the track list hands the session: its menu's commands, and rows dragged into a new
// order.
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Hands a session the calls a track list makes, over numbered files in one folder, and reads the
// results from the playlist, the history and the session's request counters. A test calls start(n)
// first; select() and lastReorder() use the session pointer, which is null until then.
struct PlayerSessionTrackMenu : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;

    // Real files t0 … t(n−1) in Inbox, in folder order.
    PlayerSession &start(int n)
    {
        session = &rig.start();
        QStringList paths;
        for (int i = 0; i < n; ++i)
            paths << rig.dir.path(QStringLiteral("Inbox/t%1.wav").arg(i));
        loadTracks(*session, audioTracks(paths));
        return *session;
    }
    QUrl url(int i) const { return rig.dir.url(QStringLiteral("Inbox/t%1.wav").arg(i)); }
    // The selection and the cursor are set apart, as some commands act on the selected tracks and
    // others on the cursor track alone.
    void select(std::initializer_list<int> rows, int cursor)
    {
        QSet<QUrl> ids;
        for (const int i : rows)
            ids.insert(url(i));
        session->setSelectedIDs(ids);
        session->setSelectedID(url(cursor));
    }
    // Null when there is no step or the newest is of another kind. The pointer leads into the
    // history, so it is good only until that changes.
    const UndoStep::Reordered *lastReorder() const
    {
        const auto &steps = session->history().undoStack();
        return steps.empty() ? nullptr : steps.back().as<UndoStep::Reordered>();
    }
};

TEST_F(PlayerSessionTrackMenu, rowsMovedToTheEndAreOneReorderStep)
{
    PlayerSession &s = start(10);
    // The rows are passed as 6, 2 but arrive as 2, 6: moved tracks keep their order in the list,
    // whatever the order of the argument.
    s.moveTracks({url(6), url(2)}, std::nullopt);
    EXPECT_EQ(visibleNames(s), "t0 t1 t3 t4 t5 t7 t8 t9 t2 t6");
    ASSERT_EQ(s.history().undoStack().size(), 1u);
    const UndoStep::Reordered *step = lastReorder();
    ASSERT_TRUE(step);
    // The step holds the whole order before and after, not just the two rows that moved.
    EXPECT_EQ(step->before.size(), 10u);
    EXPECT_EQ(step->before[2], url(2));
    EXPECT_EQ(step->after[8], url(2));
    EXPECT_EQ(step->after[9], url(6));
    // The folder order is numbered anew.
    EXPECT_EQ(s.track(url(6))->folderIndex, 9);
}

TEST_F(PlayerSessionTrackMenu, rowsDroppedBeforeATrackLandThereInTheirOrder)
{
    PlayerSession &s = start(6);
    s.moveTracks({url(5), url(4)}, url(1));
    EXPECT_EQ(visibleNames(s), "t0 t4 t5 t1 t2 t3");
    // Back onto their own place: no step.
    s.moveTracks({url(4), url(5)}, url(1));
    // The list is t0 t4 t5 t1 by now, so 4 and 5 already stand before 1. The one step is that of
    // the first move.
    EXPECT_EQ(s.history().undoStack().size(), 1u);
    s.moveTracks({}, url(1));
    EXPECT_EQ(s.history().undoStack().size(), 1u);
}

TEST_F(PlayerSessionTrackMenu, onlyTheAscendingFolderOrderMayBeReordered)
{
    PlayerSession &s = start(4);
    EXPECT_TRUE(s.canReorder());
    // One case changes the sort key and the other only the direction. Either is enough to forbid a
    // reorder.
    for (const TrackSort sort : {TrackSort{TrackSortKey::title, SortDirection::ascending},
                                 TrackSort{TrackSortKey::folderOrder, SortDirection::descending}}) {
        s.setSort(sort);
        s.refreshOrder();
        EXPECT_FALSE(s.canReorder());
        // The call is made despite canReorder() being false, to show that moveTracks itself
        // refuses and leaves both playlist and history alone.
        s.moveTracks({url(0)}, std::nullopt);
        EXPECT_EQ(playlistNames(s), "t0 t1 t2 t3");
        EXPECT_TRUE(s.history().undoStack().empty());
    }
}

TEST_F(PlayerSessionTrackMenu, theMenusCopyToASlotWhoseModeIsMoveCopies)
{
    PlayerSession &s = start(3);
    Destinations destinations;
    destinations.setFolder(QUrl::fromLocalFile(rig.dir.makeFolder("Keepers")), 0);
    destinations.setMode(TransferMode::move, 0);
    s.setDestinations(destinations);
    s.refreshSlotStates();
    select({1}, 1);
    // The slot is set to move, but the mode carried by the action wins, so the file ends up in
    // both folders and the track stays listed.
    s.handleMenuAction(TrackMenuAction::send(0, TransferMode::copy));
    EXPECT_EQ(s.activeSlot(), 0);
    ASSERT_TRUE(waitForFileWork(s));
    EXPECT_TRUE(QFile::exists(rig.dir.path("Keepers/t1.wav")));
    EXPECT_TRUE(QFile::exists(rig.dir.path("Inbox/t1.wav")));
    EXPECT_EQ(playlistNames(s), "t0 t1 t2");
}

TEST_F(PlayerSessionTrackMenu, theMenusCommandsActOnTheSelection)
{
    PlayerSession &s = start(4);
    select({1, 2}, 2);
    s.handleMenuAction(TrackMenuAction::markHeard(true));
    EXPECT_EQ(s.heardIDs(), (QSet<QUrl>{url(1), url(2)}));
    s.handleMenuAction(TrackMenuAction::markHeard(false));
    EXPECT_TRUE(s.heardIDs().isEmpty());

    // Play takes the cursor track, not the first selected.
    s.handleMenuAction(TrackMenuAction::plain(TrackMenuAction::Kind::play));
    EXPECT_TRUE(rig.settle());
    // Rows 1 and 2 are selected with the cursor on 2. Playing the first selected row would give
    // t1.
    EXPECT_EQ(s.playingID(), url(2));

    s.handleMenuAction(TrackMenuAction::plain(TrackMenuAction::Kind::analyzeMusic));
    // A counter rather than a flag, so it shows that the command asked exactly once.
    EXPECT_EQ(s.analyzeRequest(), 1);
    s.handleMenuAction(TrackMenuAction::plain(TrackMenuAction::Kind::removeFromPlaylist));
    // Both selected tracks go, including t2, which was the one played.
    EXPECT_EQ(playlistNames(s), "t0 t3");

    // Nothing selected and nothing playing: no sheet is asked for.
    s.stop();
    s.setSelectedIDs({});
    s.setSelectedID(std::nullopt);
    // The playing track is cleared as well as the selection, so that the rename has no track left
    // to fall back on.
    s.setPlayingID(std::nullopt);
    s.handleMenuAction(TrackMenuAction::plain(TrackMenuAction::Kind::renameFromTags));
    EXPECT_EQ(s.renameRequest(), 0);
}

} // namespace
