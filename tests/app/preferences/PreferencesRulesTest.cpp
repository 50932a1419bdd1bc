/*
 * Checks the decisions behind the preferences window as plain values, without building a widget.
 * Most tests run a table of inputs through a PreferencesRules function and compare what comes back
 * with a text, colour or size. The ConvertPane fixture adds a settings file in a temporary folder,
 * so that what ConvertPaneState shows can be compared with what is stored. The last test walks the
 * registered setting defaults and asks for the owner of each.
 */
#include "app/preferences/PreferencesRules.h"

#include "app/look/Theme.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

TEST(PreferencesRules, sectionsAreTheSidebarsRowsInOrderAndAreFoundByTheirExactTitle)
{
    QStringList titles;
    // Two sections sharing a title would fail here, since a title can lead back to just one of
    // them.
    for (SettingsSection section : PreferencesRules::allSections) {
        titles << PreferencesRules::title(section);
        EXPECT_EQ(PreferencesRules::sectionTitled(PreferencesRules::title(section)), section);
    }
    EXPECT_EQ(titles, (QStringList{"General", "Playback", "Convert", "Waveform and cache", "Keyboard", "Appearance"}));
    // Neither another case nor the beginning of a title is enough: "Waveform" does not find
    // "Waveform and cache".
    EXPECT_EQ(PreferencesRules::sectionTitled("general"), std::nullopt);
    EXPECT_EQ(PreferencesRules::sectionTitled("Waveform"), std::nullopt);
    EXPECT_EQ(PreferencesRules::sectionTitled(""), std::nullopt);
}

TEST(PreferencesRules, theChosenRowKeepsItsFillUnderThePointer)
{
    // Applied before the table is built, so that the expected colours and those from sidebarLook
    // come from the same scheme.
    Theme::applyScheme(ColourScheme::light);
    struct Case {
        bool isOn, isHovered;
        QColor fill, ink;
        bool semibold;
    };
    // Being on wins over being hovered: the first two rows differ in the pointer alone and expect
    // the same look.
    const Case cases[] = {
        {true, false, Theme::rowSelected(), Theme::ink(), true},
        {true, true, Theme::rowSelected(), Theme::ink(), true},
        {false, true, Theme::rowHover(), Theme::inkMuted(), false},
        {false, false, QColor(Qt::transparent), Theme::inkMuted(), false},
    };
    for (const Case &c : cases) {
        const PreferencesRules::SidebarLook look = PreferencesRules::sidebarLook(c.isOn, c.isHovered);
        EXPECT_EQ(look.fill, c.fill) << c.isOn << c.isHovered;
        EXPECT_EQ(look.ink, c.ink) << c.isOn << c.isHovered;
        EXPECT_EQ(look.isSemibold, c.semibold);
    }
}

TEST(PreferencesRules, theWindowNeverGetsSmallerThanItsIdealSizeUnlessTheScreenIs)
{
    struct Case {
        QSize available, minimum;
    };
    // Width and height are limited separately: a 1366 × 680 screen keeps the ideal width of 1040
    // and cuts the height from 720 to 680. A default QSize is -1 × -1, and it gives the ideal size
    // rather than a negative minimum.
    const Case cases[] = {
        {{1920, 1080}, {1040, 720}},
        {{1040, 720}, {1040, 720}},
        {{1024, 768}, {1024, 720}},
        {{1366, 680}, {1040, 680}},
        {{800, 600}, {800, 600}},
        {{}, {1040, 720}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreferencesRules::minimumSize(c.available), c.minimum) << c.available.width() << "×" << c.available.height();
}

TEST(PreferencesRules, theHeardCountIsGroupedInTheUsersLocale)
{
    // Fixed locales keep the result independent of the machine's own. The locale changes the
    // grouping alone, so 1204 in German reads "1.204" before English words.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        qsizetype count;
        QLocale locale;
        QString text;
    };
    const Case cases[] = {
        {0, english, "None yet"},
        {1, english, "1 track heard"},
        {2, english, "2 tracks heard"},
        {1204, english, "1,204 tracks heard"},
        {1204, german, "1.204 tracks heard"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreferencesRules::heardCountText(c.count, c.locale), c.text);
}

TEST(PreferencesRules, theOutputMenuStartsWithTheSystemDefaultNamedWhenTheSystemNamesOne)
{
    const std::vector<OutputDevice> devices{{1, "hw:0", "Speakers"}, {2, "usb-dac", "USB DAC"}};
    // The default device appears twice, inside the first entry's text and as a row of its own, so
    // two devices make three entries.
    EXPECT_EQ(PreferencesRules::outputEntries(devices[0], devices),
              (std::vector<PreferencesRules::OutputEntry>{{"", "System default (Speakers)"}, {"hw:0", "Speakers"}, {"usb-dac", "USB DAC"}}));
    EXPECT_EQ(PreferencesRules::outputEntries(std::nullopt, {}), (std::vector<PreferencesRules::OutputEntry>{{"", "System default"}}));
}

TEST(PreferencesRules, aDeviceGoneSinceTheMenuWasBuiltIsNotMistakenForAnother)
{
    // Ids count the list's positions, so a device that went may leave its id to another.
    const std::vector<OutputDevice> now{{1, "usb-dac", "USB DAC"}};
    using Kind = PreferencesRules::OutputChoice::Kind;

    EXPECT_EQ(PreferencesRules::outputChoice("", "System default", now).kind, Kind::systemDefault);
    const PreferencesRules::OutputChoice found = PreferencesRules::outputChoice("usb-dac", "USB DAC", now);
    EXPECT_EQ(found.kind, Kind::device);
    EXPECT_EQ(found.device, now[0]);
    // In the list of the test above, hw:0 had the id 1, which now belongs to the USB DAC. Matching
    // by uid makes this choice vanished instead of a switch to the wrong device.
    const PreferencesRules::OutputChoice gone = PreferencesRules::outputChoice("hw:0", "Speakers", now);
    EXPECT_EQ(gone.kind, Kind::vanished);
    // A vanished choice keeps the uid and name it was asked for, so a message can still name the
    // device.
    EXPECT_EQ(gone.device.name, "Speakers");
    EXPECT_EQ(gone.device.uid, "hw:0");
}

TEST(PreferencesRules, theStartPointsAndSkimLengthsReadAsTheMenusShowThem)
{
    std::vector<std::pair<int, QString>> starts{{0, "The beginning"}, {10, "10 %"}, {20, "20 %"},
                                                {25, "25 %"},         {33, "33 %"}, {50, "50 %"}};
    EXPECT_EQ(PreferencesRules::startPointEntries(), starts);
    std::vector<std::pair<double, QString>> skims{{5.0, "5 s"}, {8.0, "8 s"}, {12.0, "12 s"}};
    EXPECT_EQ(PreferencesRules::skimLengthOptions(), skims);
}

class ConvertPane : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the folder exists before the
    // settings file's path is made and outlives the defaults.
    test::TempFolder folder;
    UserDefaults defaults{folder.path("settings.json")};
};

TEST_F(ConvertPane, storesNothingUntilAnEditChangesTheSettings)
{
    PreferencesRules::ConvertPaneState state(defaults);
    EXPECT_EQ(state.settings(), ConvertSettings::standard());
    // An edit equal to what is shown is dropped; otherwise hasStoredValue would turn true although
    // the user changed nothing.
    state.edit(ConvertSettings::standard());
    EXPECT_FALSE(defaults.hasStoredValue(SettingKey::convertSettings)) << "the standard, as shown, is not written back";

    ConvertSettings mp3 = ConvertSettings::standard();
    mp3.format = ConvertFormat::mp3;
    mp3.mp3CBRBitrate = 192;
    state.edit(mp3);
    EXPECT_EQ(defaults.dataValue(SettingKey::convertSettings), mp3.storedForm()) << "the whole value at once";
}

TEST_F(ConvertPane, settingsStoredByAConversionAreShownAndNeverOverwrittenWithOlderOnes)
{
    PreferencesRules::ConvertPaneState state(defaults);
    // This save goes straight to the defaults, past the state, which learns of it through
    // reload().
    ConvertSettings fromSheet = ConvertSettings::standard();
    fromSheet.format = ConvertFormat::wav;
    fromSheet.deleteOriginal = true;
    fromSheet.save(defaults);
    EXPECT_TRUE(state.reload());
    EXPECT_EQ(state.settings(), fromSheet);
    EXPECT_FALSE(state.reload()) << "the same settings again change nothing";

    // An edit after that changes one field of what the conversion stored.
    ConvertSettings edited = state.settings();
    edited.bitDepth = ConvertBitDepth::sixteen;
    // An edit stores the whole value. Built on settings from before the reload, it would write
    // older fields back over those of the sheet.
    state.edit(edited);
    const auto stored = ConvertSettings::fromStoredForm(*defaults.dataValue(SettingKey::convertSettings));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->format, ConvertFormat::wav);
    EXPECT_TRUE(stored->deleteOriginal);
    EXPECT_EQ(stored->bitDepth, ConvertBitDepth::sixteen);
}

TEST(PreferencesRules, everyRegisteredSettingHasAnOwner)
{
    // A setting registered without an owner fails here, and the message prints its key.
    for (const SettingDefault &entry : settingsDefaults())
        EXPECT_TRUE(PreferencesRules::ownerOf(entry.key).has_value()) << entry.key.toStdString();
    EXPECT_EQ(PreferencesRules::ownerOf("noSuchSetting"), std::nullopt);
}

} // namespace
} // namespace moravel
