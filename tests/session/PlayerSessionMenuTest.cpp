// The track list's context menu on real files: sends to a slot by the menu's mode, slots that
// cannot be used, a folder chosen on the spot, heard marks, ratings, play, reveal, remove,
// trash, and the sheets asked for through their counters.
#include "core/access/FolderAccess.h"
#include "platform/Volumes.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;
using Kind = TrackMenuAction::Kind;
using Resolution = DestinationSlot::Resolution;

namespace {

// The flag goes straight to the rig's constructor, so one fixture serves both the tests with
// grants enforced and those without; the aliases below give each a name TEST_F can take. The
// fixture starts nothing by itself: a test has to call start() before it uses s().
template<bool enforcesAccess>
struct MenuTest : ::testing::Test {
    SessionRig rig{enforcesAccess};
    // Null until start() runs and pointed anew by each start; s() dereferences it without a check.
    PlayerSession *session = nullptr;

    // Real files a b c d e in Inbox; slot 0 ("Keepers") on the folder Keepers.
    void start(TransferMode slotMode = TransferMode::move)
    {
        PlayerSession &s = rig.start();
        session = &s;
        QStringList paths;
        for (const char *name : {"a", "b", "c", "d", "e"})
            paths << rig.dir.path(QStringLiteral("Inbox/") + name + ".wav");
        loadTracks(s, audioTracks(paths));
        Destinations destinations = s.destinations();
        destinations.setFolder(QUrl::fromLocalFile(rig.dir.makeFolder("Keepers")), 0);
        destinations.setLabel("Keepers", 0);
        destinations.setMode(slotMode, 0);
        // The slots are edited in a copy and handed back as a whole. The refresh after it has the
        // states worked out before the first menu action, so a test may read slotStates() right
        // after start().
        s.setDestinations(destinations);
        s.refreshSlotStates();
    }
    PlayerSession &s() { return *session; }
    QUrl url(const QString &name) const { return rig.dir.url("Inbox/" + name + ".wav"); }
    QString inbox(const QString &name) const { return rig.dir.path("Inbox/" + name + ".wav"); }
    void selectNames(const QStringList &names, const QString &cursor)
    {
        // A set forgets the order the names were given in, so where a test expects an order, it is
        // the playlist's. The cursor is set apart from the selection and may differ from the first
        // name.
        QSet<QUrl> ids;
        for (const QString &n : names)
            ids.insert(url(n));
        s().setSelectedIDs(ids);
        s().setSelectedID(url(cursor));
    }
    // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function that returns
    // void. With two toasts the test fails but goes on with the newest.
    const Toast &onlyToast()
    {
        EXPECT_EQ(s().toasts().toasts().size(), 1u);
        return s().toasts().toasts().back();
    }
};

using PlayerSessionMenu = MenuTest<false>;
// Grants enforced, as in a sandbox.
using PlayerSessionMenuWithGrants = MenuTest<true>;

} // namespace

// The menu's mode wins over the slot's own, both ways, and the slot lights up.
TEST_F(PlayerSessionMenu, aSlotEntrySendsByTheMenusModeWhateverTheSlotsOwn)
{
    struct Case {
        TransferMode slotMode;
        TransferMode menuMode;
        bool staysInInbox;
        const char *title;
        const char *playlist;
    };
    const Case cases[] = {
        {TransferMode::move, TransferMode::copy, true, "Copied 2 tracks to Keepers", "a b c d e"},
        {TransferMode::copy, TransferMode::move, false, "Moved 2 tracks to Keepers", "a c e"},
    };
    // Both cases run on the same rig, and each calls start() again with its own slot mode. The
    // title check counts exactly one toast, so toasts of the first case must not reach the second.
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.menuMode).toStdString());
        // The first case leaves b.wav and d.wav in Keepers. They are cleared so that the second
        // case can only find files there that its own move brought; start() makes the folder
        // again.
        QDir(rig.dir.path("Keepers")).removeRecursively();
        start(c.slotMode);
        selectNames({"b", "d"}, "d");
        s().handleMenuAction(TrackMenuAction::send(0, c.menuMode));
        // Read before the file work is waited for: the slot lights up when the action is handled,
        // not when the files have arrived.
        EXPECT_EQ(s().activeSlot(), 0);
        ASSERT_TRUE(waitForFileWork(s()));
        EXPECT_EQ(onlyToast().title, c.title);
        EXPECT_EQ(playlistNames(s()), c.playlist);
        EXPECT_TRUE(QFile::exists(rig.dir.path("Keepers/b.wav")));
        EXPECT_TRUE(QFile::exists(rig.dir.path("Keepers/d.wav")));
        EXPECT_EQ(QFile::exists(inbox("b")), c.staysInInbox);
        EXPECT_EQ(s().destinations().slot(0)->mode, c.slotMode) << "the slot keeps its own mode";
    }
}

TEST_F(PlayerSessionMenu, slotsThatCannotTakeTracksSayWhyAndKeepTheirFolder)
{
    const QString media = rig.dir.makeFolder("media");
    // Makes "media" the folder that drives appear in, so that media/Ext plays the part of a
    // plugged-in drive. The setting is static and outlives this session.
    Volumes::setDriveFolders(QStringList{media});
    const auto restore = qScopeGuard([] { Volumes::setDriveFolders(std::nullopt); });
    start();
    Destinations destinations = s().destinations();
    destinations.setFolder(QUrl::fromLocalFile(rig.dir.makeFolder("media/Ext/Sorted")), 1);
    destinations.setFolder(QUrl::fromLocalFile(rig.dir.makeFolder("Gone")), 2);
    destinations.setLabel("Ext / Sorted", 1);
    destinations.setLabel("Gone", 2);
    s().setDestinations(destinations);
    // The whole of Ext goes, as with an unplugged drive, while Gone lies outside "media" and is
    // simply deleted. That difference decides between "Drive not connected" and "Folder not
    // found". No refresh is asked for afterwards, so the sending itself has to find out what
    // became of the slot.
    ASSERT_TRUE(QDir(rig.dir.path("media/Ext")).removeRecursively());
    ASSERT_TRUE(QDir(rig.dir.path("Gone")).removeRecursively());
    selectNames({"a"}, "a");

    s().handleMenuAction(TrackMenuAction::send(1, TransferMode::copy));
    EXPECT_EQ(onlyToast().title, "Drive not connected");
    EXPECT_EQ(onlyToast().detail, "Ext / Sorted is on a drive that isn’t plugged in");
    EXPECT_TRUE(onlyToast().isWarning);
    EXPECT_FALSE(onlyToast().canUndo);
    EXPECT_EQ(s().slotStates()[1], Resolution::driveNotConnected());
    // The slot is not cleared by the failure; its path stays, so it can resolve again once the
    // drive is back.
    EXPECT_EQ(s().destinations().slot(1)->path, rig.dir.path("media/Ext/Sorted"));

    s().handleMenuAction(TrackMenuAction::send(2, TransferMode::move));
    EXPECT_EQ(s().toasts().toasts().back().title, "Folder not found");
    EXPECT_EQ(s().toasts().toasts().back().detail, "Gone");
    EXPECT_TRUE(s().toasts().toasts().back().isWarning);
    EXPECT_TRUE(s().destinations().slot(2).has_value());

    // An empty slot does nothing: no panel, no toast (the key would ask for a folder).
    s().handleMenuAction(TrackMenuAction::send(5, TransferMode::copy));
    // Slots 1 and 2 gave one toast each, so a count of 2 means that the empty slot 5 added none.
    EXPECT_TRUE(rig.prompts.panels.empty());
    EXPECT_EQ(s().toasts().toasts().size(), 2u);

    EXPECT_EQ(s().activeSlot(), std::nullopt);
    EXPECT_EQ(s().pendingFileWork(), 0);
    EXPECT_EQ(playlistNames(s()), "a b c d e");
}

TEST_F(PlayerSessionMenuWithGrants, aSlotThatNeedsAccessSendsTheTracksChosenBeforeTheQuestion)
{
    start(TransferMode::move);
    // Keepers exists, but nothing has granted it, so under enforcement its slot starts out as
    // needing access and not as available.
    ASSERT_EQ(s().slotStates()[0], Resolution::needsAccess(rig.dir.url("Keepers")));
    selectNames({"c"}, "c");

    // Refused: nothing goes, nothing lights up, nothing is said here.
    s().handleMenuAction(TrackMenuAction::send(0, TransferMode::copy));
    // No folder is queued in rig.prompts.folders, so the panel is shown and recorded but comes
    // back as cancelled.
    ASSERT_EQ(rig.prompts.panels.size(), 1u);
    EXPECT_EQ(s().activeSlot(), std::nullopt);
    EXPECT_TRUE(s().toasts().toasts().empty());

    rig.prompts.folders.push_back(rig.dir.url("Keepers"));
    s().handleMenuAction(TrackMenuAction::send(0, TransferMode::copy));
    // The panels add up over the test: one refused and one answered. A third would mean that the
    // copy had also asked for Inbox, which a copy only reads.
    EXPECT_EQ(rig.prompts.panels.size(), 2u) << "a copy asks nothing of its sources";
    EXPECT_EQ(s().activeSlot(), 0);
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(onlyToast().title, "Copied to Keepers");
    EXPECT_TRUE(QFile::exists(rig.dir.path("Keepers/c.wav")));
}

TEST_F(PlayerSessionMenuWithGrants, aFolderChosenOnTheSpotTakesTheTracksAndStaysGranted)
{
    start();
    const QString chosen = rig.dir.makeFolder("Picked/Later");
    selectNames({"a", "b"}, "a");
    // The sources' folder may be changed, so only the chosen folder is asked for.
    rig.folderAccess.grant({rig.dir.url("Inbox")});

    // Cancelled: nothing at all.
    s().handleMenuAction(TrackMenuAction::chooseFolder(TransferMode::move));
    // Inbox is granted above, so the single panel is the one for the target; the move has no need
    // to ask for its sources.
    ASSERT_EQ(rig.prompts.panels.size(), 1u);
    EXPECT_EQ(rig.prompts.panels[0],
              (FolderPanel{"Choose where to move the tracks", "Move here", std::nullopt, true}));
    EXPECT_FALSE(rig.folderAccess.hasAccess(QUrl::fromLocalFile(chosen)));
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_TRUE(s().toasts().toasts().empty());

    rig.prompts.folders.push_back(QUrl::fromLocalFile(chosen));
    s().handleMenuAction(TrackMenuAction::chooseFolder(TransferMode::move));
    EXPECT_TRUE(rig.folderAccess.hasAccess(QUrl::fromLocalFile(chosen))) << "granted for later runs";
    // The rows leave the list while the files may still be on their way; only after the wait below
    // are the files themselves looked at.
    EXPECT_EQ(playlistNames(s()), "c d e");
    ASSERT_TRUE(waitForFileWork(s()));
    // The folder is named by its parent and itself, so Picked/Later reads "Picked / Later".
    EXPECT_EQ(onlyToast().title, "Moved 2 tracks to Picked / Later");
    EXPECT_TRUE(QFile::exists(chosen + "/a.wav"));
    EXPECT_FALSE(QFile::exists(inbox("a")));
    EXPECT_EQ(s().activeSlot(), std::nullopt) << "no slot lights up";

    selectNames({"c"}, "c");
    // The folder is granted by now but is queued again, as choosing a folder opens the panel each
    // time.
    rig.prompts.folders.push_back(QUrl::fromLocalFile(chosen));
    s().handleMenuAction(TrackMenuAction::chooseFolder(TransferMode::copy));
    EXPECT_EQ(rig.prompts.panels.back(), (FolderPanel{"Choose where to copy the tracks", "Copy here", std::nullopt, true}));
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_EQ(s().toasts().toasts().back().title, "Copied to Picked / Later");
    EXPECT_TRUE(QFile::exists(inbox("c")));
    EXPECT_TRUE(QFile::exists(chosen + "/c.wav"));
}

TEST_F(PlayerSessionMenu, heardMarksAndRatingsGoToTheTargets)
{
    start();
    selectNames({"b", "d"}, "b");
    s().handleMenuAction(TrackMenuAction::markHeard(true));
    // The cursor is on b alone, yet d is marked too: the action works on the whole selection.
    EXPECT_EQ(s().heardIDs(), (QSet<QUrl>{url("b"), url("d")}));
    selectNames({"d"}, "d");
    s().handleMenuAction(TrackMenuAction::markHeard(false));
    // Only d is unmarked, so of the two marks the one on b is left.
    EXPECT_EQ(s().heardIDs(), QSet<QUrl>{url("b")});

    selectNames({"a", "c"}, "c");
    s().handleMenuAction(TrackMenuAction::rate(4));
    // Gathered in list order a b c d e, so rating a and c with 4 gives 4, none, 4, none, none.
    std::vector<std::optional<int>> ratings;
    for (const Track &t : s().tracks())
        ratings.push_back(t.rating);
    EXPECT_EQ(ratings, (std::vector<std::optional<int>>{4, std::nullopt, 4, std::nullopt, std::nullopt}));
}

TEST_F(PlayerSessionMenu, playPlaysTheCursorTrackElseTheFirstTarget)
{
    start();
    // Nothing selected and nothing playing: nothing to play.
    s().handleMenuAction(TrackMenuAction::play());
    // Neither opening nor playing: the action must not fall back on the first row of the list.
    EXPECT_FALSE(s().isOpeningTrack());
    EXPECT_EQ(s().playingID(), std::nullopt);

    selectNames({"b", "c", "d"}, "c");
    s().handleMenuAction(TrackMenuAction::play());
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s().playingID(), url("c")) << "the cursor track, not the first selected";
    EXPECT_TRUE(s().isPlaying());

    // A selection without a cursor track plays its first track in list order.
    s().setSelectedIDs({url("e"), url("d")});
    s().setSelectedID(std::nullopt);
    s().handleMenuAction(TrackMenuAction::play());
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s().playingID(), url("d"));
}

TEST_F(PlayerSessionMenu, revealRemoveAndTrashWorkOnTheTargets)
{
    start();
    selectNames({"d", "b"}, "d");
    s().handleMenuAction(TrackMenuAction::reveal());
    // One inner list means one reveal for both files, and b stands before d as in the playlist
    // although d was named first.
    EXPECT_EQ(rig.revealed, (std::vector<std::vector<QUrl>>{{url("b"), url("d")}}));

    s().handleMenuAction(TrackMenuAction::removeFromPlaylist());
    EXPECT_EQ(playlistNames(s()), "a c e");
    // Two tracks removed together make one undo step. Its kind is "removed", as no file was
    // touched and undoing it concerns only the list.
    ASSERT_EQ(s().history().undoStack().size(), 1u);
    EXPECT_EQ(s().history().undoStack().back().kind(), UndoStep::Kind::removed);
    EXPECT_TRUE(QFile::exists(inbox("b")));

    selectNames({"e"}, "e");
    s().handleMenuAction(TrackMenuAction::trash());
    // As with a move, the row goes at once and the file follows in the background, hence the wait
    // before the disk is checked.
    EXPECT_EQ(playlistNames(s()), "a c");
    ASSERT_TRUE(waitForFileWork(s()));
    EXPECT_FALSE(QFile::exists(inbox("e")));
    EXPECT_TRUE(QFile::exists(rig.files.testTrash->toLocalFile() + "/e.wav"));
    // Trashing is recorded as file work, unlike the removal above, because undoing it has to bring
    // the file back.
    EXPECT_EQ(s().history().undoStack().back().kind(), UndoStep::Kind::files);
}

// The sheets open through their counters, one step each, and only for something to work on.
TEST_F(PlayerSessionMenu, sheetsAreAskedForOnlyWithTargets)
{
    struct Case {
        TrackMenuAction action;
        // A pointer to the getter lets one loop check every sheet, each against its own counter.
        int (PlayerSession::*counter)() const;
    };
    const Case cases[] = {
        {TrackMenuAction::properties(), &PlayerSession::propertiesRequest},
        {TrackMenuAction::renameFromTags(), &PlayerSession::renameRequest},
        {TrackMenuAction::analyzeMusic(), &PlayerSession::analyzeRequest},
        {TrackMenuAction::convertLast(), &PlayerSession::convertLastRequest},
        {TrackMenuAction::convertOptions(), &PlayerSession::convertOptionsRequest},
    };
    start();
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.action.kind));
        // Clears the selection the previous case left behind, without which this case would have
        // targets from the start.
        s().select(std::nullopt);
        s().handleMenuAction(c.action);
        // The session is started once for all cases, so 0 also shows that no earlier action raised
        // this counter. Two cases sharing a counter would break this check.
        EXPECT_EQ((s().*c.counter)(), 0) << "no targets, no sheet";
        selectNames({"a", "c"}, "c");
        s().handleMenuAction(c.action);
        EXPECT_EQ((s().*c.counter)(), 1);
    }
    // None of them touched the list or the files.
    EXPECT_EQ(playlistNames(s()), "a b c d e");
    EXPECT_TRUE(s().history().undoStack().empty());
}
