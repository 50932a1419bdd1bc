/*
 * Checks how a window frame is written as JSON and read back, and how windows are placed on the
 * screens. Damaged text must give no frame, a kept frame is fitted to the screens present now, and
 * further windows are centred over the main one. Screens are passed in as plain rectangles, so the
 * results don't hang on a real display.
 */
#include "app/window/WindowFrames.h"

#include <gtest/gtest.h>

namespace moravel {
namespace {

using WindowFrames::Frame;

TEST(WindowFrames, aFrameIsKeptAsCompactJsonAndReadBack)
{
    const Frame frame{{-1200, 40}, {1100, 700}, true};
    const QByteArray text = WindowFrames::encoded(frame);
    // The keys come in alphabetical order, as QJsonObject keeps them. A negative x is valid: a
    // screen can lie left of the primary one.
    EXPECT_EQ(text, R"({"height":700,"maximized":true,"width":1100,"x":-1200,"y":40})");
    EXPECT_EQ(WindowFrames::decoded(text), frame);
    EXPECT_EQ(WindowFrames::decoded(R"({"x":10,"y":20,"width":900,"height":560})"), (Frame{{10, 20}, {900, 560}, false}))
        << "not maximised when it does not say";
}

TEST(WindowFrames, damagedTextGivesNoFrame)
{
    // Besides broken JSON, this covers a missing height, a number given as a string, a fraction,
    // sizes that aren't positive and a value far beyond int.
    for (const char *text : {"", "[]", "not json", R"({"x":10,"y":20,"width":900})", R"({"x":"10","y":20,"width":900,"height":560})",
                             R"({"x":10.5,"y":20,"width":900,"height":560})", R"({"x":10,"y":20,"width":0,"height":560})",
                             R"({"x":10,"y":20,"width":900,"height":-5})", R"({"x":1e300,"y":20,"width":900,"height":560})"})
        EXPECT_EQ(WindowFrames::decoded(text), std::nullopt) << text;
}

TEST(WindowFrames, aKeptFrameComesBackOntoTheScreensThereAreNow)
{
    const QList<QRect> one{QRect(0, 0, 1440, 900)};
    const QList<QRect> two{QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
    const QSize minimum(900, 560);
    struct Case {
        const char *what;
        Frame frame;
        QList<QRect> screens;
        QRect expected;
    } cases[] = {
        {"on the screen: as it was", {{100, 50}, {1000, 700}}, one, {100, 50, 1000, 700}},
        {"on the second screen, which is there", {{1600, 100}, {1200, 800}}, two, {1600, 100, 1200, 800}},
        {"on a screen that is gone: onto the nearest", {{1600, 100}, {1200, 800}}, one, {240, 100, 1200, 800}},
        {"hanging over the bottom edge: moved up", {{100, 600}, {1000, 700}}, one, {100, 200, 1000, 700}},
        {"larger than the screen: shrunk to it", {{0, 0}, {2000, 1200}}, one, {0, 0, 1440, 900}},
        {"below the minimum: grown first", {{10, 10}, {300, 200}}, one, {10, 10, 900, 560}},
        {"no screens known: as it was", {{-50, -50}, {1000, 700}}, {}, {-50, -50, 1000, 700}},
    };
    // Size is settled before position. With one screen 1440 wide, a 1200 wide frame at x 1600
    // moves to 1440 - 1200 = 240; a 700 high one at y 600 moves up to 900 - 700 = 200.
    for (const Case &c : cases)
        EXPECT_EQ(WindowFrames::restored(c.frame, c.screens, minimum), c.expected) << c.what;
}

TEST(WindowFrames, otherWindowsOpenCentredOverTheMainOne)
{
    const QList<QRect> screen{QRect(0, 0, 1440, 900)};
    // Half the spare space goes on each side: x is 200 + (1000 - 360) / 2 = 520 and y is 100 +
    // (700 - 500) / 2 = 200.
    EXPECT_EQ(WindowFrames::centred(QRect(200, 100, 1000, 700), QSize(360, 500), screen), QRect(520, 200, 360, 500));
    // Over a main window at the screen's edge, the window stays whole on the screen.
    EXPECT_EQ(WindowFrames::centred(QRect(1200, 100, 1000, 700), QSize(620, 640), screen), QRect(820, 130, 620, 640));
}

} // namespace
} // namespace moravel
