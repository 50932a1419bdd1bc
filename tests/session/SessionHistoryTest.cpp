/*
 * Takes one SessionHistory through recording, undo, redo and clearing, checking its limit of 50
 * undo steps, the newest serial and the change callback.
 */
#include "session/SessionHistory.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {

// Each n gives a different URL, so comparing steps shows which one is on the stack.
UndoStep step(int n)
{
    return UndoStep::reordered({QUrl::fromLocalFile(QString("/%1").arg(n))}, {});
}

} // namespace

// The serials stay with their steps as steps are recorded, fall off, are undone and redone.
TEST(SessionHistory, eachStepOnTheUndoStackKeepsItsSerial)
{
    SessionHistory history;
    int changes = 0;
    history.setOnChange([&] { ++changes; });
    EXPECT_EQ(history.newestSerial(), std::nullopt);

    for (int n = 1; n <= 51; ++n)
        history.record(step(n));
    EXPECT_EQ(history.undoStack().size(), 50u);
    EXPECT_EQ(history.undoStack().front(), step(2)) << "the first fell off";
    EXPECT_EQ(history.newestSerial(), 51u);
    EXPECT_EQ(changes, 51);

    // The undo and the push onto the redo stack each add one change, 51 to 53.
    std::optional<UndoStep> undone = history.popUndo();
    EXPECT_EQ(history.newestSerial(), 50u);
    history.pushRedo(*undone);
    EXPECT_EQ(changes, 53) << "a change of the redo stack is told as well";

    history.pushUndo(*history.popRedo());
    EXPECT_EQ(history.newestSerial(), 52u) << "done again, it is a new step";
    EXPECT_EQ(history.undoStack().size(), 50u);
    // The stack holds serials 2 to 50 and 52 here; 49 pops take 52, then 50 down to 3, and leave
    // 2.
    for (int n = 0; n < 49; ++n)
        history.popUndo();
    EXPECT_EQ(history.newestSerial(), 2u) << "the oldest left is the second recorded";
    history.popUndo();
    EXPECT_EQ(history.newestSerial(), std::nullopt);
    EXPECT_EQ(history.popUndo(), std::nullopt);

    history.record(step(1));
    history.clear();
    EXPECT_EQ(history.newestSerial(), std::nullopt);
    EXPECT_FALSE(history.canUndo());
}
