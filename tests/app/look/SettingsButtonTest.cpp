/*
 * Checks two controls of the settings by drawing them, moving the pointer over them and clicking
 * them. The button is drawn in each mix of plain or danger and hovered or not, then clicked once.
 * The switch is clicked at both ends of its row, and its track is sampled once it is on.
 */
#include "app/look/SettingsButton.h"
#include "app/look/ToggleSwitch.h"
#include "tests/app/ControlTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

TEST(SettingsButton, plainOrDangerAndLitUnderThePointer)
{
    const auto light = [](ThemeColour token) { return Theme::colour(token, ColourScheme::light); };
    struct Case {
        bool isDanger;
        bool hovered;
        // The colour expected on screen after blending. Hover colours are laid over the window
        // background first, and a danger button at rest has no fill, so there the background
        // itself is expected.
        QColor fill;
    };
    const std::vector<Case> cases = {
        {false, false, light(ThemeColour::surfaceRaised)},
        {false, true, composed(light(ThemeColour::rowHover), windowBackground())},
        {true, false, windowBackground()},
        {true, true, composed(light(ThemeColour::dangerSoft), windowBackground())},
    };
    for (const Case &c : cases) {
        // A new button for each case keeps the hover of one case from leaking into the next.
        SettingsButton button(QStringLiteral("Not now"), QString(), c.isDanger);
        button.resize(button.sizeHint());
        EXPECT_EQ(button.height(), SettingsButton::buttonHeight);
        EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
        if (c.hovered)
            hoverOver(button);
        const QImage image = drawn(button);
        // Inside the border, clear of the title.
        EXPECT_TRUE(closeColours(image.pixelColor(4, button.height() / 2), c.fill)) << c.isDanger << c.hovered;
        // The border on the left edge.
        const QColor border = c.isDanger ? light(ThemeColour::danger) : light(ThemeColour::controlBorder);
        // The border is blended over the fill the case expects, and the wider tolerance of 24
        // leaves room for smoothing along the edge.
        EXPECT_TRUE(closeColours(image.pixelColor(0, button.height() / 2), composed(border, c.fill), 24))
            << c.isDanger << c.hovered;
    }
}

TEST(SettingsButton, aClickCallsItsAction)
{
    SettingsButton button(QStringLiteral("Reset"), QStringLiteral("arrow.uturn.backward"));
    button.resize(button.sizeHint());
    button.show();
    // The spy must exist before the click, since it records only what is emitted after it is
    // connected.
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // The symbol comes before the title.
    EXPECT_GT(button.sizeHint().width(), SettingsButton(QStringLiteral("Reset")).sizeHint().width());
}

TEST(ToggleSwitch, theWholeRowFlipsIt)
{
    ToggleSwitch toggle(QStringLiteral("Include subfolders"));
    toggle.resize(toggle.sizeHint());
    toggle.show();
    // Counts both flips below. The count is read before setChecked turns the switch on again, as
    // that would emit a third signal.
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    // On the label as well as on the track.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(4, toggle.height() / 2));
    EXPECT_TRUE(toggle.isChecked());
    // The second click lands on the track and must undo the first, so both ends act on the same
    // state.
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(toggle.width() - 4, toggle.height() / 2));
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_EQ(toggle.focusPolicy(), Qt::NoFocus);

    // The track is the accent while on.
    toggle.setChecked(true);
    const QImage image = drawn(toggle);
    // The track ends at the right edge of the row, so this is three pixels in from its left end.
    EXPECT_TRUE(closeColours(image.pixelColor(toggle.width() - ToggleSwitch::trackWidth + 3, toggle.height() / 2),
                             Theme::colour(ThemeColour::accent, ColourScheme::light), 30));
}
