// The destinations panel over a real session: drops, swaps, clicks, menus, renaming, states and
// the highlight after a send, as the user meets them.
#include "app/bindings/DestinationsBinding.h"
#include "app/destinations/DestinationsPanel.h"

#include "app/destinations/DestinationSlotView.h"
#include "app/look/Keycap.h"
#include "core/access/Destinations.h"
#include "core/commands/KeyBindings.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "tests/app/ControlTestSupport.h"
#include "tests/session/SessionRig.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>

using namespace moravel;
using namespace moravel::test;
using ResolutionKind = DestinationSlot::Resolution::Kind;

namespace {

// Runs the event loop until `done` holds; the deadline only keeps a broken test from hanging.
bool waitUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(30'000);
    // The condition is tested before the deadline, so one that already holds returns true without
    // running a single event.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Returns as soon as the queue is empty, after about 10 ms at the latest; the short sleep
        // that follows then gives worker threads time and keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Lets every folder check of a drop finish and come back.
void settleDrops()
{
    // The order matters: once the pool is idle, whatever the workers posted is already queued, so
    // one pass over the events delivers it. The other way round, a result could arrive after the
    // events had run.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Qt's drag and drop events keep only a pointer to the data, so the caller has to hold the
// returned object until the drop has been sent.
std::unique_ptr<QMimeData> ownedUriList(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

std::unique_ptr<QMimeData> plainText(const QString &text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// A drag that enters the slot and is dropped there, as the window system delivers it.
bool dragAndDrop(DestinationSlotView &slot, const QMimeData &data, const std::function<void()> &whileOver = {})
{
    const QPoint middle(slot.width() / 2, slot.height() / 2);
    QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slot, &enter);
    // Qt sends a drop only to a widget that accepted the enter, so a refusal ends the drag here
    // and whileOver is not run.
    if (!enter.isAccepted())
        return false;
    // Between the enter and the drop is the one moment when a test can see how the slot looks with
    // a drag over it.
    if (whileOver)
        whileOver();
    QDropEvent drop(QPointF(middle), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&slot, &drop);
    // Tells only that the slot took the drop. A dropped folder reaches the session later, after
    // its check, so callers wait before they look for it.
    return drop.isAccepted();
}

void click(QWidget &widget)
{
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    const QPointF global = widget.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    // A mouse event carries the buttons still held after it, so the press lists the left button
    // and the release lists none.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

// Searches depth first and returns null when no title matches. An entry's own title is compared
// before its submenu is entered, which is how "Move" is found although the top level shows only
// "Action".
QAction *menuItem(QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
        if (action->menu()) {
            if (QAction *inside = menuItem(*action->menu(), title))
                return inside;
        }
    }
    return nullptr;
}

class DestinationsPanelTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so rig has to stay above session, which
    // refers to what rig.start() returns. The panel comes last and is therefore destroyed first,
    // while the session it is bound to still exists.
    DestinationsPanelTest() : session(rig.start())
    {
        DestinationsBinding::bind(session, panel);
        panel.resize(280, 720);
        // Without motion the highlight is at full strength or gone at once, so a test can compare
        // colours straight after a change. The fading test turns motion back on.
        panel.setReducesMotion(true);
    }

    // Indexes start at 0 while the keys start at 1: slot(2) is the one shown as Ctrl+3.
    DestinationSlotView &slot(int index) { return panel.slotView(index); }

    // The destinations as the settings file holds them now.
    Destinations stored()
    {
        // Flushed first so that no pending change is missed; a second UserDefaults on the same
        // path then reads the file itself, not what the session holds in memory.
        rig.defaults->flush();
        UserDefaults fresh(rig.settingsPath);
        return Destinations::read(fresh);
    }

    QString folder(const QString &name) { return rig.dir.makeFolder(name); }

    SessionRig rig;
    PlayerSession &session;
    DestinationsPanel panel;
};

} // namespace

TEST_F(DestinationsPanelTest, aFolderDroppedOnSlot3IsStoredAndShown)
{
    const QString crates = folder("Music/Crates");
    const QString other = folder("Music/Other");
    bool targetedWhileOver = false;
    QString detailWhileOver;
    // Both folders exist and would be valid alone, so the checks below show that the order in the
    // list decides: Crates comes first and is the one stored.
    const auto data = ownedUriList({QUrl::fromLocalFile(crates), QUrl::fromLocalFile(other)});
    ASSERT_TRUE(dragAndDrop(slot(2), *data, [&] {
        targetedWhileOver = slot(2).inputs().isTargeted;
        detailWhileOver = DestinationSlotRules::detailText(slot(2).inputs(), "/home/nobody");
    }));
    EXPECT_TRUE(targetedWhileOver);
    EXPECT_EQ(detailWhileOver, "Drop to assign to this slot");
    EXPECT_FALSE(slot(2).inputs().isTargeted) << "the drop ends the drag's look";

    ASSERT_TRUE(waitUntil([&] { return session.destinations().slot(2).has_value(); }));
    // Also lets anything still running for the second folder finish; otherwise the check that the
    // other eight slots are empty could pass too early.
    settleDrops();
    EXPECT_EQ(stored().slot(2)->path, crates) << "only the first folder of the drop";
    EXPECT_EQ(stored().slot(2)->mode, TransferMode::move);
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8})
        EXPECT_FALSE(stored().slot(i)) << i;
    ASSERT_TRUE(slot(2).inputs().slot);
    // The default label is made of the parent folder and the folder itself: a path ending in
    // Music/Crates gives "Music / Crates".
    EXPECT_EQ(slot(2).inputs().slot->label, "Music / Crates");
    ASSERT_TRUE(slot(2).inputs().state);
    EXPECT_EQ(slot(2).inputs().state->kind, ResolutionKind::available);
}

TEST_F(DestinationsPanelTest, dropsThatAreNoFolderChangeNothing)
{
    const QString file = rig.dir.write("Music/track.mp3");
    // True here means that the drop was taken, not that it assigns anything. A plain file and a
    // path that does not exist are both accepted at first and change nothing in the end.
    EXPECT_TRUE(slot(0).takeDrop(*ownedUriList({QUrl::fromLocalFile(file)})));
    EXPECT_TRUE(slot(0).takeDrop(*ownedUriList({QUrl::fromLocalFile(rig.dir.path("gone"))})));
    EXPECT_TRUE(slot(0).takeDrop(*plainText("Crates")));
    // Shaped like the text of a slot drag, but 12 lies outside the nine slots, so there is nothing
    // to swap with.
    EXPECT_TRUE(slot(0).takeDrop(*plainText("moravel-slot:12")));
    EXPECT_FALSE(slot(0).takeDrop(QMimeData())) << "nothing offered";
    // Without this the comparison could run before the checks have reported, and would pass even
    // if one of them assigned a slot.
    settleDrops();
    EXPECT_EQ(session.destinations(), Destinations());
}

TEST_F(DestinationsPanelTest, draggingSlot2OntoSlot5SwapsThem)
{
    const QString a = folder("Sets/A");
    const QString b = folder("Sets/B");
    session.assignSlot(QUrl::fromLocalFile(a), 1);
    session.assignSlot(QUrl::fromLocalFile(b), 4);
    // Mode and label are moved away from their defaults, so that the swap can be seen to carry
    // them along.
    session.setSlotMode(1, TransferMode::copy);
    session.relabelSlot(1, "Warm-up");

    // The text names the source, index 1, and the slot that receives the drop is the target, index
    // 4. A swap needs no folder check, so the result is read at once without waiting.
    ASSERT_TRUE(dragAndDrop(slot(4), *plainText(DestinationSlotRules::dragText(1))));
    Destinations now = stored();
    ASSERT_TRUE(now.slot(4) && now.slot(1));
    EXPECT_EQ(now.slot(4)->path, a);
    EXPECT_EQ(now.slot(4)->label, "Warm-up") << "label, flag and mode go with the folder";
    EXPECT_TRUE(now.slot(4)->hasCustomLabel);
    EXPECT_EQ(now.slot(4)->mode, TransferMode::copy);
    EXPECT_EQ(now.slot(1)->path, b);
    EXPECT_EQ(slot(4).inputs().slot->path, a);
    EXPECT_EQ(slot(4).inputs().keyText, QString("Ctrl+5")) << "the key stays with the place";
    ASSERT_TRUE(slot(4).inputs().state && slot(1).inputs().state);
    EXPECT_EQ(slot(4).inputs().state->url, QUrl::fromLocalFile(a)) << "the states were resolved again";

    // A slot onto itself changes nothing; an empty slot onto an assigned one empties it.
    ASSERT_TRUE(dragAndDrop(slot(4), *plainText(DestinationSlotRules::dragText(4))));
    EXPECT_EQ(stored(), now);
    // Index 7 is empty and index 1 holds B, so the swap leaves 1 empty and puts B in 7. The slot
    // that became empty must lose its resolved state too.
    ASSERT_TRUE(dragAndDrop(slot(1), *plainText(DestinationSlotRules::dragText(7))));
    EXPECT_FALSE(stored().slot(1));
    EXPECT_EQ(stored().slot(7)->path, b);
    EXPECT_FALSE(slot(1).inputs().state);
}

TEST_F(DestinationsPanelTest, clickingAnEmptySlotChoosesAFolderAndAReadyOneDoesNothing)
{
    const QString crates = folder("Crates");
    // The answer has to be queued before the click, because the prompt is answered within the
    // click itself; the assertions follow without running the event loop.
    rig.prompts.folders.push_back(QUrl::fromLocalFile(crates));
    click(slot(5));
    ASSERT_EQ(rig.prompts.panels.size(), 1u);
    EXPECT_EQ(rig.prompts.panels[0].prompt, "Assign");
    ASSERT_TRUE(session.destinations().slot(5));
    EXPECT_EQ(session.destinations().slot(5)->path, crates);

    click(slot(5));
    EXPECT_EQ(rig.prompts.panels.size(), 1u) << "a slot that is ready takes no click";
}

TEST_F(DestinationsPanelTest, theMenuIsBuiltAsItOpensAndReachesTheSession)
{
    std::unique_ptr<QMenu> empty = slot(2).makeMenu();
    ASSERT_EQ(empty->actions().size(), 1);
    EXPECT_EQ(empty->actions()[0]->text(), "Choose Folder…");

    session.assignSlot(QUrl::fromLocalFile(folder("Crates")), 2);
    std::unique_ptr<QMenu> menu = slot(2).makeMenu();
    QStringList titles;
    // Separators are written as a dash so that one comparison covers the entries, their order and
    // the grouping. A submenu counts as one entry, so Move and Copy do not appear in the list.
    for (QAction *action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(titles, (QStringList{"Change Folder…", "Rename…", "Action", "Open Containing Folder", "—", "Clear Ctrl+3"}));
    QAction *move = menuItem(*menu, "Move");
    QAction *copy = menuItem(*menu, "Copy");
    ASSERT_TRUE(move && copy);
    EXPECT_TRUE(move->isChecked());
    copy->trigger();
    EXPECT_EQ(stored().slot(2)->mode, TransferMode::copy);
    EXPECT_EQ(slot(2).inputs().slot->mode, TransferMode::copy);
    // The temporary menu lives until the end of the full expression, so the action found in it is
    // still valid when isChecked() is called.
    EXPECT_TRUE(menuItem(*slot(2).makeMenu(), "Copy")->isChecked()) << "a new menu shows the new mode";

    menuItem(*slot(2).makeMenu(), "Open Containing Folder")->trigger();
    ASSERT_EQ(rig.revealed.size(), 1u);
    EXPECT_EQ(rig.revealed[0], std::vector<QUrl>{session.slotStates()[2]->url});

    // A slot whose folder is gone cannot be revealed.
    auto states = session.slotStates();
    states[2] = DestinationSlot::Resolution::missing();
    session.setSlotStates(states);
    EXPECT_FALSE(menuItem(*slot(2).makeMenu(), "Open Containing Folder")->isEnabled());

    menuItem(*slot(2).makeMenu(), "Clear Ctrl+3")->trigger();
    EXPECT_FALSE(stored().slot(2)) << "cleared at once";
    EXPECT_FALSE(slot(2).inputs().slot);
}

TEST_F(DestinationsPanelTest, renamingSetsACustomLabelAndBlankBringsTheDefaultBack)
{
    session.assignSlot(QUrl::fromLocalFile(folder("Music/Crates")), 2);
    // The alert opens without blocking, so the call returns and the test can fill in the field and
    // close the alert itself.
    slot(2).runMenuAction(SlotMenuAction::rename);
    QDialog *alert = slot(2).renameAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), "Rename Ctrl+3");
    auto *field = alert->findChild<QLineEdit *>("label");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), "") << "the label follows the folder";
    EXPECT_EQ(field->placeholderText(), "Label");
    // White space at both ends is trimmed before the label is stored, the tab included, so "
    // Warm-up\t" becomes "Warm-up".
    field->setText("  Warm-up\t");
    alert->accept();
    EXPECT_EQ(stored().slot(2)->label, "Warm-up");
    EXPECT_TRUE(stored().slot(2)->hasCustomLabel);
    // The alert goes away only once events run after accept(). Waiting for that makes sure the
    // next renameAlert() returns the new dialog and not the one just closed.
    ASSERT_TRUE(waitUntil([&] { return !slot(2).renameAlert(); }));

    slot(2).runMenuAction(SlotMenuAction::rename);
    alert = slot(2).renameAlert();
    ASSERT_TRUE(alert);
    field = alert->findChild<QLineEdit *>("label");
    EXPECT_EQ(field->text(), "Warm-up");
    // Nothing is left after trimming, which counts as having no custom label: the flag is cleared
    // and the label is made from the folder again.
    field->setText("   ");
    alert->accept();
    EXPECT_EQ(stored().slot(2)->label, "Music / Crates");
    EXPECT_FALSE(stored().slot(2)->hasCustomLabel);
    ASSERT_TRUE(waitUntil([&] { return !slot(2).renameAlert(); }));

    slot(2).runMenuAction(SlotMenuAction::rename);
    alert = slot(2).renameAlert();
    ASSERT_TRUE(alert);
    // The field is filled only from a custom label. The slot's label is now "Music / Crates", yet
    // the field is empty because that text is the default.
    EXPECT_EQ(alert->findChild<QLineEdit *>("label")->text(), "");
    alert->findChild<QLineEdit *>("label")->setText("Never mind");
    alert->reject();
    EXPECT_EQ(stored().slot(2)->label, "Music / Crates") << "Cancel changes nothing";
}

TEST_F(DestinationsPanelTest, aSlotLeftWhileItsAlertHeldThePointerIsNoLongerHovered)
{
    session.assignSlot(QUrl::fromLocalFile(folder("Crates")), 2);
    panel.show();
    // The real cursor is moved as well as sending the enter event, so that the cursor's position
    // and the slot's hover state agree before the alert opens.
    QCursor::setPos(slot(2).mapToGlobal(QPoint(slot(2).width() / 2, slot(2).height() / 2)));
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), slot(2).mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(&slot(2), &enter);
    ASSERT_TRUE(slot(2).inputs().isHovered);

    // The alert holds the pointer; it leaves the slot without the slot hearing of it.
    slot(2).runMenuAction(SlotMenuAction::rename);
    ASSERT_TRUE(slot(2).renameAlert());
    // 200 points past the right and bottom edges is outside every slot. No leave event is sent, so
    // the slot has to correct its hover state when the alert closes.
    QCursor::setPos(panel.mapToGlobal(QPoint(panel.width() + 200, panel.height() + 200)));
    slot(2).renameAlert()->reject();
    EXPECT_FALSE(slot(2).inputs().isHovered);
}

TEST_F(DestinationsPanelTest, theSlotLightsUpFor1point2SecondsAfterASend)
{
    session.assignSlot(QUrl::fromLocalFile(folder("Crates")), 2);
    slot(2).resize(264, slot(2).sizeHint().height());
    // Two pixels below the top edge, so that the sample shows the slot's fill and not its text or
    // symbol.
    const QPoint top(slot(2).width() / 2, 2);
    const QColor surface = windowBackground();
    const QColor lit = composed(Theme::colour(ThemeColour::rowSelected, ColourScheme::light), surface);
    EXPECT_TRUE(closeColours(drawn(slot(2)).pixelColor(top), surface));

    session.flashSlot(2);
    EXPECT_TRUE(slot(2).inputs().isActive);
    EXPECT_FALSE(slot(3).inputs().isActive);
    EXPECT_TRUE(closeColours(drawn(slot(2)).pixelColor(top), lit));
    // The rig's clock is moved by hand, so no real time passes: at 1.1 seconds the slot is still
    // lit, and the further 0.1 completes the 1.2 after which it goes dark.
    rig.clock.advance(1.1);
    EXPECT_TRUE(slot(2).inputs().isActive);
    rig.clock.advance(0.1);
    EXPECT_FALSE(slot(2).inputs().isActive);
    EXPECT_TRUE(closeColours(drawn(slot(2)).pixelColor(top), surface));
}

TEST_F(DestinationsPanelTest, theHighlightFadesInUnlessMotionIsReduced)
{
    panel.setReducesMotion(false);
    panel.show();
    session.flashSlot(4);
    EXPECT_LT(slot(4).activeLevel(), 1.0) << "it starts to fade in";
    EXPECT_TRUE(waitUntil([&] { return slot(4).activeLevel() == 1.0; }));
    // The rig's clock decides when the highlight ends, while the fade itself needs the event loop
    // to run, hence the wait for the level to reach exactly 0.
    rig.clock.advance(1.2);
    EXPECT_TRUE(waitUntil([&] { return slot(4).activeLevel() == 0.0; }));
}

TEST_F(DestinationsPanelTest, eachSlotIsDrawnFromTheSessionsStatesAndKeys)
{
    // Fills indexes 0 to 4 and leaves 5 empty, so that each kind of detail text has a slot to show
    // it.
    for (int i = 0; i < 5; ++i)
        session.assignSlot(QUrl::fromLocalFile(folder("F" + QString::number(i))), i);
    const QUrl somewhere = QUrl::fromLocalFile("/srv/x");
    auto states = session.slotStates();
    states[1] = DestinationSlot::Resolution::needsAccess(somewhere);
    states[2] = DestinationSlot::Resolution::driveNotConnected();
    states[3] = DestinationSlot::Resolution::missing();
    // No state at all differs from a missing folder: the slot has not been resolved yet, so it
    // shows its path and reports no problem.
    states[4].reset();
    session.setSlotStates(states);
    // None of the test's folders lies under this home, and their paths are expected in full.
    const QString home = "/nowhere";
    auto detail = [&](int i) { return DestinationSlotRules::detailText(slot(i).inputs(), home); };
    EXPECT_EQ(detail(0), rig.dir.path("F0"));
    EXPECT_EQ(detail(1), "Click to give Moravel access");
    EXPECT_EQ(detail(2), "Drive not connected");
    EXPECT_EQ(detail(3), "Folder not found");
    EXPECT_EQ(detail(4), rig.dir.path("F4")) << "not resolved yet: its path";
    EXPECT_EQ(detail(5), "Drop a folder or click to choose");
    EXPECT_EQ(slot(2).accessibleName().section(", ", 2), "Drive not connected");

    EXPECT_TRUE(panel.captionKeycap().isVisibleTo(&panel));
    EXPECT_EQ(panel.captionKeycap().text(), "Ctrl+1–9");
    EXPECT_EQ(panel.legend().accessibleName(), "Ctrl+Alt+Backspace Trash, Undo Ctrl+Z");
    // The Trash key written out leaves the undo text no room beside it in the 280-point column:
    // it takes a line of its own rather than being cut.
    panel.show();
    // Lets the layout settle first; before that, the legend's width and height need not be the
    // ones it is shown with.
    QApplication::processEvents();
    const DestinationsLegend &legend = panel.legend();
    ASSERT_LE(legend.width(), 280 - 16);
    EXPECT_TRUE(legend.undoWraps(legend.width()));
    EXPECT_GE(legend.height(), legend.heightForWidth(legend.width()));
    // The hint's height is that of a single line, so needing more at the actual width confirms
    // that the undo text has moved to a second one.
    EXPECT_GT(legend.heightForWidth(legend.width()), legend.sizeHint().height());
    KeyBindings keys = session.keyBindings();
    // Key names count from 1, so "send.3" belongs to index 2. With one send key gone, "Ctrl+1–9"
    // would no longer be true of all the slots, and the caption's keycap is hidden.
    keys.unbind("send.3");
    keys.unbind("undo");
    session.setKeyBindings(keys);
    EXPECT_FALSE(slot(2).inputs().keyText);
    EXPECT_EQ(slot(2).accessibleName().section(", ", 0, 0), "Slot 3");
    EXPECT_FALSE(panel.captionKeycap().isVisibleTo(&panel));
    EXPECT_EQ(panel.legend().undo(), "Undo");
}

TEST_F(DestinationsPanelTest, pathsAndLabelsShowAsTheyAreTyped)
{
    // A folder name may hold markup characters. Qt can read a tooltip as rich text, so they must
    // be escaped, or the name would appear in bold and without its tags.
    const QString odd = folder("<b>Loud</b> & clear");
    session.assignSlot(QUrl::fromLocalFile(odd), 0);
    const QString tip = slot(0).toolTip();
    EXPECT_TRUE(tip.contains("&lt;b&gt;Loud&lt;/b&gt; &amp; clear")) << tip.toStdString();
    EXPECT_FALSE(tip.contains("<b>"));
}

// Does not use the fixture, whose constructor starts the session at once: here the settings file
// must hold a destination before the session reads it.
TEST(DestinationsPanelAccess, clickingASlotThatNeedsAccessAsksForItAndShowsTheFolderOnceGranted)
{
    SessionRig rig(true);
    const QUrl keepers = QUrl::fromLocalFile(rig.dir.makeFolder("Music/Keepers"));
    {
        Destinations seeded;
        seeded.setSlot(DestinationSlot::make(keepers, TransferMode::move), 0);
        // The inner block ends the life of this store before rig.start(), so the seeding is
        // finished when the session opens the same file.
        UserDefaults seed(rig.settingsPath);
        seeded.write(seed);
    }
    PlayerSession &session = rig.start();
    DestinationsPanel panel;
    DestinationsBinding::bind(session, panel);
    panel.resize(280, 720);
    DestinationSlotView &slot = panel.slotView(0);
    EXPECT_EQ(DestinationSlotRules::detailText(slot.inputs(), "/nowhere"), "Click to give Moravel access");
    EXPECT_EQ(DestinationSlotRules::symbolName(slot.inputs()), "folder");

    // The folder granted is the parent, Music, not Keepers itself. That is enough to make the slot
    // available, and the slot goes on showing its own path instead of the folder chosen in the
    // prompt.
    rig.prompts.folders.push_back(rig.dir.url("Music"));
    click(slot);
    ASSERT_EQ(rig.prompts.panels.size(), 1u);
    EXPECT_EQ(rig.prompts.panels[0].prompt, "Grant Access");
    ASSERT_TRUE(slot.inputs().state);
    EXPECT_EQ(slot.inputs().state->kind, ResolutionKind::available);
    EXPECT_EQ(DestinationSlotRules::detailText(slot.inputs(), "/nowhere"), keepers.toLocalFile());
    EXPECT_EQ(DestinationSlotRules::modeWord(slot.inputs()), QString("Move"));
}
