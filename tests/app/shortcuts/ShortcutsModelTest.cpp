/*
 * Sends synthesized key presses to real windows, so that a recording, the menu shortcut, the
 * keyboard host and the focused widget compete for the same key. The rig hands the model callbacks
 * for storing, choosing files, confirming and showing toasts; they log each call and answer from
 * values the test sets beforehand. A recording starts on one action, a press ends or continues it,
 * and the bindings in the model are then compared with those that were stored. Import and export
 * are awaited through their toast, which has to arrive before their result is checked.
 */
#include "app/shortcuts/ShortcutsModel.h"

#include "app/shortcuts/ShortcutsFile.h"
#include "app/window/KeyCommandHost.h"
#include "tests/support/KeyShorthand.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace moravel {
namespace {

using namespace test::keys;

// Both actions have strokes of their own in startBindings and share none, so a conflict appears
// just when a test creates it.
const QString filterID = QStringLiteral("filter");
const QString skimID = QStringLiteral("skim");

// A main window with a menu item on Ctrl+K (a Qt shortcut), the keyboard host over it, and the
// editor's model with answers the test scripts.
struct ShortcutsRig {
    // The window has to be active before the first press, because a menu shortcut runs in the
    // active window. The model comes last, once everything that competes with it for keys is in
    // place.
    ShortcutsRig()
    {
        // The layout and the window become the parents of these widgets and delete them; the rig's
        // plain pointers merely borrow them.
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        first = new QListWidget;
        first->addItems({QStringLiteral("one"), QStringLiteral("two")});
        second = new QLineEdit;
        layout->addWidget(first);
        layout->addWidget(second);
        main.setCentralWidget(central);
        menuItem = main.menuBar()->addMenu(QStringLiteral("Edit"))->addAction(QStringLiteral("Item"));
        menuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        QObject::connect(menuItem, &QAction::triggered, [this] { ++menuRuns; });
        host = std::make_unique<KeyCommandHost>(&main);
        // Returning true takes the stroke, so while this host exists Ctrl+K does not get as far as
        // the menu item.
        host->setHandler([this](const KeyStroke &) {
            ++hostRuns;
            return true;
        });
        main.show();
        main.activateWindow();
        // An ASSERT cannot be used in a constructor, since it returns from the function, so a
        // failed activation is reported and the set-up goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
        // The known starting point for focus checks: a Tab that reached the widgets would move the
        // focus on to the line edit.
        first->setFocus();

        // The callbacks capture the rig itself, so it has to stay where it was built. They read
        // its members when called, which lets them use the model although it does not exist yet
        // here, and lets a test change an answer between two calls.
        ShortcutsPaneValue value;
        value.bindings = start;
        value.storeBindings = [this](const KeyBindings &bindings) { stored.push_back(bindings); };
        // Whether the model still listens for keys is noted at the moment the panel would open,
        // since afterwards it could no longer be told.
        value.chooseImportFile = [this] {
            monitoringWhenAsked.push_back(model->isMonitoring());
            return next(importAnswers);
        };
        value.chooseExportFile = [this](const QString &name) {
            monitoringWhenAsked.push_back(model->isMonitoring());
            proposed.push_back(name);
            return next(exportAnswers);
        };
        value.confirmRestore = [this] {
            ++questions;
            return confirms;
        };
        value.showToast = [this](const ShortcutRules::ToastText &toast) { toasts.push_back(toast); };
        model = std::make_unique<ShortcutsModel>(std::move(value));
        // Offscreen there are no key positions; keys go by their character.
        model->setPositions(KeyEvents::Positions::none);
    }

    // Takes the oldest answer from the queue. With none left it returns nullopt, which stands for
    // a cancelled panel, so a test that queues nothing cancels by default.
    static std::optional<QString> next(std::deque<std::optional<QString>> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The press goes to the window and not to a widget, so it passes through shortcut handling and
    // the focus as a key from the platform would.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(main.windowHandle(), key, modifiers);
    }

    // Expects exactly one stroke for the action. With none it reports the failure and returns a
    // default stroke instead of reading the front of an empty vector.
    KeyStroke only(const QString &id) const
    {
        const std::vector<KeyStroke> strokes = model->bindings().strokes(id);
        EXPECT_EQ(strokes.size(), 1u);
        return strokes.empty() ? KeyStroke{} : strokes.front();
    }

    // Static, so that file contents can be made from it without building a window. The filter
    // action has two strokes, which shows whether a recording replaces them or adds a third.
    static KeyBindings startBindings()
    {
        KeyBindings bindings;
        bindings.keys = {
            {filterID, {KeyStroke{ch(u"f"), command}, KeyStroke{ch(u"l"), command}}},
            {skimID, {KeyStroke{ch(u"s"), none}}},
        };
        return bindings;
    }

    // Initialised before the constructor body runs, which copies it into the model. It stays as it
    // was and serves as the "nothing changed" value.
    KeyBindings start = startBindings();
    QMainWindow main;
    QListWidget *first = nullptr;
    QLineEdit *second = nullptr;
    QAction *menuItem = nullptr;
    int menuRuns = 0;
    int hostRuns = 0;
    // Declared after the window it was given, so it is destroyed before it.
    std::unique_ptr<KeyCommandHost> host;
    std::vector<KeyBindings> stored;
    std::deque<std::optional<QString>> importAnswers;
    std::deque<std::optional<QString>> exportAnswers;
    std::vector<QString> proposed;
    // One entry for each panel asked for, import and export mixed, in the order of the calls.
    std::vector<bool> monitoringWhenAsked;
    int questions = 0;
    bool confirms = false;
    std::vector<ShortcutRules::ToastText> toasts;
    // Declared after the containers its callbacks write to, so they outlive it.
    std::unique_ptr<ShortcutsModel> model;
    test::TempFolder dir;
};

// The same stroke is pressed with and without a recording, so each count that stays put during the
// recording is matched by one that rises without it.
TEST(ShortcutsRecording, theRecordedStrokeNeverAlsoRunsTheMenuItemOrTheKeyboardHost)
{
    ShortcutsRig rig;
    // Without a recording the keys work as usual: the host takes the stroke first, and without
    // the host the menu item runs on its own shortcut.
    rig.press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(rig.hostRuns, 1);
    rig.host.reset();
    rig.press(Qt::Key_K, Qt::ControlModifier);
    // Two presses so far and one menu run: the first press went to the host alone.
    ASSERT_EQ(rig.menuRuns, 1);

    rig.model->startRecording(filterID);
    EXPECT_TRUE(rig.model->isMonitoring());
    // QTest presses Ctrl alone first: that only starts the stroke.
    rig.press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(rig.menuRuns, 1) << "the menu item did not run";
    EXPECT_EQ(rig.only(filterID), (KeyStroke{ch(u"k"), command}));
    EXPECT_FALSE(rig.model->recording());
    EXPECT_FALSE(rig.model->isMonitoring());
    // Ctrl going down, the letter and the releases together store the bindings once.
    ASSERT_EQ(rig.stored.size(), 1u);
    EXPECT_EQ(rig.stored.back(), rig.model->bindings());
    // The recording is over: the next press is the menu's again.
    rig.press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(rig.menuRuns, 2);

    // The keyboard host is asked after the recording, so it never sees the stroke either.
    rig.host = std::make_unique<KeyCommandHost>(&rig.main);
    // The comma expression counts and then returns true, so this host takes what it is offered. It
    // is created after the model, unlike the rig's first host, and being newer must not put it
    // ahead of a recording.
    rig.host->setHandler([&rig](const KeyStroke &) { return ++rig.hostRuns, true; });
    rig.model->startRecording(skimID);
    rig.press(Qt::Key_J, Qt::ControlModifier);
    // Still the one run from the very first press; Ctrl+J went to the recording.
    EXPECT_EQ(rig.hostRuns, 1);
    EXPECT_EQ(rig.only(skimID), (KeyStroke{ch(u"j"), command}));
    rig.press(Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(rig.hostRuns, 2);
}

// Whatever the outcome, one complete press ends the recording. A refused or cancelled stroke
// leaves the bindings equal to the start value and stores nothing.
TEST(ShortcutsRecording, synthesizedKeysAreRefusedAssignedOrCancelled)
{
    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The filter action's strokes after the press (empty: unchanged).
        std::optional<KeyStroke> assigned;
        // Null means that no refusal may show. With no assigned stroke either, the entry describes
        // a plain cancel.
        const char *refusal;
    } cases[] = {
        {"a reserved stroke", Qt::Key_Q, Qt::ControlModifier, std::nullopt,
         "Ctrl+Q belongs to the desktop or the menus. Pick another."},
        {"a desktop stroke", Qt::Key_Tab, Qt::AltModifier, std::nullopt,
         "Alt+Tab switches windows on the desktop. Pick another."},
        {"Esc cancels", Qt::Key_Escape, Qt::NoModifier, std::nullopt, nullptr},
        {"Shift+Esc is recorded", Qt::Key_Escape, Qt::ShiftModifier, KeyStroke{Key::escape(), shift}, nullptr},
        {"Tab is recorded, not a focus move", Qt::Key_Tab, Qt::NoModifier, KeyStroke{ch(u"\t"), none}, nullptr},
        {"Return is recorded", Qt::Key_Return, Qt::NoModifier, KeyStroke{Key::enter(), none}, nullptr},
        {"a free stroke", Qt::Key_J, Qt::ControlModifier | Qt::AltModifier, KeyStroke{ch(u"j"), command | option},
         nullptr},
    };
    for (const Case &c : cases) {
        // A fresh rig for each entry, so neither a stroke nor a refusal carries over to the next.
        ShortcutsRig rig;
        rig.model->startRecording(filterID);
        rig.press(c.key, c.modifiers);
        EXPECT_FALSE(rig.model->recording()) << c.what;
        EXPECT_FALSE(rig.model->isMonitoring()) << c.what;
        EXPECT_TRUE(rig.first->hasFocus()) << c.what << ": the key reached no widget";
        if (c.assigned) {
            // The one recorded stroke replaces both Ctrl+F and Ctrl+L.
            EXPECT_EQ(rig.model->bindings().strokes(filterID), std::vector<KeyStroke>{*c.assigned}) << c.what;
        } else {
            EXPECT_EQ(rig.model->bindings(), rig.start) << c.what;
            EXPECT_TRUE(rig.stored.empty()) << c.what;
        }
        if (c.refusal) {
            ASSERT_TRUE(rig.model->refusal()) << c.what;
            EXPECT_EQ(rig.model->refusal()->actionID, filterID);
            EXPECT_EQ(rig.model->refusal()->text.toStdString(), c.refusal);
            // The row has to repeat the refusal for the action that was recording, and the other
            // row has to stay without one.
            EXPECT_EQ(rig.model->row(*ActionCatalog::action(filterID)).refusal, rig.model->refusal()->text);
            EXPECT_FALSE(rig.model->row(*ActionCatalog::action(skimID)).refusal);
        } else {
            EXPECT_FALSE(rig.model->refusal()) << c.what;
        }
    }
}

// S belongs to skim at the start. Recording it for filter leaves it on both, and useItHere then
// settles which action keeps it.
TEST(ShortcutsRecording, aTakenStrokeIsSharedAndShowsTheConflictOnBothRows)
{
    ShortcutsRig rig;
    rig.model->startRecording(filterID);
    rig.press(Qt::Key_S);
    EXPECT_EQ(rig.only(filterID), (KeyStroke{ch(u"s"), none}));
    EXPECT_EQ(rig.only(skimID), (KeyStroke{ch(u"s"), none})) << "shared, not moved";

    const BindableAction filter = *ActionCatalog::action(filterID);
    const BindableAction skim = *ActionCatalog::action(skimID);
    // Each row names the other action, with the stroke they share.
    EXPECT_EQ(rig.model->row(filter).firstConflict, (KeyBindings::Conflict{skim, KeyStroke{ch(u"s"), none}}));
    EXPECT_EQ(rig.model->row(skim).firstConflict, (KeyBindings::Conflict{filter, KeyStroke{ch(u"s"), none}}));

    // Taking S for skim removes it from filter. That was the only stroke filter had, so its list
    // ends up empty and both conflicts vanish.
    rig.model->useItHere(skimID);
    EXPECT_TRUE(rig.model->bindings().strokes(filterID).empty());
    EXPECT_EQ(rig.only(skimID), (KeyStroke{ch(u"s"), none}));
    EXPECT_FALSE(rig.model->row(filter).firstConflict);
    EXPECT_FALSE(rig.model->row(skim).firstConflict);
    EXPECT_EQ(rig.stored.back(), rig.model->bindings());
}

TEST(ShortcutsRecording, capsLockNeverChangesTheRecordedStroke)
{
    std::vector<KeyBindings> results;
    // A new rig for each spelling, so the two results arise independently and can be compared
    // whole.
    for (const QString &typed : {QStringLiteral("k"), QStringLiteral("K")}) {
        ShortcutsRig rig;
        rig.model->startRecording(filterID);
        // Qt reports no modifier for Caps Lock; only the typed character differs.
        QTest::sendKeyEvent(QTest::Press, rig.main.windowHandle(), Qt::Key_K, typed, Qt::NoModifier);
        // Press and release are sent separately because this call lets the test give the typed
        // text, which a click by Qt::Key does not.
        QTest::sendKeyEvent(QTest::Release, rig.main.windowHandle(), Qt::Key_K, typed, Qt::NoModifier);
        results.push_back(rig.model->bindings());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0].strokes(filterID), std::vector<KeyStroke>({KeyStroke{ch(u"k"), none}}));

    // Esc with Caps Lock on is Esc alone, so it cancels.
    ShortcutsRig rig;
    rig.model->startRecording(filterID);
    rig.press(Qt::Key_CapsLock);
    EXPECT_TRUE(rig.model->recording()) << "Caps Lock alone is no stroke";
    rig.press(Qt::Key_Escape);
    EXPECT_FALSE(rig.model->recording());
    EXPECT_EQ(rig.model->bindings(), rig.start);
}

// The keys go to a dialog in front of the main window, so the recording has to catch them in
// whichever window of the application is active.
TEST(ShortcutsRecording, escapeDoesNotCloseADialogAndTheSecondRowTakesTheRecordingOver)
{
    ShortcutsRig rig;
    QDialog dialog(&rig.main);
    auto *layout = new QVBoxLayout(&dialog);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    layout->addWidget(ok);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // No key comes between the two starts. The second takes over, and skim keeps its S because its
    // recording ended without a stroke.
    rig.model->startRecording(skimID);
    rig.model->startRecording(filterID);
    EXPECT_EQ(rig.model->recording(), filterID);
    // Plain Esc would cancel and leave nothing to compare; with Shift it is a stroke that can be
    // looked up afterwards.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(dialog.isVisible()) << "Esc went to the recording, not the dialog";
    EXPECT_EQ(rig.only(filterID), (KeyStroke{Key::escape(), shift}));
    EXPECT_EQ(rig.only(skimID), (KeyStroke{ch(u"s"), none}));

    rig.model->startRecording(filterID);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Return did not press the default button";
    EXPECT_EQ(rig.only(filterID), (KeyStroke{Key::enter(), none}));

    // With nothing recording the dialog has its keys back.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ShortcutsEditing, clearAndRestoreDefaultsWhichAsksOnlyWhenTheUserChangedSomething)
{
    ShortcutsRig rig;
    rig.model->clear(filterID);
    // Clearing keeps the entry with an empty list, so an action without a shortcut stays distinct
    // from one that has no entry.
    EXPECT_TRUE(rig.model->bindings().keys.contains(filterID));
    EXPECT_TRUE(rig.model->bindings().strokes(filterID).empty());

    // A refusal, then a recording under way: Restore defaults asks, and "no" keeps everything
    // but ends the recording.
    rig.model->startRecording(skimID);
    rig.press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(rig.model->refusal());
    rig.model->startRecording(filterID);
    EXPECT_FALSE(rig.model->refusal()) << "a new recording clears the refusal";
    // Ctrl+W is refused as it was for skim, so the snapshot below still differs from the start
    // just by the cleared filter.
    rig.press(Qt::Key_W, Qt::ControlModifier);
    const KeyBindings before = rig.model->bindings();
    // A recording is running when the question comes. The rig answers "no" until confirms is set,
    // so this shows what a declined restore leaves behind.
    rig.model->startRecording(skimID);
    rig.model->restoreDefaults();
    EXPECT_EQ(rig.questions, 1);
    EXPECT_FALSE(rig.model->recording());
    EXPECT_FALSE(rig.model->isMonitoring());
    EXPECT_EQ(rig.model->bindings(), before);

    rig.confirms = true;
    rig.model->restoreDefaults();
    EXPECT_EQ(rig.questions, 2);
    EXPECT_EQ(rig.model->bindings(), KeyBindings::defaults());
    EXPECT_EQ(rig.stored.back(), KeyBindings::defaults());

    // Nothing the user changed: no question.
    rig.model->restoreDefaults();
    // The bindings equal the defaults after the confirmed restore, so the count stays at two.
    EXPECT_EQ(rig.questions, 2);
}

// A round trip through a real file: export, clear both actions, import, and compare with the start
// value.
TEST(ShortcutsFiles, exportWritesCompactJsonWithOnlyKeysAndImportReadsItBack)
{
    ShortcutsRig rig;
    const QString path = rig.dir.path(QStringLiteral("Moravel shortcuts.json"));
    rig.exportAnswers.push_back(path);
    rig.model->exportShortcuts();
    // Waiting runs the event loop, through which the result can arrive. It returns as soon as the
    // toast is there; the minute is merely the upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.toasts.empty(); }, 60000));
    EXPECT_EQ(rig.proposed, std::vector<QString>{QStringLiteral("Moravel shortcuts.json")});
    EXPECT_EQ(rig.toasts.back(), ShortcutRules::exportToast(QStringLiteral("Moravel shortcuts.json"), true));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains('\n')) << "compact";
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(object.keys(), QStringList{QStringLiteral("keys")});

    // Without clearing, the bindings would equal the start value even if the import had read
    // nothing.
    rig.model->clear(filterID);
    rig.model->clear(skimID);
    rig.importAnswers.push_back(path);
    rig.model->importShortcuts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.toasts.size() == 2; }, 60000));
    EXPECT_EQ(rig.toasts.back(), ShortcutRules::importToast(QStringLiteral("Moravel shortcuts.json"), true));
    EXPECT_EQ(rig.model->bindings(), rig.start);
    // An import has to be stored like an edit, not just shown.
    EXPECT_EQ(rig.stored.back(), rig.start);

    // Cancelled panels do nothing. A recording ends before a panel opens, so that no key typed
    // into the panel is taken for a stroke.
    rig.model->startRecording(filterID);
    rig.model->importShortcuts();
    rig.model->startRecording(filterID);
    rig.model->exportShortcuts();
    // Four panels were asked for: the export and the import above, and these two, which find the
    // queues empty and so count as cancelled. None of them saw a recording running.
    EXPECT_EQ(rig.monitoringWhenAsked, std::vector<bool>(4, false));
    // Gives a toast that is already waiting the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.toasts.size(), 2u);
    EXPECT_EQ(rig.model->bindings(), rig.start);
}

// Each bad file has to give the same warning and leave both the model and the store alone. One
// unknown key is enough to reject a whole file; the readable bindings in it are not taken over.
TEST(ShortcutsFiles, aBadOrOversizedFileChangesNothingAndWarns)
{
    test::TempFolder dir;
    const QByteArray good = ShortcutsRig::startBindings().encoded();
    QByteArray unknownKey = good;
    unknownKey.replace("char:f", "hyper");
    // Valid bindings padded with blanks past the limit.
    const QByteArray oversized = good + QByteArray(ShortcutsFile::maximumSize, ' ');
    struct Case {
        const char *name;
        std::optional<QByteArray> bytes; // none: a folder of that name
    } cases[] = {
        {"unknown.json", unknownKey},
        {"notjson.json", QByteArray("keys: nothing")},
        {"nokeys.json", QByteArray(R"({"bindings":{}})")},
        {"big.json", oversized},
        {"folder.json", std::nullopt},
        {"missing.json", QByteArray()},
    };
    for (const Case &c : cases) {
        ShortcutsRig rig;
        const QString name = QString::fromUtf8(c.name);
        // Three ways to prepare the path: no value makes a folder of that name, non-empty bytes
        // are written, and empty bytes write nothing, which leaves the file missing.
        QString path = dir.path(name);
        if (!c.bytes)
            dir.makeFolder(name);
        else if (!c.bytes->isEmpty())
            dir.write(name, *c.bytes);
        rig.importAnswers.push_back(path);
        rig.model->importShortcuts();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.toasts.empty(); }, 60000)) << c.name;
        EXPECT_EQ(rig.toasts.back(), ShortcutRules::importToast(name, false)) << c.name;
        EXPECT_EQ(rig.model->bindings(), rig.start) << c.name;
        EXPECT_TRUE(rig.stored.empty()) << c.name;
    }
    // Just under the limit the same bindings read well.
    const QByteArray fits = good + QByteArray(ShortcutsFile::maximumSize - good.size(), ' ');
    EXPECT_EQ(ShortcutsFile::read(dir.write(QStringLiteral("fits.json"), fits)), ShortcutsRig::startBindings());
}

TEST(ShortcutsFiles, anExportReplacesAFileWholeOrWarns)
{
    ShortcutsRig rig;
    // Longer than the exported bindings, so writing over it without cutting it off would leave
    // some x at the end.
    const QString old = rig.dir.write(QStringLiteral("old.json"), QByteArray(4096, 'x'));
    rig.exportAnswers.push_back(old);
    // The folder "gone" does not exist, so the second export has nowhere to write.
    rig.exportAnswers.push_back(rig.dir.path(QStringLiteral("gone/new.json")));
    rig.model->exportShortcuts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.toasts.size() == 1; }, 60000));
    EXPECT_EQ(rig.toasts.back(), ShortcutRules::exportToast(QStringLiteral("old.json"), true));
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), rig.start.encoded()) << "nothing of the longer old file is left";

    rig.model->exportShortcuts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.toasts.size() == 2; }, 60000));
    EXPECT_EQ(rig.toasts.back(), ShortcutRules::exportToast(QStringLiteral("new.json"), false));
    // A failed export must not create the folder that was absent.
    EXPECT_FALSE(QFile::exists(rig.dir.path(QStringLiteral("gone"))));
}

} // namespace
} // namespace moravel
