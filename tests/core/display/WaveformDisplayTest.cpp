/*
 * Checks the values behind the waveform display: the text a readout gives for a track, the style
 * and colour that stored settings turn into, and the shades derived from a colour and its
 * background. Readout tests set fields of a Track and ask for the text through one helper, where
 * nullopt means that there is nothing to show. Settings tests feed stored names, among them
 * unknown, retired and missing ones, and expect a defined fallback. Most shade tests use greys, so
 * that one channel tells the whole result.
 */
#include "core/display/FormatBadge.h"
#include "core/display/WaveformColor.h"
#include "core/display/WaveformLook.h"
#include "core/display/WaveformReadout.h"
#include "core/display/WaveformShades.h"
#include "core/display/WaveformStyle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace moravel;

namespace {

// The name supplies the title when no title tag is set, without its extension; tags that a test
// leaves alone read as absent.
Track trackNamed(const QString &name)
{
    return Track(QUrl::fromLocalFile("/music/" + name), 0);
}

// The defaults stand for a track without a loudness value and with both times at zero, so a test
// names only the inputs its readout depends on.
std::optional<QString> readout(WaveformReadout r, const Track &track, std::optional<double> loudness = {},
                               double elapsed = 0, double duration = 0)
{
    return WaveformReadouts::text(r, track, loudness, elapsed, duration);
}

HexColour grey(double v) { return HexColour(v, v, v); }

} // namespace

TEST(WaveformReadout, rawValuesAndLabels)
{
    // With the count fixed, the round trip below also catches two readouts that share one stored
    // name, because the name could lead back to only one of them.
    ASSERT_EQ(WaveformReadouts::allCases.size(), 12u);
    for (WaveformReadout r : WaveformReadouts::allCases)
        EXPECT_EQ(WaveformReadouts::fromRawValue(WaveformReadouts::rawValue(r)), r);
    EXPECT_EQ(WaveformReadouts::rawValue(WaveformReadout::bpmAndKey), "bpmAndKey");
    EXPECT_EQ(WaveformReadouts::label(WaveformReadout::quality), "Bitrate and sample rate");
    EXPECT_EQ(WaveformReadouts::label(WaveformReadout::elapsedAndTotal), "Elapsed and total");
    // Stored names match in letter case, so "Quality" is not "quality".
    EXPECT_FALSE(WaveformReadouts::fromRawValue(u"Quality"));
    EXPECT_FALSE(WaveformReadouts::fromRawValue(u""));
    // Joining the names pins their order as well, and the order matters because a readout's place
    // in the list is its corner.
    QStringList defaults;
    for (WaveformReadout r : WaveformReadouts::defaultSelection)
        defaults << WaveformReadouts::rawValue(r);
    EXPECT_EQ(defaults.join(','), "quality,year,album,timeLeft");
}

TEST(WaveformReadout, qualityShowsRateAndDepthOrBitrate)
{
    struct Case {
        std::optional<double> rate;
        std::optional<bool> lossless;
        std::optional<int> depth;
        std::optional<int> bitrate;
        std::optional<QString> expected;
    };
    // What follows the rate depends on isLossless. With true it is the bit depth, and 1411 kbps
    // stays out even when the depth is unknown; with false or unknown it is the bitrate, and a
    // depth of 24 is ignored. A rate of 0 counts as unknown.
    const Case cases[] = {
        {44100, false, std::nullopt, 320, "44.1 kHz \u00B7 320 kbps"},
        {48000, true, std::nullopt, 1411, "48 kHz"},
        {44100, true, 16, 1411, "44.1 kHz \u00B7 16 bit"},
        {std::nullopt, std::nullopt, 24, 256, "256 kbps"},
        {std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
        {0, false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        Track track = trackNamed("a.mp3");
        track.sampleRate = c.rate;
        track.isLossless = c.lossless;
        track.bitDepth = c.depth;
        track.bitrate = c.bitrate;
        EXPECT_EQ(readout(WaveformReadout::quality, track), c.expected) << c.expected.value_or("none").toStdString();
    }
}

TEST(WaveformReadout, tagsTitleAndFormat)
{
    Track track = trackNamed("Some Song.flac");
    track.year = "1999";
    track.genre = "House";
    EXPECT_EQ(readout(WaveformReadout::nothing, track), std::nullopt);
    EXPECT_EQ(readout(WaveformReadout::year, track), "1999");
    EXPECT_EQ(readout(WaveformReadout::genre, track), "House");
    EXPECT_EQ(readout(WaveformReadout::album, track), std::nullopt);
    EXPECT_EQ(readout(WaveformReadout::artist, track), std::nullopt);
    EXPECT_EQ(readout(WaveformReadout::title, track), "Some Song");
    track.title = "Proper Title";
    EXPECT_EQ(readout(WaveformReadout::title, track), "Proper Title");
    track.title = " \t";
    EXPECT_EQ(readout(WaveformReadout::title, track), "Some Song") << "a blank title shows the file name";
    // Compared with FormatBadge itself and not with a literal, so the readout and the badge have
    // to agree.
    EXPECT_EQ(readout(WaveformReadout::format, track), FormatBadge(track).text);
}

TEST(WaveformReadout, tempoAndKey)
{
    Track track = trackNamed("a.mp3");
    EXPECT_EQ(readout(WaveformReadout::bpmAndKey, track), std::nullopt);
    // The measured tempo fills in while the track has no tempo of its own; once bpm is 128 it wins
    // over the measured 127.5.
    track.measured = MusicFacts{127.5, 0.9, std::nullopt, 0, {}};
    EXPECT_EQ(readout(WaveformReadout::bpmAndKey, track), "127.5 BPM");
    track.bpm = 128;
    // A minor appears as 8A, its Camelot name. When both tempos are gone the key stands alone,
    // without the separator dot.
    track.key = "Am";
    EXPECT_EQ(readout(WaveformReadout::bpmAndKey, track), "128 BPM \u00B7 8A");
    track.bpm.reset();
    track.measured.reset();
    EXPECT_EQ(readout(WaveformReadout::bpmAndKey, track), "8A");
}

TEST(WaveformReadout, timesAndLoudness)
{
    const Track track = trackNamed("a.mp3");
    // 270 − 65 = 205 seconds, which is 3:25. With 300 seconds elapsed of 270 the remainder stops
    // at zero and keeps its minus sign.
    EXPECT_EQ(readout(WaveformReadout::timeLeft, track, {}, 65, 270), "\u22123:25");
    EXPECT_EQ(readout(WaveformReadout::timeLeft, track, {}, 300, 270), "\u22120:00");
    EXPECT_EQ(readout(WaveformReadout::elapsedAndTotal, track, {}, 65, 270), "1:05 / 4:30");

    EXPECT_EQ(readout(WaveformReadout::loudness, track), std::nullopt);
    EXPECT_EQ(readout(WaveformReadout::loudness, track, -14.24), "\u221214.2 LUFS");
    // −0.04 rounds to zero at one decimal and must then lose its sign, whereas −14.2 keeps it,
    // written as U+2212 and not as a hyphen.
    EXPECT_EQ(readout(WaveformReadout::loudness, track, -0.04), "0.0 LUFS");
    EXPECT_EQ(readout(WaveformReadout::loudness, track, 1.0), "1.0 LUFS");
    // NaN gives an empty text, which differs from the nullopt of a track without a loudness value.
    EXPECT_EQ(readout(WaveformReadout::loudness, track, std::numeric_limits<double>::quiet_NaN()), "");
}

TEST(WaveformReadout, settingTextNamesTheFourCorners)
{
    using R = WaveformReadout;
    using Corners = std::array<std::optional<WaveformReadout>, 4>;
    // A corner for which the setting gives nothing, as opposed to R::nothing, which is a readout
    // of its own.
    constexpr auto N = std::nullopt;
    EXPECT_EQ(WaveformReadouts::join(WaveformReadouts::defaultSelection), "quality,year,album,timeLeft");
    EXPECT_EQ(WaveformReadouts::parse(u"quality,year,album,timeLeft"),
              (Corners{R::quality, R::year, R::album, R::timeLeft}));

    // Empty pieces go before the corners are counted, so ",,,loudness" fills the first corner. An
    // unknown name still uses up its place: in "Title,bogus,year" the year stays in the third
    // corner.
    const struct {
        const char16_t *setting;
        Corners corners;
    } cases[] = {
        {u"title", {{R::title, N, N, N}}},
        {u",,,loudness", {{R::loudness, N, N, N}}},        // empty pieces are dropped
        {u"nothing,title", {{R::nothing, R::title, N, N}}}, // only "nothing" keeps a corner empty
        {u"Title,bogus,year", {{N, N, R::year, N}}},        // unknown names give nothing
        {u"a,b,c,d,title", {{N, N, N, N}}},                 // a fifth piece is never read
        {u"", {{N, N, N, N}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WaveformReadouts::parse(c.setting), c.corners) << QString::fromUtf16(c.setting).toStdString();
}

TEST(WaveformLook, settingsResolveWithDefaults)
{
    // White space around the custom colour is dropped before it is read.
    const WaveformLook look = WaveformLook::fromSettings(u"threeBands", u"amber", u" #102030 ", true);
    EXPECT_EQ(look.style, WaveformStyle::threeBands);
    EXPECT_EQ(look.colour, WaveformColor::amber);
    EXPECT_EQ(look.custom.hexText(), "#102030");
    EXPECT_TRUE(look.half);

    // Every setting falls back by itself: five hex digits are no colour, so the custom colour
    // becomes the default while style and colour are resolved on their own.
    const WaveformLook fallback = WaveformLook::fromSettings(u"peaks", u"Amber", u"#12345", false);
    EXPECT_EQ(fallback.style, WaveformStyle::color) << "a retired style name";
    EXPECT_EQ(fallback.colour, WaveformColor::blue) << "stored names match in letter case too";
    EXPECT_EQ(fallback.custom, WaveformColors::defaultCustom());
    EXPECT_EQ(WaveformLook::fromSettings(std::nullopt, std::nullopt, std::nullopt, false), WaveformLook{});
    EXPECT_EQ(WaveformLook{}.custom.hexText(), "#ED5CBF");
}

TEST(WaveformStyle, storedTextsResolve)
{
    // There are two fallbacks: a missing or unknown name gives rgb, but the three retired names
    // below give color.
    EXPECT_EQ(WaveformStyles::resolve(std::nullopt), WaveformStyle::rgb);
    EXPECT_EQ(WaveformStyles::resolve(u"threeBands"), WaveformStyle::threeBands);
    EXPECT_EQ(WaveformStyles::resolve(u"color"), WaveformStyle::color);
    for (const char16_t *retired : {u"peaksAndRMS", u"peaks", u"bars"})
        EXPECT_EQ(WaveformStyles::resolve(QStringView(retired)), WaveformStyle::color);
    EXPECT_EQ(WaveformStyles::resolve(u"RGB"), WaveformStyle::rgb);
    EXPECT_EQ(WaveformStyles::resolve(u"nonsense"), WaveformStyle::rgb);
    EXPECT_EQ(WaveformStyles::label(WaveformStyle::threeBands), "3Band");
    EXPECT_EQ(WaveformStyles::rawValue(WaveformStyle::threeBands), "threeBands");
    EXPECT_TRUE(WaveformStyles::usesColour(WaveformStyle::color));
    EXPECT_FALSE(WaveformStyles::usesColour(WaveformStyle::rgb));
}

TEST(WaveformColor, storedTextsResolve)
{
    EXPECT_EQ(WaveformColors::resolve(std::nullopt), WaveformColor::blue);
    EXPECT_EQ(WaveformColors::resolve(u"violet"), WaveformColor::violet);
    EXPECT_EQ(WaveformColors::resolve(u"custom"), WaveformColor::custom);
    EXPECT_EQ(WaveformColors::resolve(u"purple"), WaveformColor::blue);
    EXPECT_EQ(WaveformColors::label(WaveformColor::graphite), "Graphite");
    EXPECT_EQ(WaveformColors::presets.size(), 6u);
    // The name "custom" resolves like the others yet is no preset, so code that walks the presets
    // does not meet it.
    EXPECT_EQ(std::count(WaveformColors::presets.begin(), WaveformColors::presets.end(), WaveformColor::custom), 0);
    EXPECT_EQ(WaveformColors::defaultCustom().hexText(), "#ED5CBF");
}

TEST(WaveformShades, liftTowardWhiteAsFarAsContrastAllows)
{
    // Two arguments are the base colour and the background, from which mid and high are derived;
    // three arguments set the shades directly. White cannot become lighter, so its three shades
    // are equal.
    const WaveformShades white(grey(1), grey(0));
    EXPECT_EQ(white, WaveformShades(grey(1), grey(1), grey(1)));

    // On black the full lifts hold: mid goes 0.35 and high 0.75 of the way from the base to white.
    const WaveformShades night(grey(0), grey(0));
    EXPECT_EQ(night.low, grey(0));
    EXPECT_NEAR(night.mid.red(), 0.35, 1e-12);
    EXPECT_NEAR(night.high.red(), 0.75, 1e-12);

    // On white the lift stops where the contrast falls to 3. Grey 0.5838 has a luminance of about
    // 0.30, and 1.05 / 0.35 = 3. Mid shrinks in proportion: 0.5838 · 0.35 / 0.75 ≈ 0.2725.
    const WaveformShades day(grey(0), grey(1));
    EXPECT_EQ(day.low, grey(0));
    EXPECT_NEAR(day.high.red(), 0.5838, 1e-4);
    EXPECT_NEAR(day.mid.red(), 0.2725, 1e-4);
    EXPECT_GE(day.high.contrastRatio(grey(1)), 3.0);

    // Even the full lift, to 0.5 + 0.75 · 0.5 = 0.875, gives a contrast of only about 2.1 on this
    // background.
    const WaveformShades dull(grey(0.5), grey(0.6));
    EXPECT_EQ(dull, WaveformShades(grey(0.5), grey(0.5), grey(0.5))) << "never reaches the ratio: no lift";
}

TEST(WaveformShades, blendFollowsTheDominantBand)
{
    const WaveformShades shades(HexColour(0.2, 0.4, 0.8), grey(0));
    EXPECT_EQ(shades.blend({0, 0, 0}), shades.mid);
    // Negative and NaN levels count as zero, so this is silence again and gives the mid shade.
    EXPECT_EQ(shades.blend({-1, std::nanf(""), 0}), shades.mid);
    EXPECT_EQ(shades.blend({0, 0, 0.3f}), shades.high);

    // Lows and mids weigh the same: lows dominate (first), and the mix takes their brightness.
    const HexColour even = shades.blend({0.6f, 0.5f, 0});
    // Mids weigh 1.2, and 0.5 · 1.2 equals the 0.6 of the lows. The brightest channel of the low
    // shade is its blue, 0.8, and the mix has to end at that value although the mid shade is
    // lighter.
    EXPECT_NEAR(std::max({even.red(), even.green(), even.blue()}), 0.8, 1e-9);
    EXPECT_GT(even.red(), shades.low.red()) << "the mid shade lightens the mix";

    // A faint second band hardly shows: (0.5)^4 of it.
    const HexColour mostlyLow = shades.blend({1, 0.5f / 1.2f, 0});
    // The weighted mids are half as strong as the lows, and 0.5^4 = 0.0625, so red may rise only a
    // little while the brightest channel stays at 0.8.
    EXPECT_NEAR(mostlyLow.blue(), 0.8, 1e-9);
    EXPECT_LT(mostlyLow.red() - shades.low.red(), 0.05);

    // The brightest channel is zero here; the blend must still come out black and not as NaN.
    const WaveformShades black(grey(0), grey(0), grey(0));
    EXPECT_EQ(black.blend({1, 1, 1}), grey(0));
}

TEST(WaveformShades, mixMovesTheSecondColourTowardTheFirst)
{
    // The number is the share of the first colour and is held between 0 and 1: 2 acts like 1, and
    // −1 leaves the second colour as it is.
    EXPECT_EQ(WaveformShades::mix(grey(1), 0.5, grey(0)), grey(0.5));
    EXPECT_EQ(WaveformShades::mix(grey(1), 2, grey(0)), grey(1));
    EXPECT_EQ(WaveformShades::mix(grey(1), -1, HexColour(0.1, 0.2, 0.3)), HexColour(0.1, 0.2, 0.3));
    // The same lift passes on one background and fails on the other: grey 0.75 has a contrast of
    // about 11 against black but only 1.8 against white, below the 3 it needs.
    EXPECT_TRUE(WaveformShades::hasContrast(0.75, grey(0), grey(0)));
    EXPECT_FALSE(WaveformShades::hasContrast(0.75, grey(0), grey(1)));
}
