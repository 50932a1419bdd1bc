/*
 * Runs the status bar against a session from the test rig and reads back what a user would see.
 * Most tests start the session, attach a bar to it through StatusBarBinding, change the session
 * and then compare the bar's texts, buttons and keycaps. Track text and button visibility are
 * checked straight after a change, while newly ready waveforms reach the progress only once the
 * event loop runs, so those checks wait for up to five seconds. The clear button's look is tested
 * on its own, without a session.
 */
#include "app/about/UpdateChip.h"
#include "app/bindings/StatusBarBinding.h"
#include "app/look/Keycap.h"
#include "app/look/OneLineText.h"
#include "app/statusbar/ClearPlaylistButton.h"
#include "app/statusbar/StatusBar.h"
#include "app/statusbar/WaveformProgress.h"
#include "core/display/ListSummary.h"
#include "session/Updater.h"
#include "tests/app/AroundTestSupport.h"
#include "tests/app/ControlTestSupport.h"
#include "tests/support/LocaleScope.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Collects the caps at any depth, including those hidden for lack of room, so the count tells how
// many exist, not how many can be seen.
std::vector<QString> keycapTexts(const StatusBar &bar)
{
    std::vector<QString> texts;
    for (const Keycap *cap : bar.findChildren<Keycap *>())
        texts.push_back(cap->text());
    return texts;
}

} // namespace

TEST(StatusBar, emptyPlaylistShowsTheTextAndKeyHintsOnly)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    StatusBar bar(nullptr);
    new StatusBarBinding(s, bar);
    bar.resize(1200, bar.height());
    bar.show();
    EXPECT_EQ(bar.height(), 28);
    EXPECT_EQ(bar.trackText()->text(), "0 tracks");
    EXPECT_FALSE(bar.clearButton()->isVisible());
    EXPECT_FALSE(bar.progress()->isVisible());
    // Without an updater the bar makes no chip at all; with one, as in the update test further
    // down, the chip exists but can be hidden.
    EXPECT_EQ(bar.updateChip(), nullptr);
    EXPECT_EQ(keycapTexts(bar).size(), 6u);
    EXPECT_TRUE(keycapTexts(bar).back() == QString::fromUtf16(u"Ctrl+Z"));
}

TEST(StatusBar, inANarrowWindowTheLeadingHintsGiveWayWholeAndNoKeycapIsCut)
{
    SessionRig rig;
    // Dropping the analysis plan keeps waveforms from becoming ready by themselves, so the
    // progress text does not change width while the hints are being measured.
    rig.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession &s = rig.start();
    StatusBar bar(nullptr);
    new StatusBarBinding(s, bar);
    bar.resize(1400, 28);
    bar.show();
    loadPlaylist(s, someTracks(40));
    // Gives the layout a chance to run, since the number of shown hints depends on the final
    // widths.
    QApplication::processEvents();
    EXPECT_EQ(bar.shownHintCount(), 6u) << "wide enough for all";

    // The main window at its narrowest.
    bar.resize(900, 28);
    QApplication::processEvents();
    const std::size_t shown = bar.shownHintCount();
    // A range is checked instead of an exact number, because text widths depend on the font in
    // use.
    EXPECT_LT(shown, 6u);
    EXPECT_GE(shown, 3u);
    for (const Keycap *cap : bar.findChildren<Keycap *>()) {
        if (!cap->isVisibleTo(&bar))
            continue;
        // A shown cap must have at least its preferred width, and its right edge must stay 16
        // clear of the bar's end: at most 884 in a bar 900 wide.
        EXPECT_GE(cap->width(), cap->sizeHint().width()) << cap->text().toStdString();
        EXPECT_LE(cap->mapTo(&bar, QPoint(cap->width(), 0)).x(), bar.width() - 16) << cap->text().toStdString();
    }
    // The last hints stay: the sorting keys.
    EXPECT_TRUE(bar.findChildren<Keycap *>().back()->isVisibleTo(&bar));

    bar.resize(1400, 28);
    QApplication::processEvents();
    EXPECT_EQ(bar.shownHintCount(), 6u) << "back when there is room";
}

TEST(StatusBar, followsThePlaylistTheFilterAndTheWaveforms)
{
    // The expected texts contain formatted numbers, so the locale is pinned for the length of the
    // test.
    test::LocaleScope c("C");
    SessionRig rig;
    // Only the test says which waveforms are ready.
    rig.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession &s = rig.start();
    StatusBar bar(nullptr);
    new StatusBarBinding(s, bar);
    bar.resize(1200, bar.height());
    bar.show();
    std::vector<Track> tracks = someTracks(40);
    loadPlaylist(s, tracks);
    // The test tracks are 4 MB and 200 seconds each: 40 of them make 160 MB and 8000 seconds,
    // which is 2 h 13 min with the remaining 20 seconds left out.
    EXPECT_EQ(bar.trackText()->text(), QString::fromUtf16(u"40 tracks \u00B7 160 MB \u00B7 2 h 13 min"));
    EXPECT_TRUE(bar.clearButton()->isVisible());
    EXPECT_TRUE(bar.progress()->isVisible());
    EXPECT_EQ(bar.progress()->text(), "Waveforms ready for 0 of 40");

    QSet<QUrl> ready;
    for (int i = 0; i < 12; ++i)
        ready.insert(tracks[size_t(i)].url);
    s.setReadyURLs(ready);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.progress()->text() == "Waveforms ready for 12 of 40"; }, 5000));

    s.setFilterText(QStringLiteral("Title 2"));
    // How many titles match is taken from the session. The two assertions make sure the filter
    // hides some tracks and keeps some, or the text for a partial list would not be tested.
    const int shown = int(s.order().size());
    ASSERT_GT(shown, 1);
    ASSERT_LT(shown, 40);
    EXPECT_EQ(bar.trackText()->text(), QString::number(shown) + QString::fromUtf16(u" of 40 tracks shown \u00B7 ")
                                           + QString::number(shown * 4) + QString::fromUtf16(u" MB \u00B7 ")
                                           + ListSummary::durationText(shown * 200.0));
    s.setFilterText(QStringLiteral("nothing at all"));
    EXPECT_EQ(bar.trackText()->text(), QString::fromUtf16(u"0 of 40 tracks shown \u00B7 "));
    // Hidden tracks still count for the clear button and the progress.
    EXPECT_TRUE(bar.clearButton()->isVisible());
    EXPECT_EQ(bar.progress()->text(), "Waveforms ready for 12 of 40");

    // A track found unplayable by its tag reading, merged where it stands, counts as done.
    s.setFilterText(QString());
    TrackTags unplayable;
    unplayable.isPlayable = false;
    // Track 20 lies outside the twelve already ready, so the count has to go from 12 to 13. One of
    // the first twelve would leave it unclear whether being unplayable counted.
    s.applyTags({TagReading{tracks[20].url, unplayable}});
    ASSERT_TRUE(s.tracks()[20].isUnplayable);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.progress()->text() == "Waveforms ready for 13 of 40"; }, 5000));

    // Track 20 is now both unplayable and ready, and the list must still come out as complete.
    for (const Track &t : tracks)
        ready.insert(t.url);
    s.setReadyURLs(ready);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.progress()->text() == "Waveforms ready"; }, 5000));
    EXPECT_EQ(bar.progress()->accessibleName(), "Waveforms ready");

    loadPlaylist(s, {});
    EXPECT_FALSE(bar.clearButton()->isVisible());
    EXPECT_FALSE(bar.progress()->isVisible());
}

TEST(StatusBar, keyHintsFollowTheTrashAndSendBindings)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    StatusBar bar(nullptr);
    new StatusBarBinding(s, bar);
    KeyBindings bindings = s.keyBindings();
    // Only the trash key is removed, so the send hint has to stay.
    bindings.keys["trash"] = {};
    s.setKeyBindings(bindings);
    std::vector<QString> labels;
    for (const auto &hint : bar.keyHints())
        labels.push_back(hint.label);
    EXPECT_EQ(labels, (std::vector<QString>{"next", "jump", "remove", "send", "undo"}));
    // Hidden caps would be counted as well, so five means the old trash cap is really gone.
    EXPECT_EQ(keycapTexts(bar).size(), 5u);
}

TEST(StatusBar, showsTheUpdateChipWhileAnUpdateWaits)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    // The updater is declared before the bar that receives its address, and so outlives it.
    Updater updater([&](UpdateUserDriverDelegate &delegate) {
        return std::make_unique<SoftwareUpdater>(delegate, rig.dir.path(QStringLiteral("updates.json")));
    }, rig.clock);
    StatusBar bar(&updater);
    new StatusBarBinding(s, bar);
    bar.show();
    ASSERT_TRUE(bar.updateChip());
    // The stand-in never finds an update.
    EXPECT_FALSE(bar.updateChip()->isVisible());
}

TEST(StatusBar, clearButton)
{
    ClearPlaylistButton button;
    EXPECT_EQ(button.toolTip(), QString::fromUtf16(u"Clear the playlist. The files stay where they are, and Ctrl+Z brings it back"));
    EXPECT_EQ(button.accessibleName(), "Clear the playlist");
    // Without focus on click, pressing the button does not take the keyboard away from another
    // widget.
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    // The idle picture has to be taken before the pointer is moved over the button.
    const QImage idle = drawn(button);
    hoverOver(button);
    EXPECT_TRUE(button.isHovered());
    const QImage hovered = drawn(button);
    // The backdrop lights the padding too.
    EXPECT_TRUE(closeColours(hovered.pixelColor(1, button.height() / 2),
                             composed(Theme::colour(ThemeColour::rowHover, ColourScheme::light), windowBackground())));
    EXPECT_TRUE(closeColours(idle.pixelColor(1, button.height() / 2), windowBackground()));
}

TEST(StatusBar, clearingThePlaylistAsksNothingAndCanBeUndone)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    StatusBar bar(nullptr);
    new StatusBarBinding(s, bar);
    bar.show();
    loadPlaylist(s, someTracks(5));
    ASSERT_TRUE(bar.clearButton()->isVisible());
    // The click is handled before mouseClick returns, so an empty list on the next line shows that
    // no question came in between.
    QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(s.tracks().empty());
    EXPECT_FALSE(bar.clearButton()->isVisible());
    EXPECT_FALSE(bar.progress()->isVisible());
    EXPECT_EQ(bar.trackText()->text(), "0 tracks");
    // One undoable step brings them back.
    s.undo();
    EXPECT_EQ(s.tracks().size(), 5u);
    EXPECT_TRUE(bar.clearButton()->isVisible());
}

TEST(StatusBar, aBurstOfReadyWaveformsMovesTheProgressOnceAfterIt)
{
    SessionRig rig;
    rig.deliverPlan = [](const AnalysisPlan &) {};
    PlayerSession &s = rig.start();
    const std::vector<Track> tracks = someTracks(400);
    loadPlaylist(s, tracks);
    // The bar is attached after the list was loaded, unlike in the other tests, so the binding
    // must also pick up what is already there to show 0 of 400.
    StatusBar bar(nullptr);
    new StatusBarBinding(s, bar);
    QSet<QUrl> ready;
    // The set grows by one and is reported 400 times without the event loop running in between, so
    // work put off until the loop runs cannot happen yet.
    for (const Track &t : tracks) {
        ready.insert(t.url);
        s.setReadyURLs(ready);
    }
    // Nothing was counted while the reports came in one after another.
    EXPECT_EQ(bar.progress()->text(), "Waveforms ready for 0 of 400");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.progress()->text() == "Waveforms ready"; }, 5000));
}
