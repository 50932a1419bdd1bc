/*
 * Drives a ToastCenter with a clock that moves only when told to, so closing times are checked
 * exactly and without waiting. A toast is shown, changed by its id and then closed by time, by
 * dismissal or by newer toasts pushing it out. Whether it carries progress decides most of this:
 * with progress it counts as running and stays, without it the four seconds begin. The last test
 * adds the newest history step, which decides whose Undo is live.
 */
#include "session/ToastCenter.h"
#include "tests/support/VirtualClock.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::VirtualClock;

namespace {

std::vector<QString> titles(const ToastCenter &center)
{
    std::vector<QString> out;
    for (const Toast &t : center.toasts())
        out.push_back(t.title);
    return out;
}

// The pointer leads into the center's own list, so the tests look a toast up again after each
// change instead of keeping it. A null result means the toast is gone.
const Toast *find(const ToastCenter &center, const QUuid &id)
{
    for (const Toast &t : center.toasts())
        if (t.id == id)
            return &t;
    return nullptr;
}

// The center is built on the clock, so the clock must be declared first; it is then also destroyed
// last.
struct ToastCenterTest : ::testing::Test {
    VirtualClock clock;
    ToastCenter center{clock};
};

} // namespace

TEST_F(ToastCenterTest, aFinishedToastClosesFourSecondsAfterItWasShown)
{
    const QUuid id = center.show("Moved 3 tracks to Sorted", QString("Undo puts them back"), std::nullopt, true);
    ASSERT_NE(find(center, id), nullptr);
    EXPECT_EQ(*find(center, id), (Toast{id, "Moved 3 tracks to Sorted", QString("Undo puts them back"), std::nullopt, true, false}));
    // 3.999 s and 0.001 s make exactly 4 s: the toast closes on the limit, not after it.
    clock.advance(3.999);
    EXPECT_EQ(center.toasts().size(), 1u);
    clock.advance(0.001);
    EXPECT_TRUE(center.toasts().empty());
}

TEST_F(ToastCenterTest, aProgressToastStaysUntilAnUpdateRemovesItsProgress)
{
    // A progress of 0.0 still counts as running; what matters is that a value is present, not how
    // large it is.
    const QUuid id = center.show("Moving 40 tracks…", std::nullopt, 0.0);
    clock.advance(60);
    center.update(id, {.progress = 0.5});
    clock.advance(60);
    ASSERT_NE(find(center, id), nullptr);
    EXPECT_EQ(find(center, id)->progress, 0.5);
    EXPECT_EQ(find(center, id)->title, "Moving 40 tracks…") << "a progress update keeps the title";

    // Leaving progress out of an update removes it, unlike the title, which stays when not given.
    // That finishes the toast, and its four seconds run from here, 120 s after it was shown.
    center.update(id, {.title = QString("Moved 40 tracks"), .canUndo = true});
    EXPECT_FALSE(find(center, id)->progress);
    EXPECT_TRUE(find(center, id)->canUndo);
    clock.advance(3.9);
    EXPECT_NE(find(center, id), nullptr);
    clock.advance(0.1);
    EXPECT_EQ(find(center, id), nullptr);
}

TEST_F(ToastCenterTest, updatesKeepOrClearTheDetailAndKeepWhatTheyDoNotGive)
{
    const QUuid id = center.show("Copying…", QString("3 of 9"), 0.1, false, false);
    center.update(id, {.progress = 0.2});
    EXPECT_EQ(find(center, id)->detail, QString("3 of 9")) << "no detail given: it stays";
    center.update(id, {.detail = QString("4 of 9"), .progress = 0.3, .isWarning = true});
    EXPECT_EQ(find(center, id)->detail, QString("4 of 9"));
    EXPECT_TRUE(find(center, id)->isWarning);
    // The detail is an optional inside an optional: left out it means keep, while an outer value
    // holding an empty inner one means clear.
    center.update(id, {.detail = std::optional<QString>(), .progress = 0.4});
    EXPECT_FALSE(find(center, id)->detail) << "given without a text: cleared";
    EXPECT_EQ(find(center, id)->title, "Copying…");
    EXPECT_TRUE(find(center, id)->isWarning);
    EXPECT_FALSE(find(center, id)->canUndo);
}

TEST_F(ToastCenterTest, anUpdateWithoutProgressFinishesAndStartsTheFourSecondsAgain)
{
    const QUuid id = center.show("Saved tags");
    clock.advance(3);
    center.update(id, {.title = QString("Saved tags of 2 files")});
    // The time set by show runs out at 4 s, within this wait, and must not close the toast: the
    // update at 3 s moved its end to 7 s.
    clock.advance(3.9);
    EXPECT_NE(find(center, id), nullptr) << "4 s after the second update, 7 s after it was shown";
    clock.advance(0.1);
    EXPECT_EQ(find(center, id), nullptr);
}

TEST_F(ToastCenterTest, aToastThatIsGoneIsNotBroughtBack)
{
    const QUuid timedOut = center.show("One");
    clock.advance(4);
    // The center does nothing for an id it no longer holds, so a late update cannot open a new
    // toast.
    center.update(timedOut, {.title = QString("Again")});
    EXPECT_TRUE(center.toasts().empty());

    const QUuid dismissed = center.show("Two");
    center.dismiss(dismissed);
    EXPECT_TRUE(center.toasts().empty()) << "dismissed at once";
    center.update(dismissed, {});
    EXPECT_TRUE(center.toasts().empty());

    center.show("Three");
    center.dismiss(QUuid::createUuid());
    EXPECT_EQ(titles(center), (std::vector<QString>{"Three"})) << "dismissing another id changes nothing";
}

TEST_F(ToastCenterTest, aFourthToastPushesOutTheOldestFinishedOne)
{
    const QUuid job = center.show("Sending 12 tracks…", std::nullopt, 0.0);
    center.show("Rated 1 track");
    center.show("Removed 2 tracks");
    // Three toasts fit. The job's is the oldest but has progress, so the oldest without progress,
    // "Rated 1 track", makes room.
    center.show("Copied 1 track");
    EXPECT_EQ(titles(center), (std::vector<QString>{"Sending 12 tracks…", "Removed 2 tracks", "Copied 1 track"}))
        << "the running job's toast stays; the oldest finished one goes";

    center.update(job, {.title = QString("Sent 12 tracks"), .canUndo = true});
    EXPECT_TRUE(find(center, job)->canUndo) << "the summary and its Undo arrive";
}

TEST_F(ToastCenterTest, aRunningToastIsPushedOutOnlyWhenAllAreRunning)
{
    const QUuid first = center.show("Job 1", std::nullopt, 0.0);
    center.show("Job 2", std::nullopt, 0.0);
    center.show("Job 3", std::nullopt, 0.0);
    // None of the three has finished, so the oldest running one, "Job 1", has to go; the new toast
    // is shown in any case.
    const QUuid quick = center.show("Rated 1 track");
    EXPECT_EQ(titles(center), (std::vector<QString>{"Job 2", "Job 3", "Rated 1 track"}));
    center.update(first, {.title = QString("Done")});
    EXPECT_EQ(find(center, first), nullptr) << "the pushed-out job's later updates show nothing";

    // Now "Rated 1 track" is the only finished toast, so it goes although both jobs are older.
    center.show("Another");
    EXPECT_EQ(titles(center), (std::vector<QString>{"Job 2", "Job 3", "Another"}));
    clock.advance(10);
    EXPECT_EQ(find(center, quick), nullptr);
    EXPECT_EQ(titles(center), (std::vector<QString>{"Job 2", "Job 3"})) << "the finished toast closes; the jobs stay";
}

TEST_F(ToastCenterTest, observersHearOnlyOfRealChanges)
{
    QSignalSpy changed(&center, &ToastCenter::toastsChanged);
    const QUuid id = center.show("Working…", std::nullopt, 0.2);
    EXPECT_EQ(changed.count(), 1);
    // The update is accepted but leaves the toast equal to what it was, so no signal follows.
    center.update(id, {.progress = 0.2});
    EXPECT_EQ(changed.count(), 1) << "the same list again";
    center.update(id, {.progress = 0.3});
    EXPECT_EQ(changed.count(), 2) << "only the progress differs";
    center.dismiss(QUuid::createUuid());
    EXPECT_EQ(changed.count(), 2);
}

// Following a history, a toast's Undo belongs to the step that was newest when it was offered,
// and shows only while that step is the newest.
TEST_F(ToastCenterTest, anUndoShowsOnlyWhileItsStepIsTheNewest)
{
    // This call makes the center follow a history, even with no step in it. Without it, as in the
    // first test, canUndo is kept as given and no step is attached.
    center.setNewestStep(std::nullopt);
    const QUuid early = center.show("Nothing recorded yet", std::nullopt, std::nullopt, true);
    EXPECT_FALSE(find(center, early)->canUndo) << "no step to undo";

    center.setNewestStep(7);
    const QUuid first = center.show("Removed from the playlist", std::nullopt, std::nullopt, true);
    EXPECT_EQ(find(center, first)->undoStep, 7u);
    EXPECT_TRUE(center.undoIsLive(first));
    const QUuid job = center.show("Moving 3 tracks to Keepers…", std::nullopt, 0.0);
    EXPECT_FALSE(find(center, job)->canUndo);

    // The step must be set before the summary arrives, because an update that offers Undo takes
    // the step that is newest at that moment: 8 here, not the 7 that was newest when the job's
    // toast was shown.
    center.setNewestStep(8);
    center.update(job, {.title = QString("Moved 3 tracks to Keepers"), .canUndo = true});
    EXPECT_EQ(find(center, job)->undoStep, 8u) << "the summary's Undo belongs to the step of the send";
    EXPECT_FALSE(center.undoIsLive(first));
    EXPECT_TRUE(center.undoIsLive(job));

    // Each toast keeps its own step and is compared with the newest one when asked, so an Undo
    // that went dead comes alive again once its step is back on top.
    center.setNewestStep(7); // the send undone
    EXPECT_TRUE(center.undoIsLive(first));
    EXPECT_FALSE(center.undoIsLive(job));
    // Withdrawing the Undo also drops the step it belonged to.
    center.update(job, {.canUndo = false});
    EXPECT_EQ(find(center, job)->undoStep, std::nullopt);
    EXPECT_FALSE(center.undoIsLive(QUuid::createUuid()));
}
