/*
 * Checks the compact player from the inside out: what it shows of a session, what its toolbar
 * does, and how the main window changes between its full and compact shapes. A change to the
 * session reaches the widgets through NowPlayingBinding, and the compact flag reaches the window
 * through the signal that ModeWindow listens to, which changes the page and then calls the host. A
 * mode asked for before the window is shown is kept until it appears. Exact window positions are
 * compared only on the xcb platform; the other tests run on any.
 */
#include "app/bindings/NowPlayingBinding.h"
#include "app/compact/CompactPlayer.h"
#include "app/compact/WindowModeHost.h"
#include "app/compact/WindowModeRules.h"
#include "app/look/OneLineText.h"
#include "app/look/PlayButton.h"
#include "app/look/QuietButton.h"
#include "app/look/TrackTitle.h"
#include "app/look/TransportButton.h"
#include "app/nowplaying/CoverArt.h"
#include "app/nowplaying/PlaybackSwitches.h"
#include "app/nowplaying/TimeReadout.h"
#include "session/SettingsDefaults.h"
#include "tests/app/AroundTestSupport.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// A main window as the program lays it out: a 40-point toolbar, and below it the full layout or
// the compact player, switched by the session's flag, with the window-mode host.
struct ModeWindow {
    explicit ModeWindow(SessionRig &rig)
    {
        auto *toolbar = new QToolBar;
        toolbar->setMovable(false);
        toolbar->setFloatable(false);
        auto *bar = new QWidget;
        bar->setFixedHeight(40);
        toolbar->addWidget(bar);
        window.addToolBar(toolbar);
        pages = new QStackedWidget;
        full = new QWidget;
        compact = new CompactPlayer(*rig.defaults);
        NowPlayingBinding::bind(*rig.session, *compact);
        pages->addWidget(full);
        pages->addWidget(compact);
        window.setCentralWidget(pages);
        window.setMinimumSize(WindowModeRules::fullMinimumSize);
        host = new WindowModeHost(&window, pages);
        // The window is the context object, so the connection ends with it. The lambda keeps a
        // reference to the rig, which therefore has to be declared before the ModeWindow and
        // outlive it.
        QObject::connect(rig.session.get(), &PlayerSession::isCompactChanged, &window, [this, &rig] {
            const bool on = rig.session->isCompact();
            // The page is changed first, so the host resizes a window that already shows the right
            // content.
            pages->setCurrentWidget(on ? static_cast<QWidget *>(compact) : full);
            host->apply(on);
        });
    }

    // The height taken by everything in the window other than the pages, which here means the
    // toolbar of at least 40 points.
    int chrome() const { return window.height() - pages->height(); }

    QMainWindow window;
    QStackedWidget *pages;
    QWidget *full;
    CompactPlayer *compact;
    WindowModeHost *host;
};

// Waits until the window's area is `expected` (the window system answers in its own time).
bool settlesAt(QWidget &window, const QRect &expected)
{
    // Waits up to 200 times 10 ms, about two seconds. The further 50 ms and the second comparison
    // catch a window that passes through the expected area and then moves on.
    for (int i = 0; i < 200 && window.geometry() != expected; ++i)
        QTest::qWait(10);
    QTest::qWait(50);
    return window.geometry() == expected;
}

} // namespace

TEST(CompactPlayer, showsTheLoadedTrack)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    CompactPlayer player(*rig.defaults);
    NowPlayingBinding::bind(s, player);
    EXPECT_EQ(player.title()->title(), "Nothing playing");
    EXPECT_EQ(player.artist()->text(), "");
    EXPECT_FALSE(player.previous()->isEnabled());
    EXPECT_FALSE(player.next()->isEnabled());
    EXPECT_FALSE(player.play()->isEnabled());
    EXPECT_EQ(player.well()->height(), 48);
    EXPECT_EQ(player.cover()->width(), 40);

    loadPlaylist(s, someTracks(3));
    // With tracks loaded but none playing there is something to start, yet nothing to go back to.
    EXPECT_TRUE(player.play()->isEnabled());
    EXPECT_FALSE(player.previous()->isEnabled());
    s.setPlayingID(s.tracks()[2].url);
    // 61 seconds read as 1:01.
    s.setDuration(61);
    EXPECT_EQ(player.title()->title(), "Title 2");
    EXPECT_EQ(player.artist()->text(), "Artist 2");
    EXPECT_EQ(player.time()->texts().whole(), "0:00 / 1:01");
    // Track 2 is the last of the three, and "next" is still offered.
    EXPECT_TRUE(player.next()->isEnabled());

    // Without an open action the cover never opens, but says what a click would do elsewhere.
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    s.setArtwork(picture);
    EXPECT_FALSE(player.cover()->isEnabled());
    EXPECT_EQ(player.cover()->toolTip(), "Click for a large view");
    QTest::mouseClick(player.cover(), Qt::LeftButton);
    EXPECT_FALSE(s.isLightboxShown());
}

TEST(CompactPlayer, doubleClickOnTheTitleDoesNothing)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    // The setting asks for a minimized window, so the unchanged state below shows that the compact
    // title pays no attention to it.
    rig.defaults->set(SettingKey::actionOnDoubleClick, QStringLiteral("Minimize"));
    CompactPlayer player(*rig.defaults);
    NowPlayingBinding::bind(s, player);
    player.resize(560, 112);
    player.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&player));
    QTest::mouseDClick(player.titleColumn(), Qt::LeftButton, {}, QPoint(5, 5));
    // Gives a change of window state the chance to arrive before it is checked.
    QApplication::processEvents();
    EXPECT_EQ(player.windowState(), Qt::WindowNoState);
}

TEST(CompactPlayer, compactToolbar)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    CompactToolbar toolbar;
    NowPlayingBinding::bind(s, toolbar);
    EXPECT_EQ(toolbar.expand()->label(), QString::fromUtf16(u"Back to the full window (Ctrl+Shift+M)"));
    EXPECT_EQ(toolbar.expand()->symbol(), "rectangle.expand.vertical");
    // Set first, so that the click on "expand" has a compact mode to leave.
    s.setIsCompact(true);
    QTest::mouseClick(toolbar.expand(), Qt::LeftButton);
    EXPECT_FALSE(s.isCompact());
    QTest::mouseClick(toolbar.shuffle(), Qt::LeftButton);
    EXPECT_TRUE(s.isShuffling());
}

TEST(WindowModeHost, aModeAskedForBeforeTheWindowShowsWaits)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    ModeWindow w(rig);
    w.window.setGeometry(10, 40, 700, 500);
    s.setIsCompact(true);
    s.setIsCompact(false);
    s.setIsCompact(true);
    // One wish is held, not a queue: of true, false, true only the last remains, and the host
    // itself still counts as full.
    EXPECT_EQ(w.host->pending(), std::optional<bool>(true));
    EXPECT_FALSE(w.host->isCompact());
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    // Showing the window carries out the wish and clears it.
    EXPECT_EQ(w.host->pending(), std::nullopt);
    EXPECT_TRUE(w.host->isCompact());
    EXPECT_TRUE(w.window.windowFlags() & Qt::WindowStaysOnTopHint);
    // Equal limits fix the height of the compact window.
    EXPECT_EQ(w.window.maximumHeight(), w.window.minimumHeight());

    s.setIsCompact(false);
    EXPECT_FALSE(w.window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w.window.minimumSize(), QSize(900, 560));
    EXPECT_EQ(w.window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // A first "full" changes nothing.
    ModeWindow other(rig);
    // The host is called directly, past the session. As this window was never compact, there is no
    // frame to remember.
    other.host->apply(false);
    other.window.show();
    EXPECT_FALSE(other.host->isCompact());
    EXPECT_EQ(other.host->savedGeometry(), std::nullopt);
}

// On a real X server without a window manager, in a 1440 × 900 screen (run by the test
// "app.windowModeOnX" under Xvfb); skipped elsewhere.
TEST(WindowModeOnX, compactModeKeepsTheTopRightCornerAndLeavingRestoresTheFrame)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    SessionRig rig;
    PlayerSession &s = rig.start();
    ModeWindow w(rig);
    const QRect start(200, 60, 1100, 700);
    w.window.setGeometry(start);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    ASSERT_TRUE(settlesAt(w.window, start));
    // Measured in full mode, as the compact height is built on it.
    const int chrome = w.chrome();
    EXPECT_GE(chrome, 40);

    s.setIsCompact(true);
    // The right edge stays at 200 + 1100 = 1300, so a width of 560 starts at x = 740. The height
    // is the toolbar plus 64 + 48 = 112 for the player.
    const QRect compact(200 + 1100 - 560, 60, 560, chrome + 64 + 48);
    EXPECT_TRUE(settlesAt(w.window, compact)) << w.window.geometry().x() << "," << w.window.geometry().y() << " "
                                              << w.window.width() << "x" << w.window.height();
    EXPECT_EQ(w.host->savedGeometry(), std::optional<QRect>(start));
    EXPECT_EQ(w.window.minimumSize(), QSize(560, compact.height()));
    // Only the height is fixed; the width may grow without limit.
    EXPECT_EQ(w.window.maximumSize(), QSize(QWIDGETSIZE_MAX, compact.height()));
    EXPECT_EQ(w.compact->height(), 64 + 48);

    s.setIsCompact(false);
    EXPECT_TRUE(settlesAt(w.window, start)) << w.window.geometry().x() << "," << w.window.geometry().y() << " "
                                            << w.window.width() << "x" << w.window.height();
}

TEST(WindowModeOnX, framesAreBroughtOntoTheScreen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    SessionRig rig;
    PlayerSession &s = rig.start();
    ModeWindow w(rig);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Hanging 400 points over the right edge of the screen.
    const QRect start(screen.x() + screen.width() - 600, 100, 1000, 600);
    w.window.setGeometry(start);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    ASSERT_TRUE(settlesAt(w.window, start));

    // The compact window would lie off the screen at the old corner: it comes in, whole.
    s.setIsCompact(true);
    // Keeping the old corner would put it at 1280 to 1840 on such a screen; it is moved left to
    // 880, ending at 1440.
    const QRect compact(screen.x() + screen.width() - 560, 100, 560, w.chrome() + 112);
    EXPECT_TRUE(settlesAt(w.window, compact)) << w.window.geometry().x();
    // So does the full window when it comes back.
    s.setIsCompact(false);
    // The remembered frame is not restored as it was: its size is kept, but x goes from 840 to
    // 440.
    EXPECT_TRUE(settlesAt(w.window, QRect(screen.x() + screen.width() - 1000, 100, 1000, 600))) << w.window.geometry().x();
}
