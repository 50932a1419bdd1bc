// The settings window as the program makes it, over a main window and its session: every
// section shows its own pane, and a change made in each reaches what it drives.
#include "app/bindings/ConvertSheetWiring.h"
#include "app/bindings/PreferencesWiring.h"
#include "app/look/Appearance.h"
#include "app/look/DesktopPreferences.h"
#include "app/look/Theme.h"
#include "app/preferences/PreferencePanes.h"
#include "app/preferences/SettingsWindow.h"
#include "app/settings/ConvertOptionsForm.h"
#include "app/settings/SettingsControls.h"
#include "app/sheets/ConvertSheet.h"
#include "app/shortcuts/ShortcutsPane.h"
#include "app/waveform/WaveformView.h"
#include "app/waveform/WaveformWell.h"
#include "app/waveformpane/WaveformPane.h"
#include "core/commands/KeyBindings.h"
#include "core/playback/AudioPlayer.h"
#include "session/SettingsDefaults.h"
#include "tests/app/SettingsControlsTestSupport.h"
#include "tests/app/WindowRig.h"
#include "tests/support/KeyShorthand.h"

#include <QDBusConnection>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace moravel {
namespace {

namespace K = SettingKey;
using test::segmentTitled;
using namespace test::keys;

// Finds a picker by its accessible name, for those a test can't look up by object name; the first
// match wins. Since it returns a reference it has no null to give, so a missing label throws,
// which fails the test with the label in the message.
SegmentedPickerBase &pickerLabelled(QWidget &root, const QString &label)
{
    for (auto *picker : root.findChildren<SegmentedPickerBase *>())
        if (picker->accessibleName() == label)
            return *picker;
    throw std::runtime_error("no picker " + label.toStdString());
}

// The texts of a pane's labels, to tell a real pane from an empty one by its title.
QStringList labelTexts(const QWidget &pane)
{
    QStringList texts;
    for (const QLabel *label : pane.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// Holds a main window and the means to make the real settings window over the same session and
// defaults, so a change made in a pane can be looked up where it acts. The window manager gets a
// plain pointer to the main window, while rig.window remains its owner.
struct ProgramSettings : ::testing::Test {
    ProgramSettings()
    {
        rig.windows->setMainWindow(rig.window.get());
        // As the program sets it up: the view made by the one function the program calls.
        rig.windows->setSettingsView([this] {
            return PreferencesWiring::makeProgramSettingsView(*rig.session, *rig.defaults, *appearance, nullptr);
        });
    }
    // Left to themselves, members are destroyed in reverse order, so appearance would go before
    // rig and the windows in it. The two resets turn that order round.
    ~ProgramSettings() override
    {
        // The windows go before the appearance their panes apply themes through.
        rig.window.reset();
        rig.windows.reset();
    }

    // The cast is unchecked: it relies on the main window's well being a WaveformWell, and the
    // reference is good only as long as rig.window is.
    WaveformWell &well() const { return *static_cast<WaveformWell *>(rig.window->waveformWell()); }

    test::WindowRig rig;
    // No desktop portal: the theme is the stored choice alone.
    DesktopPreferences desktop{QDBusConnection(QStringLiteral("no portal"))};
    // Declared after rig and desktop because its initialiser uses both.
    std::unique_ptr<Appearance> appearance = std::make_unique<Appearance>(*rig.defaults, desktop);
};

// All sections run over one window and one session, so what an earlier check changes is still in
// force for the later ones.
TEST_F(ProgramSettings, everySectionShowsItsOwnPaneAndEachPanesChangeReachesWhatItDrives)
{
    // The convert check takes the first track, so the playlist can't be empty.
    rig.setTracks(2);
    rig.showWindow();
    QWidget *window = rig.windows->showSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *view = window->findChild<SettingsWindow *>();
    ASSERT_NE(view, nullptr) << "the real settings window, not the placeholder";
    // Asserted, because the loop at the end clicks sidebar items by index, 0 to 5.
    ASSERT_EQ(view->sidebarItems().size(), 6u);
    EXPECT_EQ(view->section(), SettingsSection::general);
    window->activateWindow();
    // The shortcut check sends keys to this window, and key input needs an active window to find
    // its focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    struct Section {
        SettingsSection section;
        const char *title;
        // Checks that the pane is the section's own and makes one change in it, checking that
        // the change arrived where it acts.
        std::function<void(QWidget &pane)> check;
    };
    // The order must be that of the sidebar: one index picks both the item to click and the entry
    // to compare with.
    const Section sections[] = {
        {SettingsSection::general, "General",
         [&](QWidget &pane) {
             ASSERT_NE(qobject_cast<PreferencePane *>(&pane), nullptr);
             auto *seek = pane.findChild<SegmentedPickerBase *>(K::seekStep);
             ASSERT_NE(seek, nullptr);
             segmentTitled(*seek, "30 s").click();
             // The session reads the step from this store at each arrow-key seek.
             EXPECT_EQ(rig.defaults->doubleValue(K::seekStep), 30.0);
         }},
        {SettingsSection::playback, "Playback",
         [&](QWidget &pane) {
             ASSERT_NE(qobject_cast<PreferencePane *>(&pane), nullptr);
             auto *fades = pane.findChild<SettingToggle *>(K::fades);
             ASSERT_NE(fades, nullptr);
             // Makes sure that fades start switched on, so the one click below is known to switch
             // them off.
             ASSERT_TRUE(rig.session->player().fades());
             fades->click();
             EXPECT_FALSE(rig.session->player().fades()) << "the running player follows at once";
             EXPECT_EQ(rig.defaults->boolValue(K::fades), false);
         }},
        {SettingsSection::convert, "Convert",
         [&](QWidget &pane) {
             ASSERT_NE(qobject_cast<PreferencePane *>(&pane), nullptr);
             auto *form = pane.findChild<ConvertOptionsForm *>();
             ASSERT_NE(form, nullptr) << "the options form, not an empty pane";
             SegmentedPickerBase *format = form->picker(ConvertOptionsRules::RowKind::format);
             ASSERT_NE(format, nullptr);
             segmentTitled(*format, "MP3").click();
             // The convert sheet the main window opens starts from these settings.
             const QUrl first = rig.session->tracks().front().url;
             // The guarded pointer turns null if the sheet is deleted, so the assertion below
             // never looks at a dangling one.
             QPointer<ConvertSheet> sheet = openConvertSheet(rig.window.get(), *rig.session, *rig.defaults, {first});
             ASSERT_TRUE(sheet);
             EXPECT_EQ(sheet->form()->settings().format, ConvertFormat::mp3);
             // Closed here so that it doesn't stay open over the main window while the remaining
             // sections are checked.
             sheet->close();
         }},
        {SettingsSection::waveform, "Waveform and cache",
         [&](QWidget &pane) {
             ASSERT_NE(qobject_cast<WaveformPane *>(&pane), nullptr);
             // The style must differ beforehand, or the check after the click would pass without
             // any change.
             ASSERT_NE(well().view().inputs().look.style, WaveformStyle::threeBands);
             segmentTitled(pickerLabelled(pane, "Waveform style"), "3Band").click();
             EXPECT_EQ(well().view().inputs().look.style, WaveformStyle::threeBands) << "the main window's waveform";
         }},
        {SettingsSection::keyboard, "Keyboard shortcuts",
         [&](QWidget &pane) {
             auto *shortcuts = qobject_cast<ShortcutsPane *>(&pane);
             ASSERT_NE(shortcuts, nullptr);
             shortcuts->model().setPositions(KeyEvents::Positions::none);
             ShortcutRow *row = shortcuts->row(QStringLiteral("filter"));
             ASSERT_NE(row, nullptr);
             QTest::mouseClick(row->field(), Qt::LeftButton, {}, row->field()->fieldRect().center());
             // Sent to the native window and not to the field, so the key takes the usual route
             // through focus. Ctrl+Alt+J is then expected as "j" with command and option.
             QTest::keyClick(window->windowHandle(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
             const std::vector<KeyStroke> recorded{KeyStroke{ch(u"j"), command | option}};
             EXPECT_EQ(rig.session->keyBindings().strokes(QStringLiteral("filter")), recorded);
             const std::optional<QByteArray> stored = rig.defaults->dataValue(KeyBindings::defaultsKey);
             ASSERT_TRUE(stored);
             // Compares the whole set of bindings after decoding, so the stored form must hold the
             // other commands' strokes as well as the new one.
             EXPECT_EQ(KeyBindings::decode(*stored), rig.session->keyBindings());
         }},
        {SettingsSection::appearance, "Appearance",
         [&](QWidget &pane) {
             ASSERT_NE(qobject_cast<PreferencePane *>(&pane), nullptr);
             auto *theme = pane.findChild<SegmentedPickerBase *>(K::appearance);
             ASSERT_NE(theme, nullptr);
             segmentTitled(*theme, "Light").click();
             EXPECT_EQ(appearance->choice(), AppearanceChoice::light);
             EXPECT_EQ(Theme::scheme(), ColourScheme::light) << "applied at once";
             // Choosing both themes in turn makes at least one click a real change, whichever
             // scheme was in force at the start.
             segmentTitled(*theme, "Dark").click();
             EXPECT_EQ(Theme::scheme(), ColourScheme::dark);
             EXPECT_EQ(rig.defaults->stringValue(K::appearance), QString("dark"));
         }},
    };
    for (size_t i = 0; i < std::size(sections); ++i) {
        const Section &s = sections[i];
        SCOPED_TRACE(s.title);
        view->sidebarItems()[i]->click();
        EXPECT_EQ(view->section(), s.section);
        // Fetched after the click, since the pane belongs to the section now chosen.
        QWidget *pane = view->pane();
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_TRUE(labelTexts(*pane).contains(s.title)) << labelTexts(*pane).join(" | ").toStdString();
        // A failed ASSERT inside a check leaves only that lambda, so the loop still goes on to the
        // next section.
        s.check(*pane);
    }
}

} // namespace
} // namespace moravel
