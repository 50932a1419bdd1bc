/*
 * Drives the settings window and its panes through clicks, signals and direct service calls, and
 * checks what reaches the session, the player and the stored settings. The window tests use a
 * maker that returns plain labels, so that section switches can be followed without a session. The
 * pane tests start a SessionRig, then build a pane or call a service over that session and compare
 * the session's state with the settings or the database. They call rig.start() before services(),
 * which dereferences the rig's session and defaults.
 */
#include "app/preferences/SettingsWindow.h"

#include "app/bindings/PreferencesWiring.h"
#include "app/settings/ConvertOptionsForm.h"
#include "app/settings/SettingsControls.h"
#include "core/playback/AudioPlayer.h"
#include "core/tracks/HeardTracks.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "tests/app/ControlTestSupport.h"
#include "tests/session/SessionRig.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace moravel {
namespace {

namespace K = SettingKey;

// A window over panes that are labels named after their section, counting what it made.
struct CountingPanes {
    // Kept in the order of making, so the size counts the panes made and back() is the latest.
    std::vector<SettingsSection> made;
    SettingsWindow::MakePane maker()
    {
        // The returned function holds a pointer to this object, so the tests declare the panes
        // before the window and the window is destroyed first.
        return [this](SettingsSection section) {
            made.push_back(section);
            return new QLabel(PreferencesRules::title(section));
        };
    }
};

TEST(SettingsWindow, startsAtGeneralAndMakesAFreshPaneOnEverySwitch)
{
    CountingPanes panes;
    SettingsWindow window(panes.maker());
    EXPECT_EQ(window.section(), SettingsSection::general);
    EXPECT_EQ(panes.made, std::vector<SettingsSection>{SettingsSection::general});
    ASSERT_EQ(window.sidebarItems().size(), 6u);
    EXPECT_TRUE(window.sidebarItems()[0]->isOn());
    // Holds on a screen with at least 1040 × 720 available; the next test works out the expected
    // size from the screen instead.
    EXPECT_EQ(window.minimumSize(), QSize(1040, 720));

    // A QPointer turns null when its widget is destroyed. No event loop runs between the click and
    // the check, so the old pane must be deleted during the switch, not merely hidden or left to
    // deleteLater().
    QPointer<QWidget> general = window.pane();
    window.sidebarItems()[2]->click();
    EXPECT_EQ(window.section(), SettingsSection::convert);
    EXPECT_TRUE(general.isNull()) << "the pane before goes with its state";
    EXPECT_EQ(qobject_cast<QLabel *>(window.pane())->text(), "Convert");
    std::vector<bool> on;
    for (const SidebarItem *item : window.sidebarItems())
        on.push_back(item->isOn());
    EXPECT_EQ(on, (std::vector<bool>{false, false, true, false, false, false}));

    // The row already shown changes nothing.
    window.sidebarItems()[2]->click();
    // Still two, general and convert: a click on the chosen row neither makes a pane nor turns the
    // row off.
    EXPECT_EQ(panes.made.size(), 2u);
    EXPECT_TRUE(window.sidebarItems()[2]->isOn());

    window.sidebarItems()[0]->click();
    EXPECT_EQ(panes.made.back(), SettingsSection::general) << "a visit again makes it again";
}

TEST(SettingsWindow, aClickAnywhereInTheRowChoosesAndOnlyThePaneGrows)
{
    CountingPanes panes;
    SettingsWindow window(panes.maker());
    window.resize(1400, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SidebarItem *keyboard = window.sidebarItems()[4];
    // Right of the short title, inside the row.
    QTest::mouseClick(keyboard, Qt::LeftButton, {}, QPoint(keyboard->width() - 4, keyboard->height() / 2));
    EXPECT_EQ(window.section(), SettingsSection::keyboard);
    // The sidebar stays 200 wide at any window width. A window that is 1400 wide leaves the pane
    // 1400 - 200 - 1 = 1199.
    EXPECT_EQ(keyboard->parentWidget()->width(), 200);
    // The new pane is laid out when the window next lays out its row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.pane()->width() == window.width() - 200 - 1; }));
    // A screen smaller than the ideal size holds the whole window.
    const QSize available = window.screen()->availableGeometry().size();
    EXPECT_EQ(window.minimumSize(), PreferencesRules::minimumSize(available));
    // The 1400 asked for above has to give way on a smaller screen: with 1280 available, the
    // window may be at most 1280 wide.
    EXPECT_LE(window.width(), std::max(available.width(), 1040));
    EXPECT_EQ(keyboard->parentWidget()->width(), 200);

    // The hover fill, and the chosen row's own fill under the pointer.
    SidebarItem *playback = window.sidebarItems()[1];
    test::hoverOver(*playback);
    EXPECT_TRUE(playback->isHovered());
    EXPECT_EQ(PreferencesRules::sidebarLook(playback->isOn(), playback->isHovered()).fill, Theme::rowHover());
    // The event is sent by hand, so the row loses its hover without a real pointer leaving it.
    // sendEvent delivers it at once, which is why it can live on the stack.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(playback, &leave);
    EXPECT_FALSE(playback->isHovered());
}

// The panes over a real session, whose player plays through SDL's dummy driver.
class PanesOverSession : public ::testing::Test {
protected:
    // Set while the fixture is built, so it is in place before a test calls rig.start().
    PanesOverSession() { rig.soundOutput = true; }

    PreferencesServices services()
    {
        return PreferencesWiring::services(*rig.session, *rig.defaults, [](const QString &) {}, nullptr, {});
    }

    test::SessionRig rig;
};

TEST_F(PanesOverSession, theSystemDefaultComesFirstAndChoosingItForgetsTheDevice)
{
    PlayerSession &s = rig.start();
    const std::vector<OutputDevice> devices = OutputDevices::list();
    ASSERT_FALSE(devices.empty());
    s.selectOutput(devices.front());
    // Proves that a device was stored; without this, its absence at the end would show nothing.
    ASSERT_TRUE(rig.settingsObject().contains("outputDevice"));

    std::unique_ptr<PreferencePane> pane(makePlaybackPane(services()));
    // The panes' controls carry their setting's key as object name, which is how these tests find
    // them.
    auto *menu = pane->findChild<QComboBox *>(K::outputDevice);
    EXPECT_TRUE(menu->itemText(0).startsWith("System default"));
    EXPECT_EQ(menu->currentText(), devices.front().name);
    // QComboBox sends activated for a user's choice and not for setCurrentIndex, so the test emits
    // it itself.
    emit menu->activated(0);
    EXPECT_EQ(s.outputDevice(), std::nullopt);
    EXPECT_FALSE(rig.settingsObject().contains("outputDevice"));
    // Emitting the signal does not move the combo box, so index 0 shows that the menu was set
    // again from the session's new state.
    EXPECT_EQ(menu->currentIndex(), 0);
}

TEST_F(PanesOverSession, aDeviceThatJustVanishedIsAFailedSwitchThatKeepsTheRememberedOne)
{
    PlayerSession &s = rig.start();
    const OutputDevice device = OutputDevices::list().front();
    s.selectOutput(device);
    PreferencesServices panes = services();
    // The uid is on no list, so the choice comes out as vanished. It goes through the same service
    // as a device that was found, and the toast below takes its detail from the name given here.
    panes.chooseOutput(PreferencesRules::outputChoice("usb-dac-gone", "USB DAC", OutputDevices::list()));
    EXPECT_EQ(s.outputDevice(), device);
    EXPECT_EQ(rig.settingsObject().value("outputDevice").toString(), device.uid);
    ASSERT_EQ(s.toasts().toasts().size(), 1u);
    EXPECT_EQ(s.toasts().toasts().back().title, "Couldn’t switch the output");
    EXPECT_EQ(s.toasts().toasts().back().detail, "USB DAC");
}

TEST_F(PanesOverSession, fadesReachThePlayerAtOnce)
{
    PlayerSession &s = rig.start();
    ASSERT_TRUE(s.player().fades());
    std::unique_ptr<PreferencePane> pane(makePlaybackPane(services()));
    pane->findChild<SettingToggle *>(K::fades)->click();
    EXPECT_FALSE(s.player().fades());
    // A missing value would read as true, so this passes only if false was really written.
    EXPECT_FALSE(rig.settingsObject().value("fades").toBool(true));
}

TEST_F(PanesOverSession, matchLoudnessChangesThePlayersLevelAtOnce)
{
    PlayerSession &s = rig.start();
    // A loud track, measured; nothing plays, so the level is set without a ramp.
    s.setPlayingLoudness(-6.0);
    s.applyLoudnessGain(false);
    const float matched = s.player().level();
    // Makes sure that matching is on and has lowered the level; otherwise the 1.0 after the first
    // click would prove nothing.
    ASSERT_LT(matched, 0.5f);
    std::unique_ptr<PreferencePane> pane(makePlaybackPane(services()));
    auto *toggle = pane->findChild<SettingToggle *>(K::matchLoudness);
    toggle->click();
    EXPECT_FLOAT_EQ(s.player().level(), 1.0f);
    toggle->click();
    EXPECT_FLOAT_EQ(s.player().level(), matched);

    // Still unmeasured: turning it on leaves the level where it is.
    toggle->click();
    // The third click has turned matching off. The measurement goes away now, so the fourth click
    // turns matching on with no loudness to work from.
    s.setPlayingLoudness(std::nullopt);
    toggle->click();
    EXPECT_FLOAT_EQ(s.player().level(), 1.0f);
}

TEST_F(PanesOverSession, theConvertPaneWritesNothingUntilAnEditInTheForm)
{
    rig.start();
    std::unique_ptr<PreferencePane> pane(makeConvertPane(services()));
    auto *form = pane->findChild<ConvertOptionsForm *>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->settings(), ConvertSettings::standard());
    pane->show();
    // Runs the events that showing the pane has queued, in case one of them would store the
    // settings.
    QApplication::processEvents();
    EXPECT_FALSE(rig.defaults->hasStoredValue(K::convertSettings));

    // MP3, the last format.
    form->picker(ConvertOptionsRules::RowKind::format)->segments().back()->click();
    // value_or avoids dereferencing an empty optional when the click has stored nothing.
    const auto stored = ConvertSettings::fromStoredForm(rig.defaults->dataValue(K::convertSettings).value_or(""));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->format, ConvertFormat::mp3);
}

TEST_F(PanesOverSession, forgettingEmptiesTheStoreAndTheMarks)
{
    PlayerSession &s = rig.start();
    ASSERT_NE(s.heardStore(), nullptr);
    // The store on disk and the session's keys are separate, so both are filled here and both must
    // be empty afterwards.
    s.heardStore()->mark({"a.wav|1", "b.wav|2"}, QDateTime::currentDateTimeUtc());
    s.setHeardKeys({"a.wav|1", "b.wav|2"});
    std::unique_ptr<PreferencePane> pane(makeAppearancePane(services()));
    EXPECT_EQ(pane->findChild<QLabel *>("heardCount")->text(), "2 tracks heard");

    // This is another set of services than the one the pane was built with. The pane still
    // follows, because both work on the same session.
    services().forgetHeard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.heardKeys().isEmpty(); }, 60000));
    EXPECT_EQ(pane->findChild<QLabel *>("heardCount")->text(), "None yet");
    EXPECT_FALSE(pane->findChild<QWidget *>("forgetHeard")->isEnabled());
    // Opens the database file a second time, so the count comes from the disk and not from the
    // session's own object.
    EXPECT_EQ(HeardTracks(rig.places.heardStore).count(), 0);
    EXPECT_TRUE(s.toasts().toasts().empty());
}

TEST_F(PanesOverSession, aStoreThatCannotBeClearedSaysSoAndTheMarksStay)
{
    PlayerSession &s = rig.start();
    ASSERT_NE(s.heardStore(), nullptr);
    s.heardStore()->mark({"a.wav|1"}, QDateTime::currentDateTimeUtc());
    s.setHeardKeys({"a.wav|1"});
    // Another program holds the database's write lock.
    SQLite::Database other(rig.places.heardStore.toLocalFile().toStdString(), SQLite::OPEN_READWRITE);
    // Until the rollback, this transaction keeps the session's store from writing, so forgetting
    // has to fail.
    other.exec("BEGIN EXCLUSIVE");

    services().forgetHeard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.toasts().toasts().empty(); }, 60000));
    EXPECT_EQ(s.toasts().toasts().back().title, "Couldn’t forget the heard tracks");
    EXPECT_TRUE(s.toasts().toasts().back().isWarning);
    // The keys must stay because the store still has the track; emptied, they would disagree with
    // it.
    EXPECT_EQ(s.heardKeys(), QSet<QString>{"a.wav|1"});
    // Releases the lock first, so that the count below can read the database.
    other.exec("ROLLBACK");
    EXPECT_EQ(s.heardStore()->count(), 1);
}

} // namespace
} // namespace moravel
