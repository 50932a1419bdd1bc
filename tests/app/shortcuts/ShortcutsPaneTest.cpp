/*
 * Works the shortcut pane as a user would, with clicks on fields and buttons and keys sent to its
 * window, and reads back what each row shows. Most checks compare the look of two rows, because
 * recording, conflicts and field widths in one row affect the others. The pane alone reports its
 * changes to a list; the wiring test connects it to a player session, follows a change in both
 * directions and starts the session again to see what was kept.
 */
#include "app/shortcuts/ShortcutsPane.h"

#include "app/bindings/ShortcutsWiring.h"
#include "tests/session/SessionRig.h"
#include "tests/support/KeyShorthand.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace moravel {
namespace {

using namespace test::keys;

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// Clicks inside the field's own rectangle, which need not fill the whole widget.
void clickField(ShortcutRow *row)
{
    QTest::mouseClick(row->field(), Qt::LeftButton, {}, row->field()->fieldRect().center());
}

// Just the store callback is set, so the rows can be recorded, cleared and shared here, but
// nothing that needs a file panel, a question or a toast is used.
struct PaneRig {
    explicit PaneRig(KeyBindings bindings = KeyBindings::defaults())
    {
        ShortcutsPaneValue value;
        value.bindings = std::move(bindings);
        value.storeBindings = [this](const KeyBindings &changed) { stored.push_back(changed); };
        pane = std::make_unique<ShortcutsPane>(std::move(value));
        pane->model().setPositions(KeyEvents::Positions::none);
        pane->resize(640, 560);
        pane->show();
        pane->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(pane.get()));
    }

    // Outlives the pane, which is declared below it and reports its changes here.
    std::vector<KeyBindings> stored;
    std::unique_ptr<ShortcutsPane> pane;
};

// Goes by each row's own hidden flag and not by what is on screen, so a row that is merely
// scrolled out of view still counts. The ids come in catalogue order.
std::vector<QString> shownRows(const ShortcutsPane &pane)
{
    std::vector<QString> ids;
    for (const BindableAction &action : ActionCatalog::all()) {
        if (!pane.row(action.id)->isHidden())
            ids.push_back(action.id);
    }
    return ids;
}

TEST(ShortcutsPane, theFilterHidesRowsAndEmptyGroupsWithoutAMessage)
{
    PaneRig rig;
    EXPECT_EQ(rig.pane->shownSections(), QStringList({"Playback", "List", "Triage", "Window"}));
    EXPECT_EQ(shownRows(*rig.pane).size(), ActionCatalog::all().size());

    QTest::keyClicks(rig.pane->filterField(), QStringLiteral("volume"));
    EXPECT_EQ(rig.pane->shownSections(), QStringList({"Playback"}));
    EXPECT_EQ(shownRows(*rig.pane), (std::vector<QString>{"volume.down", "volume.up"}));

    // Replaces the text, where typing would have added to "volume".
    rig.pane->filterField()->setText(QStringLiteral("triage"));
    EXPECT_TRUE(rig.pane->shownSections().isEmpty()) << "group names are not searched";
    EXPECT_TRUE(shownRows(*rig.pane).empty());

    rig.pane->filterField()->clear();
    EXPECT_EQ(rig.pane->shownSections().size(), 4);
}

TEST(ShortcutsPane, clickingAFieldRecordsThereAndOnlyThere)
{
    PaneRig rig;
    ShortcutRow *filter = rig.pane->row(QStringLiteral("filter"));
    ShortcutRow *skim = rig.pane->row(QStringLiteral("skim"));
    // The first click starts a recording that the second one moves: filter has to drop its prompt
    // without having received a key.
    clickField(filter);
    EXPECT_EQ(filter->look().text, "Press keys…");
    clickField(skim);
    EXPECT_EQ(rig.pane->model().recording(), QStringLiteral("skim"));
    EXPECT_NE(filter->look().text, "Press keys…");
    EXPECT_EQ(skim->look().text, "Press keys…");

    // A refused stroke shows under its row, with no "Use it here".
    QTest::keyClick(rig.pane->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(skim->look().refusal);
    EXPECT_EQ(skim->look().outline, ThemeColour::danger);
    EXPECT_FALSE(skim->useItHereButton()->isVisibleTo(rig.pane.get()));
    EXPECT_FALSE(filter->look().refusal);

    // Hiding the pane ends a recording.
    clickField(filter);
    // Makes sure a recording is running, or the checks after hiding would pass without proving
    // anything.
    ASSERT_TRUE(rig.pane->model().isMonitoring());
    rig.pane->hide();
    EXPECT_FALSE(rig.pane->model().isMonitoring());
    EXPECT_FALSE(rig.pane->model().recording());
}

// Assigning the stroke to skim leaves it with filter as well, so the pane opens with a conflict
// already there.
TEST(ShortcutsPane, aSharedStrokeShowsOnBothRowsUntilUseItHere)
{
    KeyBindings bindings = KeyBindings::defaults();
    const KeyStroke shared{ch(u"k"), command | option};
    bindings.assign(shared, QStringLiteral("filter"));
    bindings.assign(shared, QStringLiteral("skim"));
    PaneRig rig(bindings);
    ShortcutRow *filter = rig.pane->row(QStringLiteral("filter"));
    ShortcutRow *skim = rig.pane->row(QStringLiteral("skim"));
    EXPECT_EQ(filter->look().conflict, "Ctrl+Alt+K is also used by Skim on or off");
    EXPECT_EQ(skim->look().conflict, "Ctrl+Alt+K is also used by Filter the list");
    ASSERT_TRUE(filter->useItHereButton()->isVisibleTo(rig.pane.get()));

    // Filter keeps the stroke and skim loses the only one it had, so its field falls back to
    // "None".
    click(filter->useItHereButton());
    EXPECT_FALSE(filter->look().conflict);
    EXPECT_FALSE(skim->look().conflict);
    EXPECT_EQ(skim->look().text, "None");
    EXPECT_EQ(filter->look().keycaps, QStringList{"Ctrl+Alt+K"});
    EXPECT_EQ(rig.stored.back(), rig.pane->model().bindings());

    // The remove button shows under the pointer only on a row with strokes.
    EXPECT_FALSE(skim->removeButton()->isEnabled());
    // Enter events sent by hand stand for the pointer. Both rows get one, so their strokes are
    // what makes the difference.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(skim, &enter);
    EXPECT_FALSE(skim->removeButton()->isEnabled());
    QCoreApplication::sendEvent(filter, &enter);
    ASSERT_TRUE(filter->removeButton()->isEnabled());
    click(filter->removeButton());
    EXPECT_EQ(filter->look().text, "None");
    // No leave event was sent, so the pointer still counts as inside; the missing strokes alone
    // disable the button.
    EXPECT_FALSE(filter->removeButton()->isEnabled());
}

TEST(ShortcutsPane, theFieldsGrowTogetherToShowWrittenOutStrokesWhole)
{
    KeyBindings bindings = KeyBindings::defaults();
    bindings.keys[QStringLiteral("filter")] = {KeyStroke{Key::deleteKey(), command | option | shift},
                                               KeyStroke{ch(u"k"), command | option}};
    PaneRig rig(bindings);
    ShortcutRow *filter = rig.pane->row(QStringLiteral("filter"));
    // The needed width has to lie between the normal and the widest field. Below that nothing
    // would have to grow, and above it the stroke could not be shown whole.
    const int needed = ShortcutField::contentWidth(filter->look());
    ASSERT_GT(needed, ShortcutField::fieldWidth);
    ASSERT_LE(needed, ShortcutField::widestField);
    EXPECT_GE(filter->field()->fieldRect().width(), needed);
    // The widest row sets the width for all of them, so the fields stay in one column.
    for (const BindableAction &action : ActionCatalog::all())
        EXPECT_EQ(rig.pane->row(action.id)->field()->width(), filter->field()->width()) << action.id.toStdString();

    // Back to short strokes, the fields come back to their own size.
    rig.pane->model().clear(QStringLiteral("filter"));
    rig.pane->model().clear(QStringLiteral("trash"));
    rig.pane->model().clear(QStringLiteral("remove"));
    rig.pane->model().clear(QStringLiteral("redo"));
    int widest = 0;
    for (const BindableAction &action : ActionCatalog::all())
        widest = std::max(widest, ShortcutField::contentWidth(rig.pane->row(action.id)->look()));
    // The fields shrink to the widest remaining content, but not below fieldWidth: if every row
    // needs less, the result is fieldWidth itself. The cast gives both arguments of std::max the
    // same type.
    EXPECT_EQ(filter->field()->fieldRect().width(), std::max(widest, int(ShortcutField::fieldWidth)));
}

// A change in the pane has to reach the session and the stored data, and a change in the session
// has to reach the pane.
TEST(ShortcutsWiring, everyChangeIsStoredAndReadBackAfterARestart)
{
    test::SessionRig rig;
    PlayerSession &session = rig.start();
    std::unique_ptr<ShortcutsPane> pane(makeShortcutsPane(session));
    pane->model().setPositions(KeyEvents::Positions::none);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));

    clickField(pane->row(QStringLiteral("filter")));
    QTest::keyClick(pane->windowHandle(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    const std::vector<KeyStroke> recorded{KeyStroke{ch(u"j"), command | option}};
    EXPECT_EQ(session.keyBindings().strokes(QStringLiteral("filter")), recorded);
    pane->model().clear(QStringLiteral("skim"));
    EXPECT_TRUE(session.keyBindings().strokes(QStringLiteral("skim")).empty());
    // Decodes the stored bytes themselves, which shows that the change was written and not just
    // held in the session.
    const std::optional<QByteArray> stored = rig.defaults->dataValue(KeyBindings::defaultsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(KeyBindings::decode(*stored), session.keyBindings());

    // A change made elsewhere shows at once.
    KeyBindings elsewhere = session.keyBindings();
    elsewhere.unbind(QStringLiteral("filter"));
    session.setKeyBindings(elsewhere);
    EXPECT_EQ(pane->row(QStringLiteral("filter"))->look().text, "None");
    // A copy, so it can still be compared once the session is started again. The pane is destroyed
    // before that, since it was made from the session that is about to be replaced.
    const KeyBindings before = session.keyBindings();
    pane.reset();

    PlayerSession &restarted = rig.start();
    EXPECT_EQ(restarted.keyBindings(), before);
    EXPECT_TRUE(restarted.keyBindings().strokes(QStringLiteral("skim")).empty());
}

} // namespace
} // namespace moravel
