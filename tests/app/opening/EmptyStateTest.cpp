/*
 * Checks the opening view from two sides: first with callbacks that merely record what was asked,
 * then with the real session's own actions behind its buttons. A test starts a SessionRig, builds
 * the view on the rig's settings and folder judge, binds it to the session, then changes the
 * session or clicks and reads the view back. Many session changes reach the view through the event
 * loop, so events are run between a change and its check. Recent folders are also judged by a
 * probe that finishes later, which is why the two helper structs have a settle step that waits for
 * it.
 */
#include "app/bindings/EmptyStateBinding.h"
#include "app/look/PrimaryButton.h"
#include "app/look/ToggleSwitch.h"
#include "app/opening/EmptyState.h"
#include "app/opening/RecentFolderRow.h"
#include "platform/Volumes.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/KeyShorthand.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// What the view asked of the session.
struct EmptyStateCalls {
    int openPanels = 0;
    std::vector<std::pair<std::vector<QUrl>, OpenMode>> opens;
    int grants = 0;
    int resumes = 0;

    // The callbacks are given by position, in the order open panel, open folders, grant, resume.
    // They capture this, so the struct must stay in place and outlive the view; the tests declare
    // it before the view, which is therefore destroyed first.
    EmptyStateActions actions()
    {
        return {[this] { ++openPanels; },
                [this](const std::vector<QUrl> &urls, OpenMode mode) { opens.emplace_back(urls, mode); },
                [this] { ++grants; }, [this] { ++resumes; }};
    }
};

struct ShownEmptyState {
    // Binds before showing, so the view has the session's state when it first appears, and settles
    // last, so a test starts with the folders already judged.
    ShownEmptyState(SessionRig &rig, EmptyStateCalls &calls, QSize size = {1100, 700})
        : view(*rig.defaults, RecentFolderProbe::standardJudge(rig.folderAccess), calls.actions())
    {
        EmptyStateBinding::bind(*rig.session, view);
        view.resize(size);
        view.show();
        settle();
    }
    // Lets the recent folders' judgement come back.
    void settle()
    {
        // Queued work runs first because it may be what starts a probe. Without this, isProbing
        // could still be false and the wait below would end too early.
        QApplication::processEvents();
        // Gives up after ten seconds. That is an EXPECT, so a stuck probe is reported and the test
        // goes on to its own checks.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view.probe().isProbing(); }, 10000));
        // Lets the view take in whatever the end of the probe has queued.
        QApplication::processEvents();
    }
    EmptyState view;
};

// Drives in a temporary folder, none of them plugged in.
struct Drives {
    // The override belongs to no object, so it would last into later tests if the destructor did
    // not put it back with nullopt. The root folder exists but starts empty, so a path such as
    // drives/Archive/Sorted names a drive that is absent.
    explicit Drives(TempFolder &dir) : root(dir.makeFolder("drives")) { Volumes::setDriveFolders(QStringList{root}); }
    ~Drives() { Volumes::setDriveFolders(std::nullopt); }
    QString root;
};

} // namespace

TEST(EmptyState, firstStartInvitesADropAndTeachesTheKeys)
{
    SessionRig rig;
    rig.start();
    EmptyStateCalls calls;
    ShownEmptyState shown(rig, calls);
    EmptyState &view = shown.view;

    // With no message, no request and no recent folders, the view has just its invitation and the
    // keys to show.
    EXPECT_FALSE(view.showsAccessRequest());
    EXPECT_EQ(view.messageText(), QString());
    EXPECT_FALSE(view.showsRecentFolders());
    EXPECT_TRUE(view.opensFolder());
    EXPECT_TRUE(view.includesSubfolders());
    EXPECT_TRUE(view.subfoldersSwitch()->isChecked());
    EXPECT_EQ(view.keyRows(), EmptyStateRules::keyRows(KeyBindings::defaults()));
    // The count is pinned beside the comparison because both sides of the line above come from the
    // same rules: rows lost there would vanish from both and still compare equal.
    EXPECT_EQ(view.keyRows().size(), 8u);

    QTest::mouseClick(view.openButton(), Qt::LeftButton);
    EXPECT_EQ(calls.openPanels, 1);
}

TEST(EmptyState, keysFollowTheBindingsAsTheyChange)
{
    using namespace keys;
    SessionRig rig;
    rig.start();
    EmptyStateCalls calls;
    ShownEmptyState shown(rig, calls);

    KeyBindings bindings = rig.session->keyBindings();
    // The shorthand's control modifier is written out as "Super", while the undo key further down
    // reads "Ctrl+Z". Expected texts must follow what the view writes, not the name used in the
    // code.
    bindings.assign({Key::characterKey("t"), control}, "trash");
    rig.session->setKeyBindings(bindings);
    QApplication::processEvents();
    EXPECT_EQ(shown.view.keyRows()[4], (EmptyStateRules::KeyRow{"Super+T", "Move to Trash and play the next"}));

    bindings.unbind("trash");
    bindings.unbind("send.3");
    rig.session->setKeyBindings(bindings);
    QApplication::processEvents();
    const std::vector<EmptyStateRules::KeyRow> rows = shown.view.keyRows();
    // An action without a key loses its row instead of showing an empty one. Eight rows less two
    // leaves six, so the last two, at 6 and 7, close up to 4 and 5.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4], (EmptyStateRules::KeyRow{"Backspace", "Remove from the playlist (files stay)"}));
    EXPECT_EQ(rows[5], (EmptyStateRules::KeyRow{"Ctrl+Z", "Undo the last file action"}));
}

TEST(EmptyState, keysWrittenOutLeaveEveryDescriptionWhole)
{
    SessionRig rig;
    rig.start();
    EmptyStateCalls calls;
    ShownEmptyState shown(rig, calls);
    // The session's bindings may arrive after the view was first made: the rows made before
    // them are hidden and wait for the event loop to delete them.
    QApplication::processEvents();
    // "Ctrl+Alt+Backspace" widens the keys' column of the 360-point right column.
    int descriptions = 0;
    for (const EmptyStateRules::KeyRow &row : shown.view.keyRows()) {
        // Labels are found by their text, since the view hands out the rows' texts and not their
        // widgets. A replaced row still waiting to be deleted has the same text, so hidden labels
        // must be passed over or they would be measured and counted too.
        for (QLabel *label : shown.view.findChildren<QLabel *>()) {
            if (label->isHidden() || label->text() != row.description)
                continue;
            ++descriptions;
            // Measures the text wrapped at the label's actual width, with a height of 10000 that
            // no description reaches. Wrapping can't break inside a word, so a word that is too
            // long shows up as excess width, and a line too many as excess height.
            const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                                   Qt::TextWordWrap, label->text());
            EXPECT_LE(needed.width(), label->width()) << row.description.toStdString();
            EXPECT_LE(needed.height(), label->height()) << row.description.toStdString();
        }
    }
    // Without this count the loops would pass if no label matched. It also shows that each
    // description was found exactly once.
    EXPECT_EQ(descriptions, int(shown.view.keyRows().size()));
}

TEST(EmptyState, anAccessRequestTakesTheLeftColumnAndHidesTheMessage)
{
    SessionRig rig;
    rig.start();
    EmptyStateCalls calls;
    ShownEmptyState shown(rig, calls);
    EmptyState &view = shown.view;

    rig.session->setMessage(QStringLiteral("No audio files in Promos"));
    QApplication::processEvents();
    EXPECT_EQ(view.messageText(), "No audio files in Promos");

    // The request names its folders and the number of playlist tracks in them. A single track
    // reads "1 track", a single folder is named alone.
    rig.session->setAccessRequest(AccessRequest{{QUrl::fromLocalFile("/home/me/Music/Promos")}, 1});
    QApplication::processEvents();
    EXPECT_TRUE(view.showsAccessRequest());
    EXPECT_EQ(view.messageText(), QString());
    EXPECT_EQ(view.accessExplanation(),
              "Your playlist has 1 track in “Promos”. This edition of Moravel opens only folders you give it. Grant "
              "access once and it remembers them.");

    // Narrowed to fewer folders, the view stays and says so.
    rig.session->setAccessRequest(AccessRequest{
        {QUrl::fromLocalFile("/a/Music"), QUrl::fromLocalFile("/a/Sets"), QUrl::fromLocalFile("/b/Edits")}, 57});
    QApplication::processEvents();
    // Several folders are told as the first one's name and the number left over: with Music, Sets
    // and Edits that is 3 - 1 = 2 more.
    EXPECT_TRUE(view.accessExplanation().startsWith("Your playlist has 57 tracks in “Music” and 2 more folders. "));

    // Collected once, while the request is up. The lambda below also asks for visibility, because
    // a button of a hidden part of the column is still a child of it.
    const auto buttons = view.leftColumn()->findChildren<QAbstractButton *>();
    const auto button = [&](const QString &title) -> QAbstractButton * {
        for (QAbstractButton *b : buttons)
            if (b->text() == title && b->isVisibleTo(&view))
                return b;
        return nullptr;
    };
    ASSERT_TRUE(button("Grant Access…"));
    ASSERT_TRUE(button("Not now"));
    // The recorder counts the click and leaves the session's request alone, so the second button
    // is still there to be clicked.
    QTest::mouseClick(button("Grant Access…"), Qt::LeftButton);
    QTest::mouseClick(button("Not now"), Qt::LeftButton);
    EXPECT_EQ(calls.grants, 1);
    EXPECT_EQ(calls.resumes, 1);

    rig.session->setAccessRequest(std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(view.showsAccessRequest());
    // The message was covered, not cleared: the session held it all along, and it returns without
    // being set again.
    EXPECT_EQ(view.messageText(), "No audio files in Promos");
}

TEST(EmptyState, whileLoadingOnlyTheOpenButtonWaits)
{
    SessionRig rig;
    rig.start();
    rig.session->setRecentOpened({{rig.dir.makeFolder("Music/Promos"), 4}});
    EmptyStateCalls calls;
    ShownEmptyState shown(rig, calls);
    EmptyState &view = shown.view;

    rig.session->setIsLoading(true);
    QApplication::processEvents();
    EXPECT_FALSE(view.opensFolder());
    // A click on a disabled button is swallowed, so the count must stay at zero.
    QTest::mouseClick(view.openButton(), Qt::LeftButton);
    EXPECT_EQ(calls.openPanels, 0);

    QTest::mouseClick(view.subfoldersSwitch(), Qt::LeftButton);
    EXPECT_FALSE(view.subfoldersSwitch()->isChecked());
    // The click has to reach the stored setting, not just the switch's own look.
    EXPECT_EQ(rig.defaults->boolValue(SettingKey::includeSubfolders), false);
    ASSERT_EQ(view.recentRows().size(), 1u);
    // Recent folders stay open for clicks during loading, unlike the open button.
    QTest::mouseClick(view.recentRows()[0], Qt::LeftButton);
    EXPECT_EQ(calls.opens.size(), 1u);

    // The switch follows the setting, wherever it was changed.
    rig.defaults->set(SettingKey::includeSubfolders, true);
    // No events are run between the change and this check: the switch must follow the setting at
    // once.
    EXPECT_TRUE(view.subfoldersSwitch()->isChecked());

    rig.session->setIsLoading(false);
    EXPECT_TRUE(view.opensFolder());
}

TEST(EmptyState, recentFoldersOpenWithOneClickUnlessTheirDriveIsGone)
{
    SessionRig rig;
    // Set up before the session starts, so the real drive folders are already out of the way. It
    // is declared after the rig because its root lies in the rig's folder.
    Drives drives(rig.dir);
    rig.start();
    const QString promos = rig.dir.makeFolder("Music/Promos");
    // Just a path so far: nothing is created at it until the drive is "plugged in" below.
    const QString onDrive = drives.root + "/Archive/Sorted";
    rig.session->setRecentOpened({{promos, 1}, {onDrive, 230}});
    EmptyStateCalls calls;
    ShownEmptyState shown(rig, calls);
    EmptyState &view = shown.view;

    ASSERT_TRUE(view.showsRecentFolders());
    std::vector<RecentFolderRow *> rows = view.recentRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->nameText(), "Promos");
    EXPECT_TRUE(rows[0]->placeText().endsWith("Music")) << rows[0]->placeText().toStdString();
    EXPECT_EQ(rows[0]->detailText(), "1 tracks");
    EXPECT_EQ(rows[0]->symbol(), "folder");
    EXPECT_EQ(rows[0]->toolTip(), promos);
    EXPECT_TRUE(rows[0]->isEnabled());

    EXPECT_EQ(rows[1]->nameText(), "Sorted");
    EXPECT_EQ(rows[1]->detailText(), "Drive not connected");
    EXPECT_EQ(rows[1]->symbol(), "externaldrive");
    EXPECT_FALSE(rows[1]->isEnabled());

    // The row is disabled, so the click must leave no trace in the recorder.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_TRUE(calls.opens.empty());
    QTest::mouseClick(rows[0], Qt::LeftButton);
    ASSERT_EQ(calls.opens.size(), 1u);
    EXPECT_EQ(calls.opens[0].first, std::vector<QUrl>{QUrl::fromLocalFile(promos)});
    EXPECT_EQ(calls.opens[0].second, OpenMode::replace);

    // The drive is plugged in: the drive counter alone brings the row back.
    rig.dir.makeFolder("drives/Archive/Sorted");
    // Creating the folder alone tells the view nothing. Raising the counter by one is the change
    // that makes it judge the folders again.
    rig.session->setVolumesChanged(rig.session->volumesChanged() + 1);
    shown.settle();
    // The rows are fetched again because an update may replace them, and the earlier pointers must
    // not be used after it.
    rows = view.recentRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->detailText(), "230 tracks");
    EXPECT_EQ(rows[1]->symbol(), "folder");
    EXPECT_TRUE(rows[1]->isEnabled());
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_EQ(calls.opens.size(), 2u);
    EXPECT_EQ(calls.opens[1].first, std::vector<QUrl>{QUrl::fromLocalFile(onDrive)});

    // A folder deleted since cannot be reached either.
    QDir(promos).removeRecursively();
    rig.session->setVolumesChanged(rig.session->volumesChanged() + 1);
    shown.settle();
    EXPECT_EQ(view.recentRows()[0]->detailText(), "Drive not connected");
    EXPECT_FALSE(view.recentRows()[0]->isEnabled());

    rig.session->setRecentOpened({});
    QApplication::processEvents();
    EXPECT_FALSE(view.showsRecentFolders());
}

TEST(EmptyState, columnsKeepTheirWidthsWhateverTheTexts)
{
    SessionRig rig;
    rig.start();
    // Long enough to overflow any row yet still a valid folder name: 37 characters four times over
    // make 148, or 147 once trimmed, under the 255 bytes that common file systems allow.
    const QString longName = QString("A very long folder name that goes on ").repeated(4);
    rig.session->setRecentOpened({{rig.dir.makeFolder(longName.trimmed()), 12}});
    rig.session->setMessage(QString("Couldn’t read ") + QString("some folder with a long name ").repeated(20));
    EmptyStateCalls calls;
    // Each size gets a new view, so every layout starts afresh. The left column may shrink below
    // its maximum and is checked as a limit, while the right one has a fixed width and is checked
    // for equality.
    for (const QSize size : {QSize(1200, 700), QSize(1440, 900), QSize(980, 600)}) {
        ShownEmptyState shown(rig, calls, size);
        EXPECT_LE(shown.view.leftColumn()->width(), EmptyStateRules::leftColumnMaxWidth);
        EXPECT_EQ(shown.view.rightColumn()->width(), EmptyStateRules::rightColumnWidth);
        ASSERT_EQ(shown.view.recentRows().size(), 1u);
        // The count keeps its place beside a long name.
        RecentFolderRow *row = shown.view.recentRows()[0];
        EXPECT_LE(row->width(), EmptyStateRules::rightColumnWidth);
        EXPECT_EQ(row->detailText(), "12 tracks");
    }
}

// ---- through the session's own operations

namespace {

struct SessionShown {
    // The view is set up as in ShownEmptyState, but its actions come from the session, so a click
    // here carries out the real operation.
    explicit SessionShown(SessionRig &rig)
        : view(*rig.defaults, RecentFolderProbe::standardJudge(rig.folderAccess), EmptyStateBinding::actions(*rig.session))
    {
        EmptyStateBinding::bind(*rig.session, view);
        view.resize(1100, 700);
        view.show();
        settle();
    }
    void settle()
    {
        QApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view.probe().isProbing(); }, 10000));
        QApplication::processEvents();
    }
    EmptyState view;
};

// Searches the whole view and returns null when no visible button has the title, so callers must
// check before clicking.
QAbstractButton *buttonTitled(const EmptyState &view, const QString &title)
{
    for (QAbstractButton *button : view.findChildren<QAbstractButton *>())
        if (button->text() == title && button->isVisibleTo(&view))
            return button;
    return nullptr;
}

} // namespace

TEST(EmptyStateOnTheSession, aRecentFolderAndTheOpenButtonOpenThroughTheSession)
{
    SessionRig rig;
    // Takes the analysis plans and does nothing with them, so opening the files starts no
    // analysis.
    rig.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession &s = rig.start();
    for (const char *name : {"a.wav", "b.wav"})
        test::makeAudioFile(rig.dir.path(QString("Promos/") + name), test::AudioFormat::wav, 0.2, 8000, 1);
    test::makeAudioFile(rig.dir.path("Sets/c.wav"), test::AudioFormat::wav, 0.2, 8000, 1);
    // The stored count of 5 is wrong on purpose: the folder holds two files, so the 2 found after
    // opening can only come from the opening itself.
    s.setRecentOpened({{rig.dir.path("Promos"), 5}});
    SessionShown shown(rig);

    ASSERT_EQ(shown.view.recentRows().size(), 1u);
    QTest::mouseClick(shown.view.recentRows()[0], Qt::LeftButton);
    // The rig's settle waits for the session's work, whereas the view's own settle waits for the
    // folder probe. The tracks can't be counted before the former is done.
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(s.tracks().size(), 2u);
    EXPECT_EQ(s.recentOpened(), (std::vector<RecentFolder>{{rig.dir.path("Promos"), 2}}));

    // Emptied again, the window comes back with the folder's new count.
    s.setTracks({});
    shown.settle();
    EXPECT_EQ(shown.view.recentRows()[0]->detailText(), "2 tracks");

    // The answer to the open panel must be queued before the click, because the session asks for
    // it as soon as it opens the panel.
    rig.prompts.items.push_back({rig.dir.url("Sets")});
    QTest::mouseClick(shown.view.openButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.prompts.openPanels.size(), 1u);
    ASSERT_EQ(s.tracks().size(), 1u);
    EXPECT_EQ(s.tracks()[0].url.fileName(), "c.wav");
}

TEST(EmptyStateOnTheSession, notNowAndGrantAccessEndTheRequest)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    SessionShown shown(rig);

    for (const QString &title : {QStringLiteral("Not now"), QStringLiteral("Grant Access…")}) {
        // Each round sets a new request, since the answer of the round before has ended the last
        // one.
        s.setAccessRequest(AccessRequest{{rig.dir.url("Promos")}, 3});
        QApplication::processEvents();
        ASSERT_TRUE(shown.view.showsAccessRequest());
        QAbstractButton *button = buttonTitled(shown.view, title);
        ASSERT_TRUE(button) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(rig.settle());
        // Access is not enforced here, so the request has nothing left to ask.
        EXPECT_FALSE(s.accessRequest()) << title.toStdString();
        EXPECT_FALSE(shown.view.showsAccessRequest());
    }
}

TEST(EmptyStateOnTheSession, withoutAGrantOnlyAMissingDriveStopsARecentFolder)
{
    SessionRig rig(true);
    Drives drives(rig.dir);
    PlayerSession &s = rig.start();
    // Neither folder has been granted, but just one of them lies on an absent drive. A lost drive
    // disables its row; a lacking grant does not.
    s.setRecentOpened({{drives.root + "/Archive/Sorted", 20}, {rig.dir.makeFolder("Music/Promos"), 7}});
    SessionShown shown(rig);

    const std::vector<RecentFolderRow *> rows = shown.view.recentRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->detailText(), "Drive not connected");
    EXPECT_FALSE(rows[0]->isEnabled());
    // No grant yet: opening it asks for one.
    EXPECT_EQ(rows[1]->detailText(), "7 tracks");
    EXPECT_TRUE(rows[1]->isEnabled());
}
