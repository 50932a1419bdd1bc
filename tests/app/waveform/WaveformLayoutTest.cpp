// Where the waveform view's parts go and what its texts say. Frames are in the view's own
// space: origin bottom-left, y up.
#include "app/waveform/WaveformLayout.h"
#include "tests/support/NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace moravel;
using test::infinity;
using test::notANumber;

// Inside the namespace under test rather than using it: test files are compiled several to a
// unit, and a using-directive would carry its names into the files after this one.
namespace moravel::WaveformLayout {

namespace {

// Only the filled flags are set, since the layout functions tested here look at progress and not
// at bar heights. The loop has no bound check, so columns must not exceed 4096, the count that
// makes a waveform complete.
Waveform filledUpTo(int columns)
{
    Waveform w(2);
    for (int i = 0; i < columns; ++i)
        w.filled[size_t(i)] = true;
    return w;
}

} // namespace

TEST(WaveformLayout, playheadSplitsPlayedFromUpcoming)
{
    const QSizeF size(800, 112);
    // The boundary is the progress held to 0..1 times the width: 0.25 × 800 = 200, and 1.7 becomes
    // 1, so 800. Infinity gives 0 rather than 800, so finiteness has to be settled before the
    // clamping.
    const struct {
        double progress;
        double x; // the boundary
    } cases[] = {
        {0.25, 200}, {-0.5, 0}, {1.7, 800}, {0, 0}, {1, 800},
        {notANumber, 0}, {infinity, 0}, {-infinity, 0}, // not a finite number: counts as 0
    };
    for (const auto &c : cases) {
        const Playhead p = playhead(size, c.progress, true);
        EXPECT_EQ(p.playedClip, QRectF(0, 0, c.x, 112)) << c.progress;
        EXPECT_EQ(p.upcomingClip, QRectF(c.x, 0, 800 - c.x, 112)) << c.progress;
        // The line is centred on the boundary and is not held inside the view: at progress 0 it
        // starts at -1, at progress 1 it ends at 801.
        EXPECT_EQ(p.line, QRectF(c.x - 1, 0, 2, 112)) << c.progress;
        EXPECT_TRUE(p.showsLine);
    }
    // The progress of 0.5 is ignored without a track, so the upcoming clip has to take the whole
    // width or half the bars would vanish.
    const Playhead none = playhead(size, 0.5, false);
    EXPECT_EQ(none.playedClip.width(), 0) << "without a track nothing counts as played";
    EXPECT_EQ(none.upcomingClip, QRectF(0, 0, 800, 112));
    EXPECT_FALSE(none.showsLine);
}

TEST(WaveformLayout, statusTellsHowFarTheAnalysisHasCome)
{
    const Waveform quarter = filledUpTo(1024);
    const Waveform complete = filledUpTo(4096);
    // 4095 of 4096 columns is 99.98%. Rounding would show 100% while a column is still missing.
    const Waveform almost = filledUpTo(4095);
    EXPECT_EQ(statusText(true, nullptr), QString("Analyzing"));
    EXPECT_EQ(statusText(true, &quarter), QString("Analyzing 25%"));
    EXPECT_EQ(statusText(true, &almost), QString("Analyzing 99%")) << "cut toward zero";
    EXPECT_EQ(statusText(true, &complete), std::nullopt);
    EXPECT_EQ(statusText(false, &quarter), std::nullopt);
    EXPECT_EQ(statusText(false, nullptr), std::nullopt);
    // A waveform filled in the middle but not at the start: its percent counts every filled
    // column, its frontier the first gap.
    Waveform gap = filledUpTo(2048);
    gap.filled[0] = false;
    // 2047 of 4096 columns are filled, 49.98%, cut to 49. The frontier is 0 because column 0 is
    // the first gap, however much is filled after it.
    EXPECT_EQ(statusText(true, &gap), QString("Analyzing 49%"));
    EXPECT_EQ(frontier(800, &gap), 0);
}

TEST(WaveformLayout, statusSitsRightOfTheAnalysedPart)
{
    const Waveform quarter = filledUpTo(1024);
    const Waveform complete = filledUpTo(4096);
    // The first gap is column 1024, and 1024 / 4096 × 800 = 200. A complete waveform has no gap
    // and gives 0, not 800, the same as no waveform at all.
    EXPECT_EQ(frontier(800, &quarter), 200);
    EXPECT_EQ(frontier(800, nullptr), 0);
    EXPECT_EQ(frontier(800, &complete), 0);

    const QSizeF label(90, 14);
    // The label starts 8 points right of the frontier, 200 + 8 = 208. From 750 it would end at
    // 848, so it is pulled back to 800 - 8 - 90 = 702. In a view 60 wide that sum is -38, and the
    // left limit of 0 wins even though the label then runs past the right edge.
    EXPECT_EQ(statusFrame(800, label, 200), QRectF(208, 6, 90, 14));
    EXPECT_EQ(statusFrame(800, label, 0), QRectF(8, 6, 90, 14)) << "no waveform yet";
    EXPECT_EQ(statusFrame(800, label, 750), QRectF(702, 6, 90, 14)) << "kept 8 points from the right edge";
    EXPECT_EQ(statusFrame(60, label, 0), QRectF(0, 6, 90, 14)) << "never left of 0";
}

TEST(WaveformLayout, bottomLeftChipPushesTheStatusRight)
{
    const QRectF status(8, 6, 90, 14);
    const QRectF chip = chipFrame(WaveformCornerTexts::bottomLeft, QSizeF(800, 112), QSizeF(60, 14));
    EXPECT_EQ(chip, QRectF(6, 6, 70, 16));
    // The chip ends at 6 + 70 = 76 and the status starts at 8, so they overlap and the status
    // moves to 76 + 8 = 84.
    EXPECT_EQ(statusClearOfChip(status, chip), QRectF(84, 6, 90, 14)) << "8 points right of the chip";
    EXPECT_EQ(statusClearOfChip(status, std::nullopt), status);
    const QRectF far(300, 6, 90, 14);
    EXPECT_EQ(statusClearOfChip(far, chip), far);
    // This status starts exactly at the chip's right edge, 76. It stays there without the 8-point
    // gap, because the gap is only applied once the two overlap.
    const QRectF touching(76, 6, 90, 14);
    EXPECT_EQ(statusClearOfChip(touching, chip), touching) << "touching is not overlapping";
}

TEST(WaveformLayout, chipsSitInTheirCorners)
{
    const QSizeF view(800, 112);
    const QSizeF text(100, 14);
    // Each chip is (w + 10) × (h + 2), 6 points in from its corner.
    EXPECT_EQ(chipFrame(WaveformCornerTexts::topLeft, view, text), QRectF(6, 90, 110, 16));
    // Right-hand chips start at 800 - 6 - 110 = 684. With y pointing up, the top ones start at 112
    // - 6 - 16 = 90.
    EXPECT_EQ(chipFrame(WaveformCornerTexts::topRight, view, text), QRectF(684, 90, 110, 16));
    EXPECT_EQ(chipFrame(WaveformCornerTexts::bottomLeft, view, text), QRectF(6, 6, 110, 16));
    EXPECT_EQ(chipFrame(WaveformCornerTexts::bottomRight, view, text), QRectF(684, 6, 110, 16));
    // This frame is relative to the chip, not the view: the 10 extra points of width and 2 of
    // height are split evenly around the text.
    EXPECT_EQ(chipTextFrame(text), QRectF(5, 1, 100, 14));

    EXPECT_TRUE(showsChip(true, QString("2019")));
    EXPECT_FALSE(showsChip(true, QString("")));
    EXPECT_FALSE(showsChip(true, std::nullopt));
    EXPECT_FALSE(showsChip(false, QString("2019")));
}

TEST(WaveformLayout, hoverShowsTheTimeUnderThePointer)
{
    // The pointer's x is held to 0..800, so a drag outside keeps its line at the nearer edge. A
    // missing pointer, track, duration or width gives no line.
    EXPECT_EQ(hoverLineX(400, true, 300, 800), 400);
    EXPECT_EQ(hoverLineX(-50, true, 300, 800), 0) << "a drag past the left edge";
    EXPECT_EQ(hoverLineX(900, true, 300, 800), 800);
    EXPECT_EQ(hoverLineX(std::nullopt, true, 300, 800), std::nullopt);
    EXPECT_EQ(hoverLineX(400, false, 300, 800), std::nullopt);
    EXPECT_EQ(hoverLineX(400, true, 0, 800), std::nullopt) << "nothing loaded yet";
    EXPECT_EQ(hoverLineX(400, true, 300, 0), std::nullopt);

    // The time is x / width × duration: 400 / 800 × 300 = 150 seconds, or 2:30. Fractions of a
    // second are cut, so 3725.9 reads 1:02:05. The spaces around the time are part of the text.
    EXPECT_EQ(hoverText(400, 800, 300), QString(" 2:30 "));
    EXPECT_EQ(hoverText(0, 800, 300), QString(" 0:00 "));
    EXPECT_EQ(hoverText(800, 800, 300), QString(" 5:00 ")) << "the full duration at the right edge";
    EXPECT_EQ(hoverText(800, 800, 3725.9), QString(" 1:02:05 "));
    EXPECT_EQ(hoverLine(400, 112), QRectF(400, 0, 1, 112));

    const QSizeF view(800, 112);
    const QSizeF label(40, 16);
    // Centring gives 400 - 20 = 380. At x 5 that would be -15, held to 0, and at 795 it would be
    // 775, held to 800 - 40 = 760.
    EXPECT_EQ(hoverLabelFrame(400, view, label), QRectF(380, 90, 40, 16)) << "centred, 6 below the top";
    EXPECT_EQ(hoverLabelFrame(5, view, label), QRectF(0, 90, 40, 16));
    EXPECT_EQ(hoverLabelFrame(795, view, label), QRectF(760, 90, 40, 16));
}

TEST(WaveformLayout, pressesSeekWithinTheTrack)
{
    // Unlike the hover line, seeking takes no duration, so a press can yield a fraction before the
    // duration is known.
    EXPECT_EQ(seekFraction(200, 800, true), 0.25);
    EXPECT_EQ(seekFraction(-30, 800, true), 0.0);
    EXPECT_EQ(seekFraction(1000, 800, true), 1.0);
    EXPECT_EQ(seekFraction(200, 800, false), std::nullopt);
    EXPECT_EQ(seekFraction(200, 0, true), std::nullopt);
    EXPECT_EQ(accessibilityLabel(true), "Waveform. Click to seek");
    EXPECT_EQ(accessibilityLabel(false), "Waveform. No track loaded");
}

TEST(WaveformLayout, framesFlipIntoTheWidgetsSpace)
{
    // The new y is height - y - rectangle height: 112 - 6 - 16 = 90. Flipping twice gives the
    // first frame back.
    EXPECT_EQ(flipped(QRectF(6, 6, 70, 16), 112), QRectF(6, 90, 70, 16));
    EXPECT_EQ(flipped(QRectF(0, 0, 10, 112), 112), QRectF(0, 0, 10, 112));
}

TEST(WaveformLayout, onlyWhatChangedIsRedone)
{
    WaveformWellView current;
    WaveformWellView next;
    next.hasTrack = true;
    next.waveform = filledUpTo(100);
    // The call compares the two and then copies next into current, so every later expectation is
    // measured against the inputs of the call before it.
    EXPECT_EQ(update(current, next), (Steps{true, true, true, true})) << "a new track";
    EXPECT_TRUE(current.hasTrack);

    int renders = 0;
    for (int i = 1; i <= 100; ++i) {
        next.progress = i / 100.0;
        // The text differs on each pass, which is what makes the chips due again. The width of 2
        // is a minimum, so the last pass simply gets three digits.
        next.readouts.texts[3] = QString("\u22123:%1").arg(i, 2, 10, QLatin1Char('0'));
        const Steps steps = update(current, next);
        renders += steps.rebuild;
        EXPECT_TRUE(steps.layoutPlayhead);
        EXPECT_TRUE(steps.layoutChips);
        EXPECT_FALSE(steps.updateStatus);
    }
    EXPECT_EQ(renders, 0) << "playing moves the playhead and the time, and renders nothing";

    EXPECT_EQ(update(current, next), Steps{}) << "the same inputs again";
    next.progress = notANumber;
    EXPECT_TRUE(update(current, next).layoutPlayhead);
    // The first call already copied the value into current, yet the playhead is due again because
    // the comparison of two NaNs is false.
    EXPECT_TRUE(update(current, next).layoutPlayhead) << "not a number never equals itself";

    next.progress = 0.5;
    // Puts a finite progress back into both sides. A NaN left there would keep the playhead step
    // set in the comparisons that follow.
    update(current, next);
    next.waveform = filledUpTo(200);
    EXPECT_EQ(update(current, next), (Steps{true, true, true, true})) << "the analysis grew";
    next.look.half = true;
    EXPECT_EQ(update(current, next), (Steps{true, false, false, true})) << "a new look";
    next.look.custom = HexColour(0.1, 0.2, 0.3);
    EXPECT_TRUE(update(current, next).rebuild) << "even a custom colour the style ignores";
    next.duration = 300;
    // No step is due, but the duration must still be copied into current, as the next expectation
    // checks, or the hover would go on using the old one.
    EXPECT_EQ(update(current, next), Steps{}) << "the duration only feeds the hover";
    EXPECT_EQ(current.duration, 300);
    next.hasTrack = false;
    EXPECT_TRUE(update(current, next).rebuild) << "the played copy goes";
}

} // namespace moravel::WaveformLayout
