/*
 * Drives a toolbar bound to a player session and checks both directions: typing, keys and clicks
 * must change the session, and changes made on the session must show in the toolbar. Each test
 * starts a session first and then builds `ShownToolbar`, which binds, shows and activates the
 * window. State set before that point is what the binding finds, and state set after it tests the
 * live connection. The session is shared by both sides, so most checks read it and the widget in
 * turn.
 */
#include "app/bindings/ToolbarBinding.h"
#include "app/look/QuietButton.h"
#include "app/look/SwitchButton.h"
#include "app/look/Theme.h"
#include "app/toolbar/FilterField.h"
#include "app/toolbar/WindowToolbar.h"
#include "session/SettingsDefaults.h"
#include "tests/app/AroundTestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// The toolbar in an active window, as the main window shows it.
struct ShownToolbar {
    // The toolbar is bound before the window is shown, so it first appears with the session's
    // state.
    explicit ShownToolbar(PlayerSession &session, WindowToolbar::Actions actions = {})
        : toolbar(new WindowToolbar(std::move(actions), &window))
    {
        ToolbarBinding::bind(session, *toolbar);
        window.resize(1100, 200);
        toolbar->resize(1100, WindowToolbar::barHeight);
        window.show();
        window.activateWindow();
        // A widget reports focus only in an active window, so the focus checks depend on this
        // wait. `EXPECT` is used because a fatal assertion cannot return from a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Declared before the toolbar pointer because the toolbar is created with this window as its
    // parent. The window then deletes it, so the pointer needs no cleanup.
    QWidget window;
    WindowToolbar *toolbar;
    FocusableTextField *field() const { return toolbar->filter()->textField(); }
};

} // namespace

// Two characters must give two text changes and two rebuilds of the order. A higher count would
// mean that the text travels back from the session and is applied again.
TEST(WindowToolbar, typingRefiltersOncePerCharacter)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    loadPlaylist(s, someTracks(30));
    ShownToolbar shown(s);
    QSignalSpy writes(&s, &PlayerSession::filterTextChanged);
    QSignalSpy rebuilds(&s, &PlayerSession::orderChanged);
    shown.field()->setFocus();
    QTest::keyClicks(shown.field(), QStringLiteral("12"));
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(rebuilds.count(), 2);
    EXPECT_EQ(s.filterText(), "12");
    // "Title 12".
    EXPECT_EQ(s.order().size(), 1u);
}

TEST(WindowToolbar, escapeClearsAndLeavesReturnKeepsAndLeaves)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    loadPlaylist(s, someTracks(30));
    ShownToolbar shown(s);
    FocusableTextField *field = shown.field();

    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Title 2"));
    ASSERT_TRUE(field->hasFocus());
    EXPECT_TRUE(shown.toolbar->filter()->isFocused());
    // Return gives up the focus and nothing else: the text stays in the session and in the field,
    // and the list stays filtered.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_FALSE(shown.toolbar->filter()->isFocused());
    EXPECT_EQ(s.filterText(), "Title 2");
    EXPECT_EQ(field->text(), "Title 2");
    const size_t filtered = s.order().size();
    // The text matches some of the 30 tracks but not all, so the return to 30 after Escape shows
    // that the filter was really cleared.
    EXPECT_GT(filtered, 0u);
    EXPECT_LT(filtered, 30u);

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(s.filterText(), "");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(s.order().size(), 30u);
    // The focus goes to no widget at all, rather than moving on to the next control in the window.
    EXPECT_EQ(shown.window.focusWidget(), nullptr);
}

TEST(WindowToolbar, clearButtonShowsForAnyCharacter)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    loadPlaylist(s, someTracks(3));
    ShownToolbar shown(s);
    QAbstractButton *clear = shown.toolbar->filter()->clearButton();
    EXPECT_FALSE(clear->isVisible());
    // Set on the session and not typed, and a single space. The button must go by the text being
    // non-empty, without trimming it.
    s.setFilterText(QStringLiteral(" "));
    EXPECT_TRUE(clear->isVisible());
    // A change made elsewhere shows in the field at once.
    EXPECT_EQ(shown.field()->text(), " ");
    EXPECT_EQ(clear->accessibleName(), "Clear the filter");
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(s.filterText(), "");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(shown.field()->text(), "");
}

TEST(WindowToolbar, fieldIsDisabledWithAnEmptyPlaylist)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    // Set while the playlist is empty and before the toolbar exists. The disabled field still has
    // to show it.
    s.setFilterText(QStringLiteral("kept"));
    ShownToolbar shown(s);
    EXPECT_FALSE(shown.toolbar->filter()->isEnabled());
    EXPECT_FALSE(shown.toolbar->filter()->clearButton()->isEnabled());
    EXPECT_EQ(shown.field()->text(), "kept");
    // The field is enabled by the playlist changing, with no new binding.
    loadPlaylist(s, someTracks(2));
    EXPECT_TRUE(shown.toolbar->filter()->isEnabled());
}

// Requests are numbers, and the field remembers the last one it served. A number that differs from
// it asks for the focus.
TEST(WindowToolbar, eachFocusRequestFocusesTheFieldOnce)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    loadPlaylist(s, someTracks(3));
    // A request made before the field: served already.
    s.setFilterFocusRequest(5);
    ShownToolbar shown(s);
    EXPECT_FALSE(shown.field()->hasFocus());
    EXPECT_EQ(shown.field()->lastRequest(), 5);

    s.setFilterFocusRequest(6);
    EXPECT_TRUE(shown.field()->hasFocus());
    // Return takes the focus away again, so the next check can see a new request bring it back.
    QTest::keyClick(shown.field(), Qt::Key_Return);
    EXPECT_FALSE(shown.field()->hasFocus());
    // Any change counts, not only a rise.
    s.setFilterFocusRequest(2);
    EXPECT_TRUE(shown.field()->hasFocus());

    // A request while the field is hidden (compact mode) is served without focusing it later.
    QTest::keyClick(shown.field(), Qt::Key_Return);
    shown.toolbar->hide();
    // The number is taken as served while the toolbar is hidden. Otherwise showing it again would
    // pull the focus into the field.
    s.setFilterFocusRequest(3);
    shown.toolbar->show();
    // Gives any focus change still waiting in the event queue the chance to happen before the
    // check.
    QApplication::processEvents();
    EXPECT_FALSE(shown.field()->hasFocus());
}

TEST(WindowToolbar, buttonsShowAndFlipTheSession)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    loadPlaylist(s, someTracks(3));
    int themeToggles = 0;
    int settingsOpened = 0;
    // Switching the theme and opening the settings are left to these callbacks, so the test counts
    // calls instead of looking at the session.
    ShownToolbar shown(s, {.toggleAppearance = [&] { ++themeToggles; }, .openSettings = [&] { ++settingsOpened; }});
    WindowToolbar &t = *shown.toolbar;

    ASSERT_TRUE(s.groupsByAlbum());
    EXPECT_EQ(t.grouping()->label(), "Grouped by album");
    EXPECT_TRUE(t.grouping()->isOn());
    QTest::mouseClick(t.grouping(), Qt::LeftButton);
    EXPECT_FALSE(s.groupsByAlbum());
    EXPECT_EQ(t.grouping()->label(), "Group by album");
    EXPECT_FALSE(t.grouping()->isOn());

    // The starting value comes from the defaults, so the test checks for the opposite of whatever
    // it was.
    const bool showed = s.showsDestinations();
    QTest::mouseClick(t.destinations(), Qt::LeftButton);
    EXPECT_EQ(s.showsDestinations(), !showed);
    EXPECT_EQ(t.destinations()->label(), s.showsDestinations() ? QString::fromUtf16(u"Hide destinations (Ctrl+Shift+D)")
                                                                 : QString::fromUtf16(u"Show destinations (Ctrl+Shift+D)"));
    // The click also reaches the stored settings, not just the running session.
    EXPECT_EQ(rig.defaults->boolValue(SettingKey::showsDestinations), s.showsDestinations());

    // Opened first, so that the click can show that entering compact mode closes it.
    s.setIsLightboxShown(true);
    QTest::mouseClick(t.compact(), Qt::LeftButton);
    EXPECT_TRUE(s.isCompact());
    EXPECT_FALSE(s.isLightboxShown());
    EXPECT_EQ(t.compact()->label(), QString::fromUtf16(u"Compact mode (Ctrl+Shift+M)"));
    EXPECT_EQ(t.open()->label(), QString::fromUtf16(u"Open a folder or audio files (Ctrl+O)"));

    QTest::mouseClick(t.theme(), Qt::LeftButton);
    EXPECT_EQ(themeToggles, 1);
    QTest::mouseClick(t.settings(), Qt::LeftButton);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(t.settings()->toolTip(), QString::fromUtf16(u"Settings (Ctrl+,)"));
    EXPECT_EQ(t.settings()->accessibleName(), "Settings");
    EXPECT_EQ(t.theme()->label(), "Switch theme");
}

TEST(WindowToolbar, theFilterTextTakesTheInkOfANewScheme)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    loadPlaylist(s, someTracks(3));
    ShownToolbar shown(s);
    // The scheme belongs to the whole process, so it is put back at the end or later tests would
    // run in dark.
    const ColourScheme before = Theme::scheme();
    // Going through both schemes makes at least one of them a real change, whichever was in force
    // at the start.
    for (const ColourScheme scheme : {ColourScheme::light, ColourScheme::dark}) {
        Theme::applyScheme(scheme);
        QApplication::processEvents();
        const QPalette palette = shown.field()->palette();
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), Theme::ink());
        // The inactive colours are checked too, since a palette keeps separate ones for a window
        // in the background.
        EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Text), Theme::ink());
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::PlaceholderText), Theme::inkFaint());
    }
    Theme::applyScheme(before);
}
