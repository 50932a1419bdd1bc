#include "app/compact/WindowModeRules.h"

#include <gtest/gtest.h>

using namespace moravel;

TEST(WindowModeRules, compactGeometryKeepsTheTopRightCorner)
{
    // A 1280 × 800 window whose area ends at x = 1500 (exclusive) and starts at y = 100, with
    // 52 points of title bar and toolbar above its content.
    const QRect window(220, 100, 1280, 800);
    const QRect compact = WindowModeRules::compactGeometry(window, 52);
    EXPECT_EQ(compact, QRect(940, 100, 560, 164));
    EXPECT_EQ(compact.x() + compact.width(), window.x() + window.width());
    EXPECT_EQ(compact.top(), window.top());
    EXPECT_EQ(WindowModeRules::compactHeight(0), 112);
    EXPECT_EQ(WindowModeRules::compactHeight(40), 152);
}

TEST(WindowModeRules, framesAreKeptOnTheScreensThereAre)
{
    const QList<QRect> one{QRect(0, 0, 1440, 900)};
    const QList<QRect> two{QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
    struct Case {
        QRect frame;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        // Within the screens: exactly as it was, also across two of them.
        {{100, 50, 900, 600}, one, {100, 50, 900, 600}},
        {{1000, 100, 1200, 700}, two, {1000, 100, 1200, 700}},
        // The second screen has gone: onto the first, whole.
        {{1600, 100, 1200, 700}, one, {240, 100, 1200, 700}},
        // Hanging over an edge: moved in.
        {{-200, -30, 900, 600}, one, {0, 0, 900, 600}},
        {{1000, 500, 900, 600}, one, {540, 300, 900, 600}},
        // Larger than any screen: shrunk to the screen it overlaps most.
        {{-100, -100, 3000, 2000}, one, {0, 0, 1440, 900}},
        {{1500, 200, 1300, 800}, two, {1500, 200, 1300, 800}},
        {{3000, 2000, 800, 600}, two, {2560, 480, 800, 600}},
        // No screens known: as it is.
        {{-5000, 0, 900, 600}, {}, {-5000, 0, 900, 600}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowModeRules::clampToScreens(c.frame, c.screens), c.expected)
            << c.frame.x() << "," << c.frame.y() << " " << c.frame.width() << "x" << c.frame.height();
}
