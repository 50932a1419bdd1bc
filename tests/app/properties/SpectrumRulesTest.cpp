#include "app/properties/SpectrumRules.h"

#include <gtest/gtest.h>

using namespace moravel;

// Inside the namespace under test rather than using it: test files are compiled several to a
// unit, and a using-directive would carry its names into the files after this one.
namespace moravel::SpectrumRules {

namespace {

Track measuredTrack(std::optional<double> cutoff = {}, std::optional<bool> lossless = {}, std::optional<double> sampleRate = 44100)
{
    Track t(QUrl::fromLocalFile("/music/Night Drive.flac"), 0);
    t.cutoff = cutoff;
    t.isLossless = lossless;
    t.sampleRate = sampleRate;
    return t;
}

std::vector<QString> labels(double sampleRate)
{
    std::vector<QString> out;
    for (const Tick &tick : frequencyTicks(sampleRate))
        out.push_back(tick.label);
    return out;
}

} // namespace

TEST(SpectrumRules, ticksStopBelowTheTopOfTheRange)
{
    struct Case {
        double sampleRate;
        std::vector<QString> labels;
    } cases[] = {
        {44100, {"5 kHz", "10 kHz", "15 kHz", "20 kHz"}},
        {48000, {"5 kHz", "10 kHz", "15 kHz", "20 kHz"}},
        // The top is 20 kHz itself: no tick there.
        {40000, {"5 kHz", "10 kHz", "15 kHz"}},
        {96000, {"10 kHz", "20 kHz", "30 kHz", "40 kHz"}},
        {192000, {"20 kHz", "40 kHz", "60 kHz", "80 kHz"}},
        {8000, {}},
        {0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(labels(c.sampleRate), c.labels) << c.sampleRate;

    // 20 kHz of a 22,050 Hz top sits a little below the top edge.
    const std::vector<Tick> ticks = frequencyTicks(44100);
    EXPECT_DOUBLE_EQ(ticks.back().y, 1 - 20000.0 / 22050);
    EXPECT_DOUBLE_EQ(ticks.front().y, 1 - 5000.0 / 22050);
}

TEST(SpectrumRules, theVerdictPrefersTheQualityMessageThenTheCutoff)
{
    struct Case {
        Track track;
        std::optional<double> spectrogramCutoff;
        double sampleRate;
        QString verdict;
    } cases[] = {
        // A lossless file whose highs stop at 16 kHz: the quality message.
        {measuredTrack({}, true), 16000, 44100, "Highs stop at 16.0 kHz, like a 128 kbps MP3. It may be the master."},
        // The same cutoff on a file of unknown kind: only where the sound stops.
        {measuredTrack(), 16000, 44100, "Nothing above 16.0 kHz"},
        {measuredTrack(), 21500, 48000, "Nothing above 21.5 kHz"},
        // The track's own cutoff wins over the spectrogram's.
        {measuredTrack(19500), 16000, 44100, "Nothing above 19.5 kHz"},
        {measuredTrack(16500, true), 21000, 44100, "Highs stop at 16.5 kHz, like a 128 kbps MP3. It may be the master."},
        // At or above half the rate, or none at all: the top is reached.
        {measuredTrack(), 22050, 44100, "Sound reaches the top of the range"},
        {measuredTrack(), std::nullopt, 44100, "Sound reaches the top of the range"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(verdictText(c.track, c.spectrogramCutoff, c.sampleRate), c.verdict) << c.verdict.toStdString();
}

TEST(SpectrumRules, theCutoffLineIsDangerOnlyForACutShortFile)
{
    EXPECT_EQ(cutoffLine(measuredTrack(), 16000, 44100), (CutoffLine{1 - 16000 / 22050.0, ThemeColour::inkMuted}));
    EXPECT_EQ(cutoffLine(measuredTrack({}, true), 16000, 44100), (CutoffLine{1 - 16000 / 22050.0, ThemeColour::danger}));
    EXPECT_EQ(cutoffLine(measuredTrack(11025), 16000, 44100), (CutoffLine{0.5, ThemeColour::inkMuted})) << "the track's own cutoff";
    EXPECT_EQ(cutoffLine(measuredTrack(), 22050, 44100), std::nullopt) << "exactly half the rate";
    EXPECT_EQ(cutoffLine(measuredTrack(), std::nullopt, 44100), std::nullopt);
}

TEST(SpectrumRules, timeLabelsAreQuartersOfTheDuration)
{
    EXPECT_EQ(timeLabels(200), (std::array<QString, 5>{"0:00", "0:50", "1:40", "2:30", "3:20"}));
    EXPECT_EQ(timeLabels(4000), (std::array<QString, 5>{"0:00", "16:40", "33:20", "50:00", "1:06:40"}));
    EXPECT_EQ(timeLabels(0.01), (std::array<QString, 5>{"0:00", "0:00", "0:00", "0:00", "0:00"}));
}

TEST(SpectrumRules, theImageIsThePixelBytesTopRowFirst)
{
    const int columns = 3;
    std::vector<std::uint8_t> pixels(size_t(columns) * Spectrogram::height * 4, 255);
    // Column 1 of the top row and column 2 of the bottom row.
    const auto set = [&](int column, int row, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const size_t at = (size_t(row) * columns + size_t(column)) * 4;
        pixels[at] = r;
        pixels[at + 1] = g;
        pixels[at + 2] = b;
    };
    set(1, 0, 10, 20, 30);
    set(2, Spectrogram::height - 1, 200, 100, 0);
    const QImage image = makeImage(columns, pixels);
    ASSERT_EQ(image.size(), QSize(3, 512));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(10, 20, 30));
    EXPECT_EQ(image.pixelColor(2, 511), QColor(200, 100, 0));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_FALSE(image.hasAlphaChannel());

    EXPECT_TRUE(makeImage(0, {}).isNull());
    pixels.pop_back();
    EXPECT_TRUE(makeImage(columns, pixels).isNull()) << "bytes that are not columns × 512 pixels";
}

TEST(SpectrumRules, theLegendRunsThroughThePaletteAndTheLabelNamesTheTrack)
{
    const std::array<QColor, 6> colours = legendColours();
    for (int i = 0; i < 6; ++i) {
        const Spectrogram::Colour &c = Spectrogram::palette()[size_t(i * 51)];
        EXPECT_EQ(colours[size_t(i)], QColor(c[0], c[1], c[2])) << i;
    }
    EXPECT_EQ(accessibleLabel(measuredTrack(), "Nothing above 16 kHz"), "Spectrum of Night Drive. Nothing above 16 kHz");
}

} // namespace moravel::SpectrumRules
