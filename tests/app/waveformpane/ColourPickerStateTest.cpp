// The colour picker's own state: how its gestures move the markers and which colour they give.
#include "app/waveformpane/ColourPickerState.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {

// The two sides differ, so a mix-up of width and height would show in the expected values.
const QSizeF square(200, 140);

ColourPickerState atHue(double hue)
{
    ColourPickerState state;
    state.hue = hue;
    return state;
}

} // namespace

TEST(ColourPickerState, theSquareSetsSaturationAndBrightnessClampedToItsEdges)
{
    struct Case {
        double x, y;
        double saturation, brightness;
        const char *hex; // at hue 0
    };
    // Saturation is x / 200 and brightness 1 - y / 140, each limited to 0 to 1. For (350, 70),
    // 1.75 becomes 1 and the brightness is 0.5; 0.5 * 255 = 127.5 rounds to 128, which is hex 80.
    const Case cases[] = {
        {0, 0, 0, 1, "#FFFFFF"},       // top left: white
        {200, 0, 1, 1, "#FF0000"},     // top right: the pure hue
        {100, 140, 0.5, 0, "#000000"}, // bottom edge: black
        {350, 70, 1, 0.5, "#800000"},  // past the right edge
        {100, -40, 0.5, 1, "#FF8080"}, // above the top
        {-10, 200, 0, 0, "#000000"},
    };
    for (const Case &c : cases) {
        ColourPickerState state = atHue(0);
        const HexColour colour = state.dragSquare(c.x, c.y, square);
        EXPECT_DOUBLE_EQ(state.saturation, c.saturation) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(state.brightness, c.brightness) << c.x << "," << c.y;
        EXPECT_EQ(colour.hexText(), c.hex);
        EXPECT_EQ(state.hue, 0) << "the square leaves the hue alone";
    }
    ColourPickerState flat = atHue(0.5);
    // A square without size has nothing to divide by; the drag then counts as one to the top left
    // corner.
    flat.dragSquare(10, 10, QSizeF(0, 0));
    EXPECT_EQ(flat.saturation, 0);
    EXPECT_EQ(flat.brightness, 1);
}

TEST(ColourPickerState, theHueStripTurnsTheHueAndBothEndsAreRed)
{
    ColourPickerState state;
    // At full saturation and brightness the hex text depends on the hue alone.
    state.saturation = 1;
    state.brightness = 1;
    struct Case {
        double x;
        double hue;
        const char *hex;
        const char *spoken;
    };
    // The hue is x / 200, limited to 0 to 1: 100 gives 0.5, which is 180 degrees. Hues 0 and 1 are
    // the same red but stay distinct values, so the marker can rest at either end and is spoken as
    // 0 or 360 degrees.
    const Case cases[] = {
        {0, 0, "#FF0000", "0 degrees"},     {200, 1, "#FF0000", "360 degrees"}, {250, 1, "#FF0000", "360 degrees"},
        {100, 0.5, "#00FFFF", "180 degrees"}, {-5, 0, "#FF0000", "0 degrees"},   {200.0 / 3, 1.0 / 3, "#00FF00", "120 degrees"},
    };
    for (const Case &c : cases) {
        // One state runs through all the cases, so each drag has to set the hue outright and not
        // add to the last one.
        const HexColour colour = state.dragHue(c.x, 200);
        EXPECT_DOUBLE_EQ(state.hue, c.hue) << c.x;
        EXPECT_EQ(colour.hexText(), c.hex) << c.x;
        EXPECT_EQ(state.hueValueText(), c.spoken) << c.x;
        EXPECT_EQ(state.saturation, 1);
        EXPECT_EQ(state.brightness, 1);
    }
    EXPECT_EQ(state.dragHue(50, 0).hexText(), "#FF0000") << "no width reads as hue 0";
}

TEST(ColourPickerState, stepsOfTenDegreesStopAtTheEnds)
{
    ColourPickerState state = atHue(1);
    state.saturation = 1;
    state.brightness = 1;
    // A step up from the end stays at 1 and does not wrap round to 0.
    state.stepHue(true);
    EXPECT_EQ(state.hue, 1);
    state.stepHue(false);
    // One step is 10 / 360 = 1 / 36 of the strip.
    EXPECT_DOUBLE_EQ(state.hue, 35.0 / 36);
    EXPECT_EQ(state.hueValueText(), "350 degrees");
    state.hue = 0;
    EXPECT_EQ(state.stepHue(false).hexText(), "#FF0000");
    EXPECT_EQ(state.hue, 0);
}

TEST(ColourPickerState, theHexFieldCommitsSixDigitsInAnySpellingAndElsePutsTheColourBack)
{
    const HexColour current(0, 0, 1);
    // The hash is optional, either letter case will do and surrounding white space is ignored. The
    // field is then rewritten in the one stored spelling.
    for (const char *typed : {"ed5cbf", "#ED5CBF", "  #ed5CbF\t", "ED5CBF "}) {
        ColourPickerState state = ColourPickerState::from(current);
        state.hexText = typed;
        const std::optional<HexColour> stored = state.commitHex(current);
        ASSERT_TRUE(stored) << typed;
        EXPECT_EQ(stored->hexText(), "#ED5CBF");
        EXPECT_EQ(state.hexText, "#ED5CBF");
        EXPECT_EQ(state, ColourPickerState::from(*stored)) << "the markers move to the colour";
    }
    // Five digits, seven digits, a lone hash, an empty field and a colour name are all refused.
    // Nothing is returned, and the field goes back to the current colour.
    for (const char *typed : {"ed5cb", "ed5cbf0", "#", "", "red"}) {
        ColourPickerState state = ColourPickerState::from(current);
        // Blue's own hue is 2/3, so reading the markers afresh from the current colour would show
        // up here.
        state.hue = 0.3; // the markers stay where they were
        state.hexText = typed;
        EXPECT_FALSE(state.commitHex(current)) << typed;
        EXPECT_EQ(state.hexText, "#0000FF");
        EXPECT_EQ(state.hue, 0.3);
    }
}

TEST(ColourPickerState, theHueSurvivesAPassThroughGreyUntilTheColourIsReadAgain)
{
    ColourPickerState state = ColourPickerState::from(HexColour(0, 0.5, 1));
    const double hue = state.hue;
    // Blue is the largest part and red the smallest, so the hue is (4 + (0 - 0.5) / 1) / 6 = 3.5 /
    // 6, or 210 degrees.
    EXPECT_DOUBLE_EQ(hue, 210.0 / 360);
    // The left edge has saturation 0, and the grey it gives no longer holds any hue.
    HexColour grey = state.dragSquare(0, 70, square);
    // Following a colour updates the text but keeps the hue. Building a new state from this grey
    // would lose it, as the last part of the test shows.
    state.follow(grey);
    EXPECT_EQ(state.hexText, grey.hexText());
    EXPECT_EQ(state.hue, hue) << "the hue marker stays";
    EXPECT_NEAR(state.dragSquare(200, 0, square).toHSB().hue, hue, 0.01) << "and dragging back brings the hue";

    // Opened on a neutral colour, the markers start at red and the left edge.
    const ColourPickerState opened = ColourPickerState::from(HexColour(0.5, 0.5, 0.5));
    EXPECT_EQ(opened.hue, 0);
    EXPECT_EQ(opened.saturation, 0);
    EXPECT_DOUBLE_EQ(opened.brightness, 0.5);
    EXPECT_EQ(opened.hexText, "#808080");
}

TEST(ColourPickerState, spokenValuesCutTowardZero)
{
    ColourPickerState state;
    // 99.9 is cut to 99, so 100 percent is spoken only at the full value.
    state.saturation = 0.999;
    state.brightness = 0.5;
    EXPECT_EQ(state.squareValueText(), "99 percent saturation, 50 percent brightness");
    state.saturation = 1;
    state.brightness = 0.0049;
    EXPECT_EQ(state.squareValueText(), "100 percent saturation, 0 percent brightness");
}
