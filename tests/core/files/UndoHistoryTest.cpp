/*
 * Pins down the rules of a history made of an undo and a redo stack. Recording a step adds it to
 * the undo stack and empties the redo stack, while pushUndo and pushRedo move steps without that
 * clearing. The undo stack holds at most fifty steps and loses its oldest first. Both stacks are
 * compared as vectors with the newest step at the back.
 */
#include "core/files/UndoHistory.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

using namespace moravel;

namespace {

// Both ends are included: range(2, 51) has 50 values. The last value may not be more than one
// below the first, since a negative count would turn into a huge size.
std::vector<int> range(int first, int last)
{
    std::vector<int> steps(std::size_t(last - first + 1));
    std::iota(steps.begin(), steps.end(), first);
    return steps;
}

UndoHistory<int> recorded(int count)
{
    UndoHistory<int> history;
    for (int step = 1; step <= count; ++step)
        history.record(step);
    return history;
}

// Undo and redo as the session does them: the step goes over to the other stack.
void undo(UndoHistory<int> &history)
{
    // Dereferences the popped optional unchecked, so the undo stack must not be empty.
    history.pushRedo(*history.popUndo());
}

void redo(UndoHistory<int> &history)
{
    // Uses pushUndo because record would throw away the steps still waiting to be redone.
    history.pushUndo(*history.popRedo());
}

} // namespace

TEST(UndoHistory, keepsTheFiftyNewestSteps)
{
    // Step 51 is one too many, so step 1 goes.
    UndoHistory<int> history = recorded(51);
    EXPECT_EQ(history.undoStack(), range(2, 51));

    // However many are over, all of them go at once.
    history = recorded(50);
    history.record(51);
    history.record(52);
    EXPECT_EQ(history.undoStack(), range(3, 52));
}

TEST(UndoHistory, movesStepsBetweenTheStacksAsTheyAreUndoneAndRedone)
{
    // Starts from a full stack: the undo leaves 49 steps and the redo brings it back to 50, so
    // nothing may be dropped.
    UndoHistory<int> history = recorded(50);
    undo(history);
    redo(history);
    EXPECT_EQ(history.undoStack(), range(1, 50));
    EXPECT_TRUE(history.redoStack().empty());

    // Two undos leave 1 on the undo stack and 3, 2 on the redo stack. The redo takes 2 back, and 3
    // stays.
    history = recorded(3);
    undo(history);
    undo(history);
    redo(history);
    EXPECT_EQ(history.undoStack(), range(1, 2));
    EXPECT_EQ(history.redoStack(), std::vector<int>{3});
    EXPECT_TRUE(history.canRedo());
    EXPECT_EQ(history.popRedo(), 3) << "a redo leaves the other undone steps to redo";
}

TEST(UndoHistory, aNewStepForgetsWhatCouldHaveBeenRedone)
{
    UndoHistory<int> history = recorded(50);
    undo(history);
    undo(history);
    undo(history);
    // The undos left steps 1 to 47. Recording 100 puts it behind 47 and forgets 48 to 50.
    history.record(100);
    std::vector<int> expected = range(1, 47);
    expected.push_back(100);
    EXPECT_EQ(history.undoStack(), expected);
    EXPECT_FALSE(history.canRedo());
}

TEST(UndoHistory, anEmptyStackGivesNothingAndChangesNothing)
{
    UndoHistory<std::string> history;
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.popUndo(), std::nullopt);
    EXPECT_EQ(history.popRedo(), std::nullopt);
    // Equal to a new history, so the failed pops left no trace in either stack.
    EXPECT_EQ(history, UndoHistory<std::string>());

    history.record("rename");
    EXPECT_EQ(history.popRedo(), std::nullopt);
    EXPECT_EQ(history.undoStack(), std::vector<std::string>{"rename"});
}

TEST(UndoHistory, aRedoOntoAFullStackDropsOnlyTheOldestStep)
{
    UndoHistory<int> history = recorded(50);
    history.pushRedo(99);
    history.pushRedo(98);
    // Step 1 makes room for 51. The redo stack must survive this push, unlike after a recorded
    // step.
    history.pushUndo(51);
    EXPECT_EQ(history.undoStack(), range(2, 51));
    EXPECT_EQ(history.redoStack(), (std::vector<int>{99, 98}));
}
