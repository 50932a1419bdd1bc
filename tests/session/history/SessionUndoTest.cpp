// The history on its own: each kind of step goes to the part that takes it back.
#include "session/ToastCenter.h"
#include "session/history/SessionUndo.h"
#include "tests/support/VirtualClock.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace moravel;

namespace {

// The members build on each other in this order: the toasts need the clock, and the history needs
// the toasts for its messages.
struct SessionUndoTest : ::testing::Test {
    test::VirtualClock clock;
    ToastCenter toasts{clock};
    SessionUndo undo{toasts};
    QStringList taken;

    // Registers a taker that only notes its name and direction. It puts nothing on the opposite
    // stack, so the tests push redo steps themselves.
    void take(UndoStep::Kind kind, const QString &name)
    {
        undo.take(kind, {
                            .undo = [this, name](UndoStep) { taken << name + " undo"; },
                            .redo = [this, name](UndoStep) { taken << name + " redo"; },
                        });
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Toast &t : toasts.toasts())
            out << t.title;
        return out;
    }
};

} // namespace

TEST_F(SessionUndoTest, eachStepGoesToTheTakerOfItsKindOffItsStack)
{
    take(UndoStep::Kind::removed, "list");
    take(UndoStep::Kind::tags, "tags");
    undo.history().record(UndoStep::removed({}));
    undo.history().record(UndoStep::tags({}));

    // The tags step was recorded last, so it comes off first; with two takers registered, a step
    // sent to the wrong one would show in the names.
    undo.undo();
    EXPECT_EQ(taken, QStringList({"tags undo"}));
    EXPECT_EQ(undo.history().undoStack().size(), 1u) << "the taker has the step, not the stack";
    undo.undo();
    EXPECT_EQ(taken, QStringList({"tags undo", "list undo"}));

    // Both steps are gone by now, so no taker is called and a toast says so.
    undo.undo();
    EXPECT_EQ(titles(), QStringList({"Nothing to undo"}));

    undo.history().pushRedo(UndoStep::tags({}));
    // The first redo uses up the only step and the second finds the stack empty.
    undo.redo();
    undo.redo();
    EXPECT_EQ(taken.back(), "tags redo");
    EXPECT_EQ(titles(), QStringList({"Nothing to undo", "Nothing to redo"}));
}

TEST_F(SessionUndoTest, aStepNoPartTakesStaysWhereItIs)
{
    take(UndoStep::Kind::tags, "tags");
    // Only tags has a taker here. A step of another kind is neither dropped nor reported as
    // "Nothing to undo": it stays on the stack.
    undo.history().record(UndoStep::reordered({}, {}));
    undo.undo();
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(undo.history().undoStack().size(), 1u);
    EXPECT_TRUE(toasts.toasts().empty());
}

TEST_F(SessionUndoTest, everyChangeOfEitherStackIsTold)
{
    // The menus' Undo and Redo follow this signal, so a redo that empties the redo stack must
    // be told as much as an undo.
    take(UndoStep::Kind::tags, "tags");
    int told = 0;
    QObject::connect(&undo, &SessionUndo::historyChanged, [&] { ++told; });

    undo.history().record(UndoStep::tags({}));
    EXPECT_EQ(told, 1);
    // The taker pushes nothing back, so an undo counts as one change, not two.
    undo.undo();
    EXPECT_EQ(told, 2) << "off the undo stack";
    undo.history().pushRedo(UndoStep::tags({}));
    EXPECT_EQ(told, 3) << "onto the redo stack";
    undo.redo();
    EXPECT_EQ(told, 4) << "off the redo stack";
    EXPECT_FALSE(undo.history().canRedo());
    undo.redo();
    EXPECT_EQ(told, 4) << "nothing to redo changes nothing";
}
