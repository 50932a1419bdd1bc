// The bar image, pixel for pixel. The golden renders are 6 × 20 points at scale 1: columns 0–3
// analysed, 4–5 not yet. Every analysed column holds min −0.5, max 0.5 and RMS 0.25, so the
// peak 0.5 gives gain 2: the envelope spans −1…1 and the body ±0.5 of the amplitude.
//   mirrored: mid 10, amplitude 6: envelope y 4…16, body 7…13; dashed line on y 9.5…10.5
//   half:     base 4, amplitude 12: envelope y 4…16, body 4…10; dashed line on y 4…5
// Rows count from the top: y = 20 − row. Pixels are premultiplied ARGB.
#include "app/waveform/WaveformBars.h"

#include "core/display/WaveformShades.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

using namespace moravel;

// Inside the namespace under test rather than using it: test files are compiled several to a
// unit, and a using-directive would carry its names into the files after this one.
namespace moravel::WaveformBars {

namespace {

HexColour hex(const char *text) { return *HexColour::parse(QString::fromLatin1(text)); }

// Colours picked so that the results can be worked by hand; one column colour of each scheme
// falls short of contrast 3 against its well and is moved.
WaveformPalette lightPalette()
{
    WaveformPalette p;
    p.well = hex("#E4E3DF");
    // The high colour has contrast 2.42 on this well: three 1/20 steps toward black reach
    // 3.0, so it is drawn at 0.85 of itself: #5F7ABE (95.2, 122.4, 190.4).
    p.spectrum = {hex("#C03020"), hex("#208040"), hex("#7090E0")};
    p.bands = {hex("#2060C0"), hex("#C07010"), hex("#303030")};
    p.presets = {hex("#2060C0"), hex("#C07010"), hex("#108090"), hex("#208040"), hex("#6040C0"), hex("#505050")};
    p.peak = QColor(0x90, 0x90, 0x90);
    return p;
}

WaveformPalette darkPalette()
{
    WaveformPalette p;
    p.well = hex("#0C0C0E");
    p.spectrum = {hex("#FF5040"), hex("#40D070"), hex("#4080FF")};
    p.bands = {hex("#4080FF"), hex("#F0A040"), hex("#F0F0F0")};
    // Blue has contrast 1.96 on this well: four 1/20 steps toward white reach 3.0, each
    // component c becoming c + (255 − c) × 0.2: #4D6699 (76.6, 102.2, 153.4).
    p.presets = {hex("#204080"), hex("#F2A03D"), hex("#2CC6DE"), hex("#4FCB7A"), hex("#9A7BFF"), hex("#A3A3AA")};
    p.peak = QColor(0x60, 0x60, 0x68);
    return p;
}

// Waveform columns [0, analysed) filled with the levels above and the given bands.
Waveform partlyAnalysed(int analysed, BandLevels bands)
{
    Waveform w(1);
    for (int i = 0; i < analysed; ++i) {
        w.mins[0][size_t(i)] = -0.5f;
        w.maxs[0][size_t(i)] = 0.5f;
        w.rms[0][size_t(i)] = 0.25f;
        w.bands[size_t(i)] = bands;
        w.filled[size_t(i)] = true;
    }
    return w;
}

// Columns 0–3 of 6: waveform columns below ⌊4 × 4096 ÷ 6⌋ = 2730.
constexpr int fourOfSix = 2730;

std::uint32_t pixelAt(const QImage &image, int x, int row)
{
    return reinterpret_cast<const std::uint32_t *>(image.constScanLine(row))[x];
}

// Compares an image with column profiles written top to bottom, one character per pixel.
::testing::AssertionResult matches(const QImage &image, const std::vector<std::string> &columns,
                                   const std::map<char, std::uint32_t> &legend)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "no image";
    if (image.width() != int(columns.size()) || image.height() != int(columns[0].size()))
        return ::testing::AssertionFailure() << "size " << image.width() << " × " << image.height();
    for (int x = 0; x < image.width(); ++x) {
        for (int row = 0; row < image.height(); ++row) {
            const char symbol = columns[size_t(x)][size_t(row)];
            const std::uint32_t expected = symbol == '.' ? 0 : legend.at(symbol);
            if (pixelAt(image, x, row) != expected)
                return ::testing::AssertionFailure()
                       << "pixel " << x << ", row " << row << " is " << std::hex << pixelAt(image, x, row) << " not "
                       << expected << " ('" << symbol << "')";
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult near(const HexColour &a, const HexColour &b)
{
    if (std::abs(a.red() - b.red()) < 1e-6 && std::abs(a.green() - b.green()) < 1e-6 && std::abs(a.blue() - b.blue()) < 1e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.hexText().toStdString() << " is not " << b.hexText().toStdString();
}

const BandLevels highOnly{0, 0, 0.2f};
const BandLevels lowOnly{0.2f, 0, 0};
const BandLevels allThree{0.1f, 0.1f, 0.1f};

} // namespace

TEST(WaveformBars, goldenRenders)
{
    // E: the column colour at 0.75, B: at 1; L, M, H: the band colours; d: the line colour
    // over half a pixel (mirrored), D: over a whole one (half).
    const std::string mirroredBars = "....EEEBBBBBBEEE....";
    const std::string halfBars = "....EEEEEEBBBBBB....";
    // Stacked bands, mirrored: low ±6, mid ±4, high ±2 around y 10 (each band a third of
    // the reference, the 98th percentile of the equal columns); half: high to 16, mid to 12,
    // low to 8, drawn in that order from the base.
    const std::string mirroredBands = "....LLMMHHHHMMLL....";
    const std::string halfBands = "....HHHHMMMMLLLL....";
    const std::string mirroredLine = ".........dd.........";
    const std::string halfLine = "...............D....";

    const struct {
        const char *name;
        WaveformStyle style;
        bool half;
        bool dark;
        BandLevels bands;
        std::map<char, std::uint32_t> legend;
    } cases[] = {
        // rgb, high band only: the spectrum's high colour, moved for contrast on the light well.
        {"rgb mirrored light", WaveformStyle::rgb, false, false, highOnly,
         {{'E', 0xBF475C8F}, {'B', 0xFF5F7ABE}, {'d', 0x80484848}}},
        {"rgb half light", WaveformStyle::rgb, true, false, highOnly,
         {{'E', 0xBF475C8F}, {'B', 0xFF5F7ABE}, {'D', 0xFF909090}}},
        {"rgb mirrored dark", WaveformStyle::rgb, false, true, highOnly,
         {{'E', 0xBF3060BF}, {'B', 0xFF4080FF}, {'d', 0x80303034}}},
        {"rgb half dark", WaveformStyle::rgb, true, true, highOnly,
         {{'E', 0xBF3060BF}, {'B', 0xFF4080FF}, {'D', 0xFF606068}}},
        // color (blue), low band only: the base colour itself, moved for contrast on the dark well.
        {"color mirrored light", WaveformStyle::color, false, false, lowOnly,
         {{'E', 0xBF184890}, {'B', 0xFF2060C0}, {'d', 0x80484848}}},
        {"color half light", WaveformStyle::color, true, false, lowOnly,
         {{'E', 0xBF184890}, {'B', 0xFF2060C0}, {'D', 0xFF909090}}},
        {"color mirrored dark", WaveformStyle::color, false, true, lowOnly,
         {{'E', 0xBF394D73}, {'B', 0xFF4D6699}, {'d', 0x80303034}}},
        {"color half dark", WaveformStyle::color, true, true, lowOnly,
         {{'E', 0xBF394D73}, {'B', 0xFF4D6699}, {'D', 0xFF606068}}},
        // threeBands: opaque band colours, never moved for contrast.
        {"threeBands mirrored light", WaveformStyle::threeBands, false, false, allThree,
         {{'L', 0xFF2060C0}, {'M', 0xFFC07010}, {'H', 0xFF303030}, {'d', 0x80484848}}},
        {"threeBands half light", WaveformStyle::threeBands, true, false, allThree,
         {{'L', 0xFF2060C0}, {'M', 0xFFC07010}, {'H', 0xFF303030}, {'D', 0xFF909090}}},
        {"threeBands mirrored dark", WaveformStyle::threeBands, false, true, allThree,
         {{'L', 0xFF4080FF}, {'M', 0xFFF0A040}, {'H', 0xFFF0F0F0}, {'d', 0x80303034}}},
        {"threeBands half dark", WaveformStyle::threeBands, true, true, allThree,
         {{'L', 0xFF4080FF}, {'M', 0xFFF0A040}, {'H', 0xFFF0F0F0}, {'D', 0xFF606068}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WaveformLook look;
        look.style = c.style;
        look.half = c.half;
        const Waveform w = partlyAnalysed(fourOfSix, c.bands);
        const QImage image = render(&w, 6, 20, 1, 1.0, look, c.dark ? darkPalette() : lightPalette());
        const std::string &bars = c.style == WaveformStyle::threeBands ? (c.half ? halfBands : mirroredBands)
                                                                        : (c.half ? halfBars : mirroredBars);
        const std::string &line = c.half ? halfLine : mirroredLine;
        EXPECT_TRUE(matches(image, {bars, bars, bars, bars, line, line}, c.legend));
    }
}

TEST(WaveformBars, playedCopyIsDrawnAtThirtyPercent)
{
    WaveformLook look; // rgb, mirrored
    const Waveform w = partlyAnalysed(fourOfSix, highOnly);
    const QImage image = render(&w, 6, 20, 1, 0.3, look, darkPalette());
    // Envelope #4080FF at 0.75 × 0.3 = 0.225: alpha 57.4 → 57, 14.4 → 14, 28.8 → 29, 57.4 → 57.
    // Body at 0.3 (alpha 76.5 → 77, 19.2 → 19, 38.4 → 38, 76.5 → 77) over the envelope, which
    // keeps 178 ÷ 255 of itself: 57 → 39.8 → 40, 14 → 9.8 → 10, 29 → 20.2 → 20, 57 → 40.
    // The line #606068 over half a pixel at 0.3: alpha 38.25 → 38; 14.4 → 14, 15.6 → 16.
    EXPECT_TRUE(matches(image,
                        {"....EEEBBBBBBEEE....", "....EEEBBBBBBEEE....", "....EEEBBBBBBEEE....",
                         "....EEEBBBBBBEEE....", ".........dd.........", ".........dd........."},
                        {{'E', 0x390E1D39}, {'B', 0x751D3A75}, {'d', 0x260E0E10}}));
}

TEST(WaveformBars, imageSizeIsWholePixels)
{
    const WaveformLook look;
    EXPECT_TRUE(render(nullptr, 0.4, 20, 2, 1, look, lightPalette()).isNull()) << "0.8 pixels wide";
    EXPECT_TRUE(render(nullptr, 20, 0.4, 2, 1, look, lightPalette()).isNull()) << "0.8 pixels high";
    EXPECT_TRUE(render(nullptr, 0, 0, 2, 1, look, lightPalette()).isNull());
    EXPECT_EQ(render(nullptr, 0.5, 0.5, 2, 1, look, lightPalette()).size(), QSize(1, 1));
    EXPECT_EQ(render(nullptr, 10.7, 5.3, 1.5, 1, look, lightPalette()).size(), QSize(16, 7));
}

TEST(WaveformBars, pixelColumnsMapOntoTheWaveformColumns)
{
    const struct {
        int x, n;
        ColumnRange range;
    } cases[] = {
        {0, 1, {0, 4096}},                           // one bar summarises every column
        {0, 1024, {0, 4}}, {1023, 1024, {4092, 4096}},
        {0, 3, {0, 1365}}, {1, 3, {1365, 2730}}, {2, 3, {2730, 4096}},
        {0, 8192, {0, 1}}, {1, 8192, {0, 1}},        // wider than 4096: each column twice
        {8190, 8192, {4095, 4096}}, {8191, 8192, {4095, 4096}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(columnRange(c.x, c.n), c.range) << c.x << " of " << c.n;
}

TEST(WaveformBars, onePointWideDrawsOneBarOfEveryColumn)
{
    Waveform w(2);
    w.filled.assign(size_t(Waveform::columnCount), true);
    w.maxs[1][4000] = 0.8f; // the only sound, near the end
    w.rms[1][4000] = 0.8f;
    const Drawing d = draw(&w, 1, 20, WaveformLook{}, lightPalette());
    ASSERT_EQ(d.fills.size(), 2u);
    EXPECT_TRUE(d.runs.empty());
    // Gain 1 ÷ 0.8: max 1; the RMS over 2 × 4096 values, one of them 1 after gain: √(1 ÷ 8192).
    EXPECT_EQ(d.fills[0].rect, QRectF(0, 10, 1, 6)) << "envelope from 0 up to full scale";
    const double rms = std::sqrt(1.0 / 8192);
    EXPECT_NEAR(d.fills[1].rect.y(), 10 - rms * 6, 1e-6);
    EXPECT_EQ(d.fills[1].rect.height(), 1) << "2 × 0.011 × 6 points is raised to the 1-point minimum";
}

TEST(WaveformBars, silentTrackDrawsHairlineBarsAtGainOne)
{
    Waveform w(1);
    w.filled.assign(size_t(Waveform::columnCount), true);
    for (bool half : {false, true}) {
        for (WaveformStyle style : {WaveformStyle::rgb, WaveformStyle::color}) {
            WaveformLook look;
            look.style = style;
            look.half = half;
            const Drawing d = draw(&w, 4, 20, look, lightPalette());
            ASSERT_EQ(d.fills.size(), 8u);
            EXPECT_TRUE(d.runs.empty());
            const QRectF expected = half ? QRectF(3, 4, 1, 1) : QRectF(3, 10, 1, 1);
            EXPECT_EQ(d.fills[6].rect, expected) << "envelope";
            EXPECT_EQ(d.fills[7].rect, expected) << "body";
        }
    }
    WaveformLook bands;
    bands.style = WaveformStyle::threeBands;
    const Drawing d = draw(&w, 4, 20, bands, lightPalette());
    EXPECT_TRUE(d.fills.empty()) << "the reference level is 0";
    EXPECT_TRUE(d.runs.empty());
}

TEST(WaveformBars, unanalysedColumnsMakeOneDashedRun)
{
    const Waveform half = partlyAnalysed(2048, lowOnly);
    const Drawing d = draw(&half, 1024, 112, WaveformLook{}, lightPalette());
    ASSERT_EQ(d.fills.size(), 2u * 512);
    EXPECT_EQ(d.fills.back().rect.x(), 511);
    ASSERT_EQ(d.runs.size(), 1u);
    EXPECT_EQ(d.runs[0], (WaveformBars::Run{512, 1024}));
    EXPECT_EQ(d.runY, 56);

    const Waveform noChannels(0);
    for (const Waveform *nothing : {static_cast<const Waveform *>(nullptr), &noChannels}) {
        const Drawing empty = draw(nothing, 300, 48, WaveformLook{}, lightPalette());
        EXPECT_TRUE(empty.fills.empty());
        ASSERT_EQ(empty.runs.size(), 1u);
        EXPECT_EQ(empty.runs[0], (WaveformBars::Run{0, 300}));
    }

    // Dashes of 2 points every 6, each run starting with one, the last one cut at its end.
    Waveform gaps(1);
    for (int i : {0, 1, 2, 3}) // pixel column 0 of 1024 is analysed, the rest is not
        gaps.filled[size_t(i)] = true;
    WaveformLook look;
    look.half = true;
    const QImage image = render(&gaps, 8, 12, 1, 1, look, lightPalette());
    ASSERT_EQ(image.size(), QSize(8, 12));
    std::string dashes;
    for (int x = 0; x < 8; ++x)
        dashes += pixelAt(image, x, 7) == 0 ? '.' : '#';
    EXPECT_EQ(dashes, "###....#") << "the line lies on y 4…5, row 7; column 0 holds a hairline bar";
}

TEST(WaveformBars, seeThroughLineColourKeepsItsAlpha)
{
    WaveformPalette palette = lightPalette();
    palette.peak = QColor(0x80, 0x40, 0x20, 0x80);
    WaveformLook look;
    look.half = true;
    const QImage image = render(nullptr, 2, 12, 1, 1, look, palette);
    // Alpha 128 ÷ 255: premultiplied 64.25 → 64, 32.1 → 32, 16.06 → 16.
    EXPECT_EQ(pixelAt(image, 0, 7), 0x80402010u);
}

TEST(WaveformBars, edgesInsideAPixelCoverItInProportion)
{
    // At scale 1.5 bar 1 spans pixels 1.5…3: half of pixel 1, all of pixel 2.
    WaveformPalette palette = darkPalette();
    WaveformLook look;
    look.style = WaveformStyle::threeBands;
    const Waveform w = partlyAnalysed(Waveform::columnCount, allThree);
    const QImage image = render(&w, 4, 20, 1.5, 1, look, palette);
    // Row 22 is y 4.67…5.33, where only the low band (#4080FF) reaches.
    EXPECT_EQ(pixelAt(image, 2, 22), 0xFF4080FFu);
    // Pixel 1 holds half of bar 0, then half of bar 1 over it. Half of the colour: alpha
    // 127.5 → 128, 32, 64, 127.5 → 128; the second half keeps 127 ÷ 255 of the first:
    // 128 + 64 = 192, 32 + 16 = 48, 64 + 32 = 96, 128 + 64 = 192.
    EXPECT_EQ(pixelAt(image, 1, 22), 0xC03060C0u);
}

TEST(WaveformBars, colourComesFromSmoothedBandsOnly)
{
    // Three columns: lows, highs, lows. With radius 1 the middle one is drawn in the colour of
    // the mean of all three, (0.4 ÷ 3, 0, 0.2 ÷ 3); its bar keeps its own levels.
    Waveform w(1);
    w.filled.assign(size_t(Waveform::columnCount), true);
    for (int i = 0; i < Waveform::columnCount; ++i) {
        const bool middle = i >= 1365 && i < 2730;
        w.bands[size_t(i)] = middle ? BandLevels{0, 0, 0.2f} : BandLevels{0.2f, 0, 0};
        w.maxs[0][size_t(i)] = middle ? 1.0f : 0.5f;
    }
    const WaveformPalette palette = darkPalette();
    const Drawing d = draw(&w, 3, 20, WaveformLook{}, palette);
    ASSERT_EQ(d.fills.size(), 6u);
    const WaveformShades spectrum(palette.spectrum[0], palette.spectrum[1], palette.spectrum[2]);
    const HexColour expected = spectrum.blend(BandLevels{0.4f / 3, 0, 0.2f / 3}).ensuringContrast(palette.well, 3);
    EXPECT_TRUE(near(d.fills[2].colour, expected));
    EXPECT_EQ(d.fills[2].rect, QRectF(1, 10, 1, 6)) << "the middle column's own max reaches full scale";
    EXPECT_EQ(d.fills[0].rect, QRectF(0, 10, 1, 3));
    // The ends see their middle neighbour too: (0.2 + 0) ÷ 2 low, 0.2 ÷ 2 high.
    EXPECT_TRUE(near(d.fills[0].colour, spectrum.blend(BandLevels{0.1f, 0, 0.1f}).ensuringContrast(palette.well, 3)));
}

TEST(WaveformBars, threeBandsCapsColumnsAboveTheReference)
{
    // 99 quiet columns and one loud: the 98th percentile is a quiet one, so the loud column's
    // stack is capped at full scale.
    Waveform w(1);
    for (int i = 0; i < 100; ++i) {
        w.filled[size_t(i)] = true;
        w.maxs[0][size_t(i)] = 1;
        w.bands[size_t(i)] = i == 50 ? BandLevels{0.9f, 0.9f, 0.9f} : BandLevels{0.1f, 0.1f, 0.1f};
    }
    WaveformLook look;
    look.style = WaveformStyle::threeBands;
    // 4096 points: pixel column i shows waveform column i alone.
    const Drawing d = draw(&w, 4096, 20, look, lightPalette());
    std::vector<Fill> loud;
    for (const Fill &f : d.fills)
        if (f.rect.x() == 50)
            loud.push_back(f);
    ASSERT_EQ(loud.size(), 3u);
    EXPECT_EQ(loud[0].rect, QRectF(50, 4, 1, 12)) << "low, outermost, capped at ±6";
    EXPECT_EQ(loud[0].colour, lightPalette().bands[0]);
    EXPECT_EQ(loud[1].rect, QRectF(50, 4, 1, 12)) << "mid + high reach the reference too";
    EXPECT_EQ(loud[2].colour, lightPalette().bands[2]);
}

TEST(WaveformBars, customColourMattersOnlyToTheColorStyle)
{
    const Waveform w = partlyAnalysed(Waveform::columnCount, lowOnly);
    for (WaveformStyle style : WaveformStyles::allCases) {
        WaveformLook a;
        a.style = style;
        a.colour = WaveformColor::custom;
        a.custom = hex("#20A040");
        WaveformLook b = a;
        b.custom = hex("#A02040");
        const bool same = render(&w, 8, 20, 1, 1, a, lightPalette()) == render(&w, 8, 20, 1, 1, b, lightPalette());
        EXPECT_EQ(same, style != WaveformStyle::color) << WaveformStyles::rawValue(style).toStdString();
    }
}

} // namespace moravel::WaveformBars
