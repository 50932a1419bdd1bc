// The waveform pane's decisions: notes, the height mapping, the statistics line, the corner
// readouts' stored form and what the preview hands the waveform view.
#include "app/waveformpane/WaveformPaneRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace moravel;

// Inside the namespace under test rather than using it: test files are compiled several to a
// unit, and a using-directive would carry its names into the files after this one.
namespace moravel::WaveformPaneRules {

namespace {

using Readout = WaveformReadout;

// Leaves the half shape at its default, and the custom colour too unless one is given.
WaveformLook lookOf(WaveformStyle style, WaveformColor colour, HexColour custom = WaveformColors::defaultCustom())
{
    WaveformLook look;
    look.style = style;
    look.colour = colour;
    look.custom = custom;
    return look;
}

} // namespace

TEST(WaveformPaneRules, nothingStoredGivesTheDefaultLook)
{
    // Settings as constructed stand for an empty store.
    const WaveformPaneSettings defaults;
    const WaveformLook shown = look(defaults);
    EXPECT_EQ(shown.style, WaveformStyle::rgb);
    EXPECT_EQ(shown.colour, WaveformColor::blue);
    EXPECT_FALSE(shown.half);
    EXPECT_EQ(shown.custom, *HexColour::parse(u"#ED5CBF")) << "the stored text, read back";
    EXPECT_EQ(parseReadouts(defaults.readouts), (std::array<Readout, 4>{Readout::quality, Readout::year, Readout::album, Readout::timeLeft}));
    // The default colour exists both as stored text and as a colour value; the two have to stay
    // equal.
    EXPECT_EQ(defaults.customColour, WaveformColors::defaultCustom().hexText());
    EXPECT_EQ(heightText(defaults.height), "112 pt");
}

TEST(WaveformPaneRules, unknownStoredTextsShowAsTheirDefaultsWithoutBeingRewritten)
{
    WaveformPaneSettings settings;
    settings.style = "sparkle";
    settings.colour = "Amber"; // letter case counts
    // Five digits are too few for a colour, so the text can't be read.
    settings.customColour = "#12345";
    const WaveformLook shown = look(settings);
    EXPECT_EQ(shown.style, WaveformStyle::rgb);
    EXPECT_EQ(shown.colour, WaveformColor::blue);
    EXPECT_EQ(shown.custom, WaveformColors::defaultCustom());
    // Reading falls back without touching the stored text, so an unknown value survives being
    // shown.
    EXPECT_EQ(settings.style, "sparkle");
}

TEST(WaveformPaneRules, theColourNoteFollowsTheStyleAndTheColour)
{
    struct Case {
        WaveformLook look;
        std::optional<QString> note;
    };
    // The style decides first: RGB and 3Band get their note whatever the colour, even a custom
    // one. With the single-colour style only the custom colour has a note, which quotes its hex
    // text; a part of 0.5 comes out as 80, as in #0080FF.
    const Case cases[] = {
        {lookOf(WaveformStyle::rgb, WaveformColor::custom), QString("RGB has its own colors.")},
        {lookOf(WaveformStyle::threeBands, WaveformColor::amber), QString("3Band has its own colors.")},
        {lookOf(WaveformStyle::color, WaveformColor::amber), std::nullopt},
        {lookOf(WaveformStyle::color, WaveformColor::custom),
         QString("Custom: #ED5CBF. Click its swatch to change it. It stays the same in light and dark.")},
        {lookOf(WaveformStyle::color, WaveformColor::custom, HexColour(0, 0.5, 1)),
         QString("Custom: #0080FF. Click its swatch to change it. It stays the same in light and dark.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colourNote(c.look), c.note) << c.note.value_or("(none)").toStdString();
}

TEST(WaveformPaneRules, theStyleNoteDescribesTheStyleAndThePlayedPart)
{
    EXPECT_EQ(styleNote(WaveformStyle::color),
              "One color, shaded like RGB: lows in the color itself, mids lighter, highs nearly white. The played "
              "part fades.");
    EXPECT_TRUE(styleNote(WaveformStyle::rgb).startsWith("Lows are red, mids green and highs blue"));
    EXPECT_TRUE(styleNote(WaveformStyle::threeBands).endsWith("Mids are terracotta in light mode. The played part fades."));
    // The swatches are dimmed for just the two styles whose note says they have their own colours.
    EXPECT_EQ(swatchRowOpacity(WaveformStyle::rgb), 0.4);
    EXPECT_EQ(swatchRowOpacity(WaveformStyle::threeBands), 0.4);
    EXPECT_EQ(swatchRowOpacity(WaveformStyle::color), 1.0);
    EXPECT_EQ(shapeNote(true), QString("Drawn up from the bottom of the well."));
    // The full shape has no note at all, rather than an empty one.
    EXPECT_EQ(shapeNote(false), std::nullopt);
}

TEST(WaveformPaneRules, theHeightSliderMapsOntoWholePointsFrom48To240)
{
    struct Case {
        double fraction;
        double stored;
        const char *text;
    };
    // The height is 48 + fraction * 192, rounded to a whole point: 0.33 gives 111.36 and so 111.
    // 0.3359375 is 43 / 128, which binary holds exactly, so its 112.5 is a true half and really
    // tests the rounding.
    const Case cases[] = {
        {0, 48, "48 pt"},       {1, 240, "240 pt"},   {0.5, 144, "144 pt"},
        {0.05, 58, "58 pt"},    // 57.6 rounds up
        {0.3359375, 113, "113 pt"}, // 112.5 exactly: halves go away from zero
        {0.33, 111, "111 pt"},  // 111.36
    };
    for (const Case &c : cases) {
        EXPECT_EQ(storedHeight(c.fraction), c.stored) << c.fraction;
        EXPECT_EQ(heightText(storedHeight(c.fraction)), c.text);
    }
    EXPECT_EQ(heightFraction(48), 0);
    EXPECT_EQ(heightFraction(240), 1);
    // The way back is (height - 48) / 192.
    EXPECT_EQ(heightFraction(112), 64.0 / 192);
    // A stored height above the slider's range gives a fraction above 1, here 1.3125, so a caller
    // that needs 0 to 1 has to limit it itself.
    EXPECT_EQ(heightFraction(300), 252.0 / 192) << "not clamped";
}

TEST(WaveformPaneRules, theHeightTextCutsTheFractionAndThePreviewStaysWithinItsRange)
{
    // The text cuts the fraction off, whereas the slider's stored height is rounded.
    EXPECT_EQ(heightText(112.9), "112 pt");
    // A finite height is shown as it is, even outside the slider's range. The values that follow
    // fit no integer, and converting them would be undefined in C++; they read as the nearer end
    // of the range, or as the default 112 for not a number.
    EXPECT_EQ(heightText(1000), "1000 pt");
    EXPECT_EQ(heightText(std::numeric_limits<double>::infinity()), "240 pt");
    EXPECT_EQ(heightText(-1e300), "48 pt");
    EXPECT_EQ(heightText(std::nan("")), "112 pt");
    EXPECT_EQ(previewHeight(20), 48);
    EXPECT_EQ(previewHeight(500), 240);
    EXPECT_EQ(previewHeight(130), 130);
    // Comparisons with not a number are false, so a plain clamp would let it through; it needs its
    // own answer.
    EXPECT_EQ(previewHeight(std::nan("")), 112);
}

TEST(WaveformPaneRules, theSessionOnlyLabelWarnsOnlyWhenTheSwitchWaitsForTheNextLaunch)
{
    const QString plain = "Keep waveforms for the current session only";
    const QString later = "Keep waveforms for the current session only (from the next launch)";
    EXPECT_EQ(sessionOnlyLabel(false, false), plain);
    // This is the only one of the four combinations with the longer label. With the first value
    // false, the second makes no difference.
    EXPECT_EQ(sessionOnlyLabel(true, false), later);
    EXPECT_EQ(sessionOnlyLabel(true, true), plain);
    EXPECT_EQ(sessionOnlyLabel(false, true), plain);
}

TEST(WaveformPaneRules, theStatisticsLineCountsTracksInTheLocaleAndSizesInDecimalUnits)
{
    // Both locales are named outright so that the result doesn't depend on the machine's own.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Figures that can't be read differ from an empty cache, which still gets a full line with
    // zeros.
    EXPECT_EQ(statsText(std::nullopt, english), "The cache can’t be read");
    // 24576 / 1000 = 24.576, rounded to 24.6; dividing by 1024 would give 24. A count of one takes
    // the singular.
    EXPECT_EQ(statsText(WaveformCacheFigures{1, 24576}, english), "24.6 kB used by 1 track");
    EXPECT_EQ(statsText(WaveformCacheFigures{0, 0}, english), "0 bytes used by 0 tracks");
    EXPECT_EQ(statsText(WaveformCacheFigures{12345, 1'234'000'000}, english), "1.2 GB used by 12,345 tracks");
    // The locale changes only the separators in the numbers; the words and the unit stay the same.
    EXPECT_EQ(statsText(WaveformCacheFigures{12345, 1'234'000'000}, german), "1,2 GB used by 12.345 tracks");
}

TEST(WaveformPaneRules, readoutsReadAsExactlyFourCorners)
{
    struct Case {
        const char *text;
        std::array<Readout, 4> corners;
    };
    // Empty pieces are dropped first, then an unknown name becomes "nothing" in its place, and the
    // list is cut or filled up to four. So ",title,artist," starts with title in corner 0, while
    // "Year,album" keeps album in corner 1. Spaces are not trimmed, which makes " year" unknown.
    const Case cases[] = {
        {"", {Readout::nothing, Readout::nothing, Readout::nothing, Readout::nothing}},
        {"year", {Readout::year, Readout::nothing, Readout::nothing, Readout::nothing}},
        {"title,,artist", {Readout::title, Readout::artist, Readout::nothing, Readout::nothing}},
        {",title,artist,", {Readout::title, Readout::artist, Readout::nothing, Readout::nothing}},
        {"Year,album", {Readout::nothing, Readout::album, Readout::nothing, Readout::nothing}},
        {" year,album", {Readout::nothing, Readout::album, Readout::nothing, Readout::nothing}},
        {"genre,format,loudness,bpmAndKey,year,album", {Readout::genre, Readout::format, Readout::loudness, Readout::bpmAndKey}},
        {"quality,year,album,timeLeft", {Readout::quality, Readout::year, Readout::album, Readout::timeLeft}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseReadouts(QString(c.text)), c.corners) << c.text;
}

TEST(WaveformPaneRules, readoutsWriteBackAsTheyRead)
{
    // An empty list gives an empty text, which reads back as four corners showing nothing.
    EXPECT_EQ(joinReadouts({}), "");
    EXPECT_EQ(joinReadouts({WaveformReadouts::defaultSelection.begin(), WaveformReadouts::defaultSelection.end()}),
              "quality,year,album,timeLeft");
    const auto &all = WaveformReadouts::allCases;
    for (size_t i = 0; i < all.size(); ++i) {
        // The offsets wrap round the list, so over the whole loop each readout is tried in each of
        // the four corners.
        const std::array<Readout, 4> corners{all[i], all[(i + 5) % all.size()], all[(i + 7) % all.size()],
                                       all[(i + 11) % all.size()]};
        EXPECT_EQ(parseReadouts(joinReadouts({corners.begin(), corners.end()})), corners) << i;
    }
    // The text is read into four corners, one is replaced and all four are written. The unused
    // ones have to be written as "nothing", because an empty piece would be dropped on reading and
    // shift the later corners.
    EXPECT_EQ(withCorner(QString("year"), 1, Readout::artist), "year,artist,nothing,nothing");
    // Here the unknown name is lost: changing any corner rewrites the whole text.
    EXPECT_EQ(withCorner(QString("bogus,album"), 3, Readout::loudness), "nothing,album,nothing,loudness");
}

TEST(WaveformPaneRules, theSampleWaveformFollowsItsRecipe)
{
    const Waveform &sample = sampleWaveform();
    // The addresses are compared, not the contents: both calls return the same object.
    EXPECT_EQ(&sample, &sampleWaveform()) << "made once";
    ASSERT_EQ(sample.channels, 1);
    EXPECT_TRUE(sample.isComplete());
    EXPECT_FALSE(sample.loudness || sample.samplePeak || sample.cutoff || sample.music);

    // Column 0: e = 0.35, a = 0.75, so v = 0.2625; w = 0.55, m = 0.3, k = 0.2 and the sine 0.
    const float v0 = float(0.2625);
    EXPECT_EQ(sample.maxs[0][0], v0);
    EXPECT_EQ(sample.mins[0][0], v0 * -0.94f);
    EXPECT_EQ(sample.rms[0][0], v0 * 0.55f);
    // The values are compared exactly in single precision, so the grouping of the products counts;
    // another order could differ in the last bit.
    EXPECT_EQ(sample.bands[0], (BandLevels{0.8f * (0.55f * v0), 0.3f * v0, 0.12f * v0}));

    // Column 2048 (t = 0.5): in the breakdown and a loud section, highs at full factor.
    const double t = 0.5;
    // The sine of 1.5 pi is -1 and its size 1, so e is 1 and the level equals a.
    const double e = 0.35 + 0.65 * std::abs(std::sin(std::numbers::pi * t * 3));
    const double a = 0.75 + 0.25 * std::sin(0.37 * 2048) * std::sin(0.071 * 2048);
    const float v = float(a * e);
    EXPECT_EQ(sample.maxs[0][2048], v);
    // The sine of 3.5 pi is -1 too, which gives the highs 0.12 + 0.1 = 0.22. Compared with column
    // 0, the lows drop from 0.55 to 0.1 and the mids rise from 0.3 to 0.5.
    const float h = float(0.12 + 0.1 * std::abs(std::sin(std::numbers::pi * t * 7)));
    EXPECT_EQ(sample.bands[2048], (BandLevels{0.8f * (0.1f * v), 0.5f * v, h * v}));

    // Column 409 (t just under 0.1): the intro's quiet factor.
    const double t409 = 409 / 4096.0;
    // The factor 0.3 applies to the sine part only, and the base 0.35 stays whole. Here e is about
    // 0.51, where the full factor would give about 0.88. Column 409 is the last one below a tenth,
    // since 410 / 4096 is just above it.
    const double e409 = 0.35 + 0.65 * std::abs(std::sin(std::numbers::pi * t409 * 3)) * 0.3;
    const double a409 = 0.75 + 0.25 * std::sin(0.37 * 409) * std::sin(0.071 * 409);
    EXPECT_EQ(sample.maxs[0][409], float(a409 * e409));
}

TEST(WaveformPaneRules, withNothingLoadedThePreviewShowsTheSample)
{
    const WaveformLook look = lookOf(WaveformStyle::color, WaveformColor::green);
    const WaveformWellView inputs =
        previewInputs({}, look, {Readout::title, Readout::loudness, Readout::elapsedAndTotal, Readout::nothing});
    EXPECT_TRUE(inputs.hasTrack);
    EXPECT_EQ(inputs.look, look);
    // 0.4 of the 309 seconds is 123.6, the position the expected readouts below are made with.
    EXPECT_DOUBLE_EQ(inputs.progress, 0.4);
    EXPECT_EQ(inputs.duration, 309);
    ASSERT_TRUE(inputs.waveform);
    EXPECT_EQ(*inputs.waveform, sampleWaveform());
    const Track sample = sampleTrack();
    EXPECT_EQ(inputs.readouts[0], WaveformReadouts::text(Readout::title, sample, -9.2, 123.6, 309));
    EXPECT_EQ(inputs.readouts[1], WaveformReadouts::text(Readout::loudness, sample, -9.2, 123.6, 309));
    EXPECT_EQ(inputs.readouts[2], WaveformReadouts::text(Readout::elapsedAndTotal, sample, -9.2, 123.6, 309));
    EXPECT_EQ(inputs.readouts[3], std::nullopt);
    // The checks above use the same formatter as the preview, so this one pins an actual text.
    EXPECT_EQ(inputs.readouts[0], QString("Saltwater (Extended Mix)"));
    ASSERT_TRUE(inputs.onSeek);
}

TEST(WaveformPaneRules, theSampleTrackIsTaggedLikeARealRelease)
{
    const Track sample = sampleTrack();
    EXPECT_EQ(sample.url, QUrl::fromLocalFile("/Saltwater.mp3"));
    EXPECT_EQ(sample.artist, QString("Orla Vennick"));
    EXPECT_EQ(sample.album, QString("Saltwater EP"));
    EXPECT_EQ(sample.genre, QString("House"));
    EXPECT_EQ(sample.year, QString("2024"));
    EXPECT_EQ(sample.bpm, 123);
    EXPECT_EQ(sample.key, QString("9A"));
    EXPECT_EQ(sample.bitrate, 320);
    EXPECT_EQ(sample.sampleRate, 44100);
    EXPECT_FALSE(sample.duration || sample.size || sample.dateAdded || sample.isLossless);
    // The sample has a bitrate and is not marked lossless, so its quality starts with the bitrate.
    EXPECT_EQ(previewInputs({}, WaveformLook(), {Readout::quality, Readout::bpmAndKey, Readout::nothing, Readout::nothing}).readouts[0],
              QString("320 kbps · 44.1 kHz"));
}

TEST(WaveformPaneRules, aLoadedTrackShowsAsItPlays)
{
    WaveformPreviewSource source;
    source.loaded = Track(QUrl::fromLocalFile("/m/a.mp3"), 0, QString("Amy"), QString("One"));
    source.duration = 200;
    source.currentTime = 50;
    source.loudness = -12;
    const WaveformWellView playing = previewInputs(source, WaveformLook(), {Readout::artist, Readout::loudness, Readout::nothing, Readout::nothing});
    EXPECT_TRUE(playing.hasTrack);
    EXPECT_FALSE(playing.waveform) << "not analysed yet";
    EXPECT_DOUBLE_EQ(playing.progress, 0.25);
    EXPECT_EQ(playing.readouts[0], QString("Amy"));
    // A loaded track brings its own loudness, position and duration; none of the sample's figures
    // are mixed in.
    EXPECT_EQ(playing.readouts[1], WaveformReadouts::text(Readout::loudness, *source.loaded, -12, 50, 200));

    source.duration = 0;
    // Without a duration there is nothing to divide by, and the playhead rests at the sample's 0.4
    // even though a track is loaded. The well's own progress gives 0 in that case.
    EXPECT_DOUBLE_EQ(previewInputs(source, WaveformLook(), {}).progress, 0.4);
}

} // namespace moravel::WaveformPaneRules
