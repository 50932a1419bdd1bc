// The windows besides the main one: they close with Esc and Ctrl+W, as the licence sheet over
// About does, and open centred over the main window.
#include "app/about/AboutView.h"
#include "app/about/LicenseSheet.h"
#include "app/window/AppWindows.h"
#include "tests/app/WindowRig.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace moravel {
namespace {

void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
    QApplication::processEvents();
}

TEST(AppWindows, closeWithEscAndCtrlWAsTheirSheetsDo)
{
    test::WindowRig rig;
    rig.showWindow();
    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Esc", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    for (const Case &c : cases) {
        QWidget *settings = rig.windows->showSettings();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
        press(settings, c.key, c.modifiers);
        EXPECT_FALSE(settings->isVisible()) << c.what;

        QWidget *properties = rig.windows->showProperties();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(properties));
        press(properties, c.key, c.modifiers);
        EXPECT_FALSE(properties->isVisible()) << c.what;

        auto *about = static_cast<AboutView *>(rig.windows->showAbout());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        about->showLicense(AboutView::License::qtLGPL);
        // A closed sheet may be gone already.
        QPointer<LicenseSheet> sheet = about->sheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        press(sheet, c.key, c.modifiers);
        EXPECT_FALSE(sheet && sheet->isVisible()) << c.what << ": the sheet closes";
        EXPECT_TRUE(about->isVisible()) << c.what << ": About stays under it";
        press(about, c.key, c.modifiers);
        EXPECT_FALSE(rig.windows->about() && rig.windows->about()->isVisible()) << c.what;
        // Closed, About goes; the next request makes a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(rig.window->isVisible()) << "the main window's keys are its own";
}

TEST(AppWindows, otherKeysAndTheMainWindowAreLeftAlone)
{
    test::WindowRig rig;
    rig.showWindow();
    QWidget *settings = rig.windows->showSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    press(settings, Qt::Key_Q, Qt::ControlModifier);
    press(settings, Qt::Key_Escape, Qt::ShiftModifier);
    press(settings, Qt::Key_W);
    EXPECT_TRUE(settings->isVisible());
    // Esc in the main window is the session's (dismiss), and closes nothing.
    press(rig.window.get(), Qt::Key_Escape);
    EXPECT_TRUE(rig.window->isVisible());
}

// On a real X server without a window manager, in a 1440 × 900 screen (run by the test
// "app.windowModeOnX" under Xvfb); skipped elsewhere.
TEST(WindowModeOnX, otherWindowsOpenCentredOverTheMainWindow)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    test::WindowRig rig;
    MainWindow &w = rig.showWindow();
    w.move(300, 120);
    w.resize(1000, 640);
    QApplication::processEvents();
    const QPoint centre = w.frameGeometry().center();
    for (QWidget *window : {rig.windows->showAbout(), rig.windows->showSettings(), rig.windows->showProperties()}) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QPoint offset = window->frameGeometry().center() - centre;
        EXPECT_LE(offset.manhattanLength(), 2) << window->windowTitle().toStdString();
    }
    // Brought forward while open, a window stays where the user put it.
    QWidget *settings = rig.windows->settings();
    settings->move(20, 30);
    QApplication::processEvents();
    rig.windows->showSettings();
    QApplication::processEvents();
    EXPECT_EQ(settings->pos(), QPoint(20, 30));
}

} // namespace
} // namespace moravel
