/*
 * Checks colour arithmetic on red, green and blue components between 0 and 1: reading and printing
 * hex text, cleaning up bad components, measuring contrast, shifting a colour until it stands out,
 * and converting to and from hue, saturation and brightness. The tests build on each other, since
 * hex text also serves as a rounded way to compare colours. Exact comparison is kept for results
 * that binary fractions can hit exactly, and a tolerance is used elsewhere.
 */
#include "core/display/HexColour.h"
#include "tests/support/NonFinite.h"

#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using test::infinity;
using test::notANumber;

TEST(HexColour, parsesSixHexDigitsAfterOneOptionalHash)
{
    // Hex 88 is 136, so parsing must divide by 255 to match this colour.
    const HexColour orange(1, 136 / 255.0, 0);
    // Blanks around the text are dropped, including the no-break space U+00A0 and the ideographic
    // space U+3000.
    for (const char16_t *accepted : {u"#ff8800", u"ff8800", u" \t#FF8800\t ", u"\u00A0#Ff8800\u3000"})
        EXPECT_EQ(HexColour::parse(QString::fromUtf16(accepted)), orange) << QString::fromUtf16(accepted).toStdString();
    // A trailing newline is refused although other blanks are trimmed, so a general whitespace
    // trim would be too generous here. The full-width digits U+FF10 show that only ASCII digits
    // count, and "+ff8800" that a sign is not swallowed by number parsing.
    for (const char16_t *refused : {u"#ff880", u"#ff88001", u"##ff8800", u"#gg8800", u"0xff88", u"#ff8800\n", u"",
                                    u"#", u"#ff 8800", u"\uFF10\uFF10\uFF10\uFF10\uFF10\uFF10", u"+ff8800"})
        EXPECT_FALSE(HexColour::parse(QString::fromUtf16(refused))) << QString::fromUtf16(refused).toStdString();
    EXPECT_EQ(*HexColour::parse(u"#ED5CBF"), HexColour(237 / 255.0, 92 / 255.0, 191 / 255.0));
}

TEST(HexColour, printsRoundedUpperCaseHex)
{
    EXPECT_EQ(HexColour(1, 0.5, 0).hexText().toStdString(), "#FF8000"); // 127.5 goes up
    EXPECT_EQ(HexColour(0.2, 0.2, 0.2).hexText().toStdString(), "#333333");
    // 0.93 * 255 = 237.15 gives ED, 0.36 * 255 = 91.8 goes up to 92 or 5C, and 0.75 * 255 = 191.25
    // gives BF.
    EXPECT_EQ(HexColour(0.93, 0.36, 0.75).hexText().toStdString(), "#ED5CBF");
    EXPECT_EQ(HexColour().hexText().toStdString(), "#000000");
    EXPECT_EQ(HexColour(1, 1, 1).hexText().toStdString(), "#FFFFFF");
    // Text and colour agree exactly for multiples of 1/255.
    for (int v : {0, 1, 17, 128, 254, 255}) {
        const HexColour c(v / 255.0, (255 - v) / 255.0, v / 255.0);
        EXPECT_EQ(HexColour::parse(c.hexText()), c) << v;
    }
}

TEST(HexColour, clampsComponentsAndTurnsNonFiniteOnesToZero)
{
    // Clamping by comparison alone would let NaN through, because every ordering comparison with
    // it is false.
    const HexColour a(1.5, -0.2, notANumber);
    EXPECT_EQ(a.red(), 1);
    EXPECT_EQ(a.green(), 0);
    EXPECT_EQ(a.blue(), 0);
    // Plus infinity becomes 0, not 1, so the check for finite values has to come before the clamp.
    EXPECT_EQ(HexColour(infinity, -infinity, 0.25), HexColour(0, 0, 0.25));
}

TEST(HexColour, luminanceAndContrast)
{
    const HexColour black, white(1, 1, 1);
    EXPECT_DOUBLE_EQ(white.luminance(), 1);
    EXPECT_EQ(black.luminance(), 0);
    // The ratio is (1 + 0.05) / (0 + 0.05) = 21, the largest there is, and it is the same
    // whichever colour is asked.
    EXPECT_DOUBLE_EQ(black.contrastRatio(white), 21);
    EXPECT_DOUBLE_EQ(white.contrastRatio(black), 21);
    const HexColour c(0.3, 0.6, 0.1);
    EXPECT_EQ(c.contrastRatio(c), 1);
    // Below the knee the curve is linear.
    EXPECT_DOUBLE_EQ(HexColour(0.03, 0, 0).luminance(), 0.2126 * 0.03 / 12.92);
    EXPECT_NEAR(HexColour(0.8, 0.8, 0.8).contrastRatio(white), 1.61, 0.005);
    EXPECT_NEAR(HexColour(0.5, 0.5, 0.5).contrastRatio(white), 3.98, 0.005);
}

TEST(HexColour, ensuringContrastStepsTowardBlackOrWhite)
{
    const HexColour white(1, 1, 1), black;
    // Each step covers a twentieth of the way from the starting colour to the target, which is
    // black here because the background is bright. Step 6 leaves 0.8 * 14 / 20 = 0.56, the first
    // grey to reach a contrast of 3.
    const HexColour light = HexColour(0.8, 0.8, 0.8).ensuringContrast(white, 3);
    EXPECT_EQ(light, HexColour(0.8 - 0.8 * 6 / 20.0, 0.8 - 0.8 * 6 / 20.0, 0.8 - 0.8 * 6 / 20.0)); // step 6
    EXPECT_NEAR(light.red(), 0.56, 1e-12);
    EXPECT_NEAR(light.contrastRatio(white), 3.24, 0.005);
    EXPECT_LT(HexColour(0.6, 0.6, 0.6).contrastRatio(white), 3); // step 5 falls short (2.85)

    const HexColour dark = HexColour(0.2, 0.2, 0.2).ensuringContrast(black, 3);
    // 0.2 + 0.8 * 4 / 20 = 0.36, with a contrast of about 3.13 on black; step 3 at 0.32 reaches
    // only about 2.67.
    EXPECT_NEAR(dark.red(), 0.36, 1e-12); // step 4 toward white
    EXPECT_GE(dark.contrastRatio(black), 3);

    const HexColour mid(0.5, 0.5, 0.5);
    // 0.5 grey already has 3.98 against white, so it comes back without a step.
    EXPECT_EQ(mid.ensuringContrast(white, 3), mid);
    const HexColour odd(0.1234567, 0.7654321, 0.3333333);
    const HexColour same = odd.ensuringContrast(black, 1);
    EXPECT_EQ(same, odd); // bit for bit

    // Nothing reaches an impossible minimum: the target itself comes back.
    EXPECT_EQ(mid.ensuringContrast(white, 30), black);
    EXPECT_EQ(mid.ensuringContrast(black, 30), white);
    // The background's luminance picks the direction, at 0.18.
    const HexColour darker(0.46, 0.46, 0.46), lighter(0.49, 0.49, 0.49);
    // The greys sit close on either side of the limit, at luminances of about 0.179 and 0.205.
    // With an unreachable minimum of 30 the result is the target itself, which shows the direction
    // taken.
    ASSERT_LT(darker.luminance(), 0.18);
    ASSERT_GT(lighter.luminance(), 0.18);
    EXPECT_EQ(mid.ensuringContrast(darker, 30), white);
    EXPECT_EQ(mid.ensuringContrast(lighter, 30), black);
}

TEST(HexColour, fromHSB)
{
    const HexColour red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1);
    EXPECT_EQ(HexColour::fromHSB(0, 1, 1), red);
    EXPECT_EQ(HexColour::fromHSB(1.0, 1, 1), red);
    // Thirds have no exact binary form, so these are compared as rounded hex text. Hues such as
    // 0.25 and 0.75 are exact and can be compared directly.
    EXPECT_EQ(HexColour::fromHSB(1.0 / 3, 1, 1).hexText(), green.hexText());
    EXPECT_EQ(HexColour::fromHSB(2.0 / 3, 1, 1).hexText(), blue.hexText());
    EXPECT_EQ(HexColour::fromHSB(1.25, 0.5, 0.8), HexColour::fromHSB(0.25, 0.5, 0.8));
    EXPECT_EQ(HexColour::fromHSB(-0.25, 0.5, 0.8), HexColour::fromHSB(0.75, 0.5, 0.8));
    for (double hue : {0.0, 0.1, 0.5, 0.9})
        EXPECT_EQ(HexColour::fromHSB(hue, 0, 0.4), HexColour(0.4, 0.4, 0.4)) << hue;
    EXPECT_EQ(HexColour::fromHSB(0.5, 2, 7), HexColour(0, 1, 1));   // clamped
    EXPECT_EQ(HexColour::fromHSB(0.5, 1, -1), HexColour());
    EXPECT_EQ(HexColour::fromHSB(infinity, 1, 1), red);                 // a hue that is not finite is 0
    EXPECT_EQ(HexColour::fromHSB(notANumber, 1, 1), red);
    EXPECT_EQ(HexColour::fromHSB(0.5, 1, notANumber), HexColour());        // the maker turns NaN into 0
    // Adding 1 to -1e-18 rounds to exactly 1.0 in a double, so wrapping can yield a hue of 1 that
    // lies past the sixth sector and still has to be red.
    EXPECT_EQ(HexColour::fromHSB(-1e-18, 1, 1), red);               // wraps to the very end of the circle
    // One hue in each of the six sectors.
    EXPECT_EQ(HexColour::fromHSB(1.0 / 12, 1, 1).hexText(), HexColour(1, 0.5, 0).hexText());
    // 0.25 * 6 = 1.5 is halfway through the second sector, where green is full and red has fallen
    // to 0.5.
    EXPECT_EQ(HexColour::fromHSB(0.25, 1, 1), HexColour(0.5, 1, 0));
    EXPECT_EQ(HexColour::fromHSB(5.0 / 12, 1, 1).hexText(), HexColour(0, 1, 0.5).hexText());
    EXPECT_EQ(HexColour::fromHSB(7.0 / 12, 1, 1).hexText(), HexColour(0, 0.5, 1).hexText());
    EXPECT_EQ(HexColour::fromHSB(0.75, 1, 1), HexColour(0.5, 0, 1));
    EXPECT_EQ(HexColour::fromHSB(11.0 / 12, 1, 1).hexText(), HexColour(1, 0, 0.5).hexText());
}

TEST(HexColour, toHSB)
{
    // A grey has no hue of its own and reports 0. The extra parentheses keep the macro from
    // splitting the braces at their commas.
    EXPECT_EQ(HexColour(0.3, 0.3, 0.3).toHSB(), (HexColour::HSB{0, 0, 0.3}));
    EXPECT_EQ(HexColour().toHSB(), (HexColour::HSB{0, 0, 0}));
    EXPECT_DOUBLE_EQ(HexColour(0, 0, 1).toHSB().hue, 2.0 / 3);
    EXPECT_DOUBLE_EQ(HexColour(0, 1, 0).toHSB().hue, 1.0 / 3);
    // With red largest the raw hue is (0 - 0.1) / 6, about -0.017, and must be wrapped to about
    // 0.983 to stay in the range from 0 up to 1.
    const auto wrapped = HexColour(1, 0, 0.1).toHSB();
    EXPECT_GT(wrapped.hue, 0.98);
    EXPECT_LT(wrapped.hue, 1);
    EXPECT_DOUBLE_EQ(HexColour(1, 1, 0).toHSB().hue, 1.0 / 6); // red tested first
    const auto hsb = HexColour(0.8, 0.4, 0.2).toHSB();
    // Saturation is the spread over the largest component: (0.8 - 0.2) / 0.8 = 0.75.
    EXPECT_DOUBLE_EQ(hsb.saturation, 0.75);
    EXPECT_DOUBLE_EQ(hsb.brightness, 0.8);
    // Round trip.
    const HexColour c(0.8, 0.4, 0.2);
    const HexColour back = HexColour::fromHSB(hsb.hue, hsb.saturation, hsb.brightness);
    EXPECT_NEAR(back.red(), c.red(), 1e-12);
    EXPECT_NEAR(back.green(), c.green(), 1e-12);
    EXPECT_NEAR(back.blue(), c.blue(), 1e-12);
}
