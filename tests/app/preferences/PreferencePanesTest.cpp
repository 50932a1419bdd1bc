/*
 * Checks the preference panes against a settings store kept in a temporary folder. The fixture
 * registers the default values and passes the store to the panes through a services struct, whose
 * callbacks stand for the player, the update service and the like. Tests fill in the callbacks
 * they need before making a pane, then find its controls by object name, which for a setting is
 * its key. The checks run both ways: what the user does must be stored and passed on, and what is
 * stored or changed elsewhere must show in the control.
 */
#include "app/preferences/PreferencePanes.h"

#include "app/look/SettingsButton.h"
#include "app/settings/SettingsControls.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace moravel {
namespace {

namespace K = SettingKey;
using Owner = PreferencesRules::SettingOwner;

class Panes : public ::testing::Test {
protected:
    Panes()
    {
        // Runs after the members are built, so the store is ready. The pane gets the address of
        // this same store, which lets a test see its writes and change values behind its back.
        registerSettingsDefaults(defaults);
        services.defaults = &defaults;
    }

    // Hands the pane to the caller, who destroys it before the fixture's store goes. Owners
    // without a case here give null, so a test must ask for one of the three or make its pane
    // directly.
    std::unique_ptr<PreferencePane> make(Owner owner)
    {
        switch (owner) {
        case Owner::generalPane:
            return std::unique_ptr<PreferencePane>(makeGeneralPane(services));
        case Owner::playbackPane:
            return std::unique_ptr<PreferencePane>(makePlaybackPane(services));
        case Owner::appearancePane:
            return std::unique_ptr<PreferencePane>(makeAppearancePane(services));
        default:
            return nullptr;
        }
    }

    test::TempFolder folder;
    // Declared after the folder because its path is taken from it, and before the services, which
    // point to it.
    UserDefaults defaults{folder.path("settings.json")};
    PreferencesServices services;
};

// Takes `defaults` back to a stored value taken earlier.
void restore(UserDefaults &defaults, const QString &key, const QJsonValue &value)
{
    // This stores the value and does not remove it, so a setting that had stood at its registered
    // default counts as stored from here on.
    defaults.set(key, value);
}

// Each registered setting of these panes has a control that shows the stored value and
// stores what the user picks; the settings of the other sections are theirs.
TEST_F(Panes, everyRegisteredSettingHasAControlThatReadsAndWritesIt)
{
    // Goes by the registry and not by a list of its own, so a newly registered setting of these
    // panes fails here until it has a control.
    for (const SettingDefault &entry : settingsDefaults()) {
        const QString &key = entry.key;
        SCOPED_TRACE(key.toStdString());
        const std::optional<Owner> owner = PreferencesRules::ownerOf(key);
        ASSERT_TRUE(owner);
        if (*owner == Owner::waveformPane || *owner == Owner::mainWindow)
            continue;
        // The keys below their toggles are enabled with every toggle on.
        for (const QString &above : {K::groupByAlbum, K::colorKeys, K::highlightMixingKeys})
            defaults.set(above, true);
        // A new pane for each key, made after the toggles above were turned on, so that no control
        // is disabled merely because of its place below another.
        auto pane = make(*owner);
        QWidget *control = pane->findChild<QWidget *>(key);
        ASSERT_NE(control, nullptr);

        if (auto *toggle = qobject_cast<SettingToggle *>(control)) {
            // The starting value is read and not assumed, since the defaults differ from key to
            // key. The toggle must go to the opposite and back, whichever it is.
            const bool before = defaults.boolean(key);
            EXPECT_EQ(toggle->isOn(), before);
            toggle->click();
            EXPECT_EQ(defaults.boolValue(key), !before) << "written";
            EXPECT_EQ(toggle->isOn(), !before);
            restore(defaults, key, before);
            EXPECT_EQ(toggle->isOn(), before) << "read again after a change made elsewhere";
        } else if (auto *picker = dynamic_cast<SegmentedPickerBase *>(control)) {
            const auto segments = picker->segments();
            ASSERT_GE(segments.size(), 2u);
            if (!picker->isEnabled()) {
                // Drag-out cannot move on this desktop: the choice only shows.
                EXPECT_EQ(key, K::dragOutMode);
                // Clicks can't be used on a disabled picker, so the value is written straight to
                // the store. The picker must still follow it and light its second segment.
                defaults.set(key, "move");
                EXPECT_EQ(picker->selectedFlags(), (std::vector<bool>{false, true}));
                continue;
            }
            std::vector<QJsonValue> stored;
            for (size_t i = 0; i < segments.size(); ++i) {
                segments[i]->click();
                // Expects exactly one chosen segment: for the second of three that is {false,
                // true, false}. A segment left lit from the click before would fail here.
                std::vector<bool> only(segments.size(), false);
                only[i] = true;
                EXPECT_EQ(picker->selectedFlags(), only) << i;
                stored.push_back(defaults.value(key));
            }
            // Compares just the first and last values, which is enough to catch a picker that
            // stores the same thing whatever is clicked.
            EXPECT_NE(stored.front(), stored.back()) << "each segment stores its own value";
            // The last click left the last segment chosen, so going back to the first value is a
            // real change for the picker to pick up.
            restore(defaults, key, stored.front());
            EXPECT_TRUE(picker->selectedFlags().front()) << "read again after a change made elsewhere";
        } else if (auto *menu = qobject_cast<QComboBox *>(control)) {
            for (int i = menu->count() - 1; i >= 0; --i) {
                // Qt emits activated only for a choice made by the user, not for setCurrentIndex,
                // so the signal is sent by hand to stand for a pick.
                emit menu->activated(i);
                EXPECT_EQ(defaults.value(key), menu->itemData(i).toJsonValue()) << i;
            }
            // The loop ran downwards and ended on item 0, so storing item 2's value is a change
            // the menu has to notice. This needs menus of at least three items.
            defaults.set(key, menu->itemData(2).toInt());
            EXPECT_EQ(menu->currentIndex(), 2) << "read again after a change made elsewhere";
        } else {
            ADD_FAILURE() << "no control of a known kind";
        }
    }
}

TEST_F(Panes, withNothingStoredGeneralShowsTheDefaults)
{
    auto pane = make(Owner::generalPane);
    auto flags = [&](const QString &key) { return pane->findChild<SegmentedPickerBase *>(key)->selectedFlags(); };
    EXPECT_EQ(flags(K::dragOutMode), (std::vector<bool>{true, false}));
    // The middle option is the default step, so the picker must show the registered value and not
    // simply its first segment.
    EXPECT_EQ(flags(K::seekStep), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(flags(K::nameClash), (std::vector<bool>{true, false}));
    for (const QString &key : {K::autoAdvance, K::albumWithFolder, K::includeSubfolders, K::autoplayOnOpen})
        EXPECT_TRUE(pane->findChild<SettingToggle *>(key)->isOn()) << key.toStdString();
}

TEST_F(Panes, rowsThisDesktopCannotOfferShowDisabledWithTheirReason)
{
    bool checks = true;
    services.checksAutomatically = [&] { return checks; };
    auto pane = make(Owner::generalPane);
    // This name is no setting key: the value comes from the services callback and not from the
    // store.
    auto *updates = pane->findChild<SettingToggle *>("checksAutomatically");
    ASSERT_NE(updates, nullptr);
    EXPECT_FALSE(updates->isEnabled());
    EXPECT_TRUE(updates->isOn()) << "it shows what the update service says";
    // A disabled toggle ignores the click, so it must go on showing the service's value.
    updates->click();
    EXPECT_TRUE(updates->isOn());
    EXPECT_FALSE(pane->findChild<QWidget *>(K::dragOutMode)->isEnabled());

    // Gathers the texts of all labels, so the reasons may stand in any label of the pane.
    QStringList texts;
    for (const QLabel *label : pane->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Dragged tracks are always copied on this desktop; it has no move for a drag."));
    EXPECT_TRUE(texts.contains("This desktop has no update service for Moravel, so it never checks on its own."));
}

TEST_F(Panes, storedValuesOfferedByNoOptionShowNothingChosen)
{
    // None of these values is among the options. They are stored before the panes are made, so
    // this covers what a pane reads on opening, and a picker must not fall back to some nearby
    // option.
    defaults.set(K::seekStep, 15.0);
    defaults.set(K::dragOutMode, "fling");
    defaults.set(K::startPoint, 40);
    defaults.set(K::skimLength, 10.0);
    defaults.set(K::appearance, "sepia");
    auto general = make(Owner::generalPane);
    auto playback = make(Owner::playbackPane);
    auto appearance = make(Owner::appearancePane);
    EXPECT_EQ(general->findChild<SegmentedPickerBase *>(K::seekStep)->selectedFlags(), std::vector<bool>(3, false));
    EXPECT_EQ(general->findChild<SegmentedPickerBase *>(K::dragOutMode)->selectedFlags(), std::vector<bool>(2, false));
    // An index of -1 is how QComboBox says that nothing is selected.
    EXPECT_EQ(playback->findChild<QComboBox *>(K::startPoint)->currentIndex(), -1);
    EXPECT_EQ(playback->findChild<SegmentedPickerBase *>(K::skimLength)->selectedFlags(), std::vector<bool>(3, false));
    EXPECT_EQ(appearance->findChild<SegmentedPickerBase *>(K::appearance)->selectedFlags(), std::vector<bool>(3, false));
}

TEST_F(Panes, lowerTogglesAreDisabledButKeepTheirValuesWhileTheOnesAboveAreOff)
{
    // Both start switched on, because a toggle that was off anyway could not show that it keeps
    // its value while disabled.
    defaults.set(K::sortInsideAlbums, true);
    defaults.set(K::mixEnergyBoost, true);
    auto pane = make(Owner::appearancePane);
    auto toggle = [&](const QString &key) { return pane->findChild<SettingToggle *>(key); };
    struct Case {
        QString off;
        std::vector<QString> disabled, enabled;
    };
    // The dependence runs over two levels: with colorKeys off, mixEnergyBoost is disabled as well,
    // though highlightMixingKeys, directly above it, is still on. A toggle that is itself off
    // stays enabled, as the third case shows, or it could never be turned on again.
    const Case cases[] = {
        {K::groupByAlbum, {K::sortInsideAlbums}, {K::colorKeys, K::highlightMixingKeys, K::mixEnergyBoost}},
        {K::colorKeys, {K::highlightMixingKeys, K::mixEnergyBoost}, {K::groupByAlbum, K::sortInsideAlbums}},
        {K::highlightMixingKeys, {K::mixEnergyBoost}, {K::colorKeys, K::highlightMixingKeys}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.off.toStdString());
        // Turns off the case's own toggle and the other two on, which also undoes the case before.
        // One pane goes through all the cases, so it has to follow changes while open.
        for (const QString &key : {K::groupByAlbum, K::colorKeys, K::highlightMixingKeys})
            defaults.set(key, key != c.off);
        for (const QString &key : c.disabled) {
            EXPECT_FALSE(toggle(key)->isEnabled()) << key.toStdString();
            EXPECT_TRUE(toggle(key)->isOn()) << "keeps its value";
            toggle(key)->click();
            EXPECT_TRUE(defaults.boolean(key)) << "a disabled toggle cannot be changed";
        }
        for (const QString &key : c.enabled)
            EXPECT_TRUE(toggle(key)->isEnabled()) << key.toStdString();
    }
}

TEST_F(Panes, aPickedThemeIsStoredAndAppliedAtOnce)
{
    std::vector<QString> applied;
    // The check inside the callback catches the order: whoever applies the theme may read the
    // setting, so it must already hold the new value.
    services.applyTheme = [&](const QString &text) {
        EXPECT_EQ(defaults.string(K::appearance), text) << "stored first";
        applied.push_back(text);
    };
    auto pane = make(Owner::appearancePane);
    auto segments = pane->findChild<SegmentedPickerBase *>(K::appearance)->segments();
    segments[2]->click();
    segments[1]->click();
    // Third segment first, then the second, each applied once and in the order clicked.
    EXPECT_EQ(applied, (std::vector<QString>{"system", "light"}));
}

TEST_F(Panes, theHeardCountFollowsTheMarksAndForgettingAsksFirst)
{
    qsizetype heard = 0;
    std::function<void()> heardChanged;
    int forgets = 0;
    services.heardCount = [&] { return heard; };
    // Keeps the pane's callback so the test can announce a change itself. No signal is involved,
    // so an empty connection is returned.
    services.watchHeard = [&](QObject *, std::function<void()> onChange) {
        heardChanged = std::move(onChange);
        return QMetaObject::Connection();
    };
    services.forgetHeard = [&] { ++forgets; };
    auto pane = make(Owner::appearancePane);
    auto *count = pane->findChild<QLabel *>("heardCount");
    auto *forget = pane->findChild<SettingsButton *>("forgetHeard");
    EXPECT_EQ(count->text(), "None yet");
    EXPECT_FALSE(forget->isEnabled());

    heard = 1;
    // Changing the number alone is not noticed; the pane asks for the count again when it is told
    // of a change.
    heardChanged();
    EXPECT_EQ(count->text(), "1 track heard");
    EXPECT_TRUE(forget->isEnabled());

    // The alert: Cancel forgets nothing, Forget does.
    for (const char *answer : {"Cancel", "Forget"}) {
        forget->click();
        // The click returns while the alert is still open, which is what lets the test answer it.
        // The QPointer turns null if the alert deletes itself after the answer.
        QPointer<QMessageBox> alert = pane->findChild<QMessageBox *>("forgetAlert");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), "Forget every heard track?");
        EXPECT_EQ(alert->informativeText(), "Every track shows as not heard again. This can’t be undone.");
        for (QAbstractButton *button : alert->buttons()) {
            if (button->text() == answer)
                button->click();
        }
        QApplication::processEvents();
        EXPECT_TRUE(alert.isNull() || !alert->isVisible()) << "either answer closes it";
        // The count runs on across both rounds, so Cancel has to come first: it must leave 0, and
        // Forget then makes it 1.
        EXPECT_EQ(forgets, QString(answer) == "Forget" ? 1 : 0) << answer;
        // Removes an alert that was only hidden, so the next round's search by name can't find the
        // old one. Deleting null does nothing.
        delete alert.data();
    }
}

TEST_F(Panes, theOutputMenuChoosesThroughTheSessionAndShowsWhatItPlaysOn)
{
    std::vector<OutputDevice> devices{{1, "hw:0", "Speakers"}, {2, "usb-dac", "USB DAC"}};
    QString playingOn;
    std::vector<PreferencesRules::OutputChoice> chosen;
    std::function<void()> outputChanged;
    // Reads the list at the time of the call, so the default changes with it; the list must never
    // be empty here.
    services.systemDefaultDevice = [&] { return std::optional<OutputDevice>(devices.front()); };
    services.outputDevices = [&] { return devices; };
    services.outputUid = [&] { return playingOn; };
    services.watchOutput = [&](QObject *, std::function<void()> onChange) {
        outputChanged = std::move(onChange);
        return QMetaObject::Connection();
    };
    // Only a device choice moves the sound. For a vanished device playingOn stays as it was, which
    // is how this stub plays a switch that fails.
    services.chooseOutput = [&](const PreferencesRules::OutputChoice &choice) {
        chosen.push_back(choice);
        // The session switches to what is still there.
        if (choice.kind == PreferencesRules::OutputChoice::Kind::device)
            playingOn = choice.device.uid;
    };
    auto pane = make(Owner::playbackPane);
    auto *menu = pane->findChild<QComboBox *>(K::outputDevice);
    // One entry for the system default and one for each of the two devices. Menu item i therefore
    // stands for devices[i - 1], and item 2 is the USB DAC.
    ASSERT_EQ(menu->count(), 3);
    EXPECT_EQ(menu->itemText(0), "System default (Speakers)");
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_LE(menu->maximumWidth(), 360);

    emit menu->activated(2);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.back().device, devices[1]);
    EXPECT_EQ(menu->currentIndex(), 2);

    // The speakers go while the menu still lists them: the switch fails and the menu shows
    // where the sound still goes.
    devices.erase(devices.begin());
    emit menu->activated(1);
    // The pane must compare the pick with the devices present now, not with those it listed. The
    // choice still has the old name, so the session can say what is gone.
    EXPECT_EQ(chosen.back().kind, PreferencesRules::OutputChoice::Kind::vanished);
    EXPECT_EQ(chosen.back().device.name, "Speakers");
    // Checked by text, since the device's index may have moved if the menu was filled again.
    EXPECT_EQ(menu->currentText(), "USB DAC");

    emit menu->activated(0);
    EXPECT_EQ(chosen.back().kind, PreferencesRules::OutputChoice::Kind::systemDefault);

    // A change of device made elsewhere.
    playingOn.clear();
    // The empty uid set above stands for following the system default, so the menu returns to item
    // 0.
    outputChanged();
    EXPECT_EQ(menu->currentIndex(), 0);
}

TEST_F(Panes, loudnessAndFadesReachThePlayerAfterTheyAreStored)
{
    std::vector<bool> loudnessSeen;
    std::vector<bool> fades;
    // This callback gets no value, so its receiver has to read the setting, and a call made before
    // storing would see the old one. The fades callback below is given the value and checks it
    // against the store.
    services.matchLoudnessChanged = [&] { loudnessSeen.push_back(defaults.boolean(K::matchLoudness)); };
    services.fadesChanged = [&](bool on) {
        EXPECT_EQ(defaults.boolean(K::fades), on);
        fades.push_back(on);
    };
    auto pane = make(Owner::playbackPane);
    pane->findChild<SettingToggle *>(K::matchLoudness)->click();
    pane->findChild<SettingToggle *>(K::matchLoudness)->click();
    pane->findChild<SettingToggle *>(K::fades)->click();
    // The setting starts on, so the first click turns it off and the second on again.
    EXPECT_EQ(loudnessSeen, (std::vector<bool>{false, true}));
    EXPECT_EQ(fades, (std::vector<bool>{false}));
}

// A stand-in for the options form: it keeps the binding it was made with.
struct FormSpy {
    // One binding per form made, so the size tells how often the pane built its form, and the last
    // one lets a test read and edit as the newest form would.
    std::vector<Binding<ConvertSettings>> made;
    std::function<QWidget *(Binding<ConvertSettings>)> factory()
    {
        // Captures this, so the spy must outlive the pane that may still ask for another form.
        return [this](Binding<ConvertSettings> binding) {
            made.push_back(binding);
            return new QWidget;
        };
    }
};

TEST_F(Panes, theConvertPaneWritesOnlyEditsAndFollowsSettingsStoredElsewhere)
{
    FormSpy form;
    services.makeConvertForm = form.factory();
    std::unique_ptr<PreferencePane> pane(makeConvertPane(services));
    ASSERT_EQ(form.made.size(), 1u);
    EXPECT_EQ(form.made.back().get(), ConvertSettings::standard());
    // Showing the standard settings must not store them, or merely opening the pane would count as
    // a choice by the user.
    EXPECT_FALSE(defaults.hasStoredValue(K::convertSettings));

    ConvertSettings mp3 = ConvertSettings::standard();
    mp3.format = ConvertFormat::mp3;
    form.made.back().set(mp3);
    EXPECT_EQ(defaults.dataValue(K::convertSettings), mp3.storedForm());
    // Writing to the store also announces a change, and the pane must tell its own from a foreign
    // one: a form rebuilt during an edit would be taken from under the user.
    EXPECT_EQ(form.made.size(), 1u) << "its own edit leaves the form as it is";

    // A conversion stores its settings while the pane is open: the form shows them.
    ConvertSettings wav = ConvertSettings::standard();
    wav.format = ConvertFormat::wav;
    wav.save(defaults);
    // This write did not come through the binding, so the pane makes a second form on the new
    // settings.
    ASSERT_EQ(form.made.size(), 2u);
    EXPECT_EQ(form.made.back().get(), wav);
}

TEST_F(Panes, sectionsWithoutTheirPaneYetShowAnEmptyOne)
{
    // No factory is set for the waveform section yet, and the caller must still get a widget it
    // can place, not null.
    for (SettingsSection section : {SettingsSection::waveform, SettingsSection::keyboard}) {
        std::unique_ptr<QWidget> pane(makePreferencePane(section, services));
        EXPECT_NE(pane, nullptr);
    }
    int made = 0;
    services.makeWaveformPane = [&] {
        ++made;
        return new QLabel("waveform");
    };
    std::unique_ptr<QWidget> pane(makePreferencePane(SettingsSection::waveform, services));
    EXPECT_EQ(made, 1);
    // The cast succeeds only if the factory's own widget is returned, with nothing wrapped around
    // it.
    EXPECT_EQ(qobject_cast<QLabel *>(pane.get())->text(), "waveform");
}

} // namespace
} // namespace moravel
