/*
 * Works out where the waveform view's playhead, labels and chips go, what they say and what a
 * change of inputs has to redo. Frames are computed in points from the bottom-left corner and pass
 * through flipped before they are painted. The frontier feeds statusFrame, whose result
 * statusClearOfChip then corrects, and hoverLineX has to accept the pointer before hoverText uses
 * its x. Only update writes to an argument: it brings the caller's stored inputs up to date.
 */
#include "app/waveform/WaveformLayout.h"

#include "core/tracks/TrackFormat.h"

#include <algorithm>
#include <cmath>

namespace moravel::WaveformLayout {

namespace {

constexpr int columns = Waveform::columnCount;

// The first gap counts even when columns after it are filled. With no gap the result is 0, the
// same as for a waveform with nothing filled.
int firstUnfilled(const Waveform &waveform)
{
    const auto at = std::find(waveform.filled.begin(), waveform.filled.end(), false);
    return at == waveform.filled.end() ? 0 : int(at - waveform.filled.begin());
}

} // namespace

// Applying it twice gives the frame back. In a view 100 high, a frame at y 6 and 16 high moves to
// 100 - 6 - 16 = 78.
QRectF flipped(const QRectF &frame, double height)
{
    return QRectF(frame.x(), height - frame.y() - frame.height(), frame.width(), frame.height());
}

double drawnProgress(double progress)
{
    // Tested before the clamp, which would let NaN through and turn infinity into 1.
    if (!std::isfinite(progress))
        return 0;
    return std::clamp(progress, 0.0, 1.0);
}

// At 400 wide and progress 0.25 the clips meet at 100 and the line covers 99 to 101. Without a
// track the boundary is 0, so the full copy gets the whole width.
Playhead playhead(QSizeF size, double progress, bool hasTrack)
{
    const double w = size.width();
    const double h = size.height();
    const double p = hasTrack ? w * drawnProgress(progress) : 0;
    Playhead result;
    result.playedClip = QRectF(0, 0, p, h);
    result.upcomingClip = QRectF(p, 0, std::max(w - p, 0.0), h);
    result.line = QRectF(p - playheadWidth / 2, 0, playheadWidth, h);
    result.showsLine = hasTrack;
    return result;
}

std::optional<QString> statusText(bool hasTrack, const Waveform *waveform)
{
    if (!hasTrack)
        return std::nullopt;
    if (!waveform)
        return QStringLiteral("Analyzing");
    if (waveform->isComplete())
        return std::nullopt;
    // Counts filled columns wherever they are, unlike the frontier. Whole-number division rounds
    // down: 4095 of 4096 gives 99.
    const auto filled = std::count(waveform->filled.begin(), waveform->filled.end(), true);
    return QStringLiteral("Analyzing %1%").arg(filled * 100 / columns);
}

double frontier(double width, const Waveform *waveform)
{
    if (!waveform)
        return 0;
    return width * firstUnfilled(*waveform) / columns;
}

QRectF statusFrame(double width, QSizeF labelSize, double frontier)
{
    // The right-hand limit wins over the frontier, and 0 wins over that limit. At width 400 with a
    // label 80 wide the limit is 312: a frontier at 100 gives 108, one at 350 gives 312.
    const double x = std::min(std::max(width - labelSize.width() - statusGap, 0.0), std::max(frontier + statusGap, statusGap));
    return QRectF(x, inset, labelSize.width(), labelSize.height());
}

QRectF statusClearOfChip(const QRectF &status, const std::optional<QRectF> &bottomLeftChip)
{
    if (!bottomLeftChip || !status.intersects(*bottomLeftChip))
        return status;
    QRectF moved = status;
    moved.moveLeft(bottomLeftChip->right() + statusGap);
    return moved;
}

std::optional<double> hoverLineX(std::optional<double> hoverX, bool hasTrack, double duration, double width)
{
    if (!hoverX || !hasTrack || !(duration > 0) || !(width > 0))
        return std::nullopt;
    return std::min(std::max(*hoverX, 0.0), width);
}

QRectF hoverLine(double x, double height) { return QRectF(x, 0, 1, height); }

QString hoverText(double x, double width, double duration)
{
    return QLatin1Char(' ') + TrackFormat::time(x / width * duration) + QLatin1Char(' ');
}

QRectF hoverLabelFrame(double x, QSizeF size, QSizeF labelSize)
{
    const double w = labelSize.width();
    const double h = labelSize.height();
    // Here the right edge wins last: a label of 40 in a view of 30 starts at -10.
    const double left = std::min(size.width() - w, std::max(x - w / 2, 0.0));
    return QRectF(left, size.height() - inset - h, w, h);
}

bool showsChip(bool hasTrack, const std::optional<QString> &text) { return hasTrack && text && !text->isEmpty(); }

QRectF chipFrame(int corner, QSizeF size, QSizeF textSize)
{
    const double w = textSize.width() + 2 * chipPaddingX;
    const double h = textSize.height() + 2 * chipPaddingY;
    const bool left = corner == WaveformCornerTexts::topLeft || corner == WaveformCornerTexts::bottomLeft;
    const bool top = corner == WaveformCornerTexts::topLeft || corner == WaveformCornerTexts::topRight;
    return QRectF(left ? inset : size.width() - inset - w, top ? size.height() - inset - h : inset, w, h);
}

QRectF chipTextFrame(QSizeF textSize)
{
    return QRectF(chipPaddingX, chipPaddingY, textSize.width(), textSize.height());
}

std::optional<double> seekFraction(double x, double width, bool hasTrack)
{
    if (!hasTrack || !(width > 0))
        return std::nullopt;
    const double fraction = x / width;
    // The comparison sends negative and NaN fractions to 0.
    return std::min(1.0, fraction > 0 ? fraction : 0.0);
}

QString accessibilityLabel(bool hasTrack)
{
    return hasTrack ? QStringLiteral("Waveform. Click to seek") : QStringLiteral("Waveform. No track loaded");
}

Steps update(WaveformWellView &current, const WaveformWellView &next)
{
    Steps steps;
    // Neither of these two sets a step; the next paint or press picks up the new value.
    current.onSeek = next.onSeek;
    current.duration = next.duration;

    if (next.look != current.look) {
        current.look = next.look;
        steps.rebuild = true;
    }
    if (next.hasTrack != current.hasTrack || next.waveform != current.waveform) {
        current.waveform = next.waveform;
        current.hasTrack = next.hasTrack;
        steps.rebuild = true;
        steps.updateStatus = true;
        steps.layoutChips = true;
    }
    // NaN differs even from itself, so it counts as moved on each update.
    const bool progressMoved =
        next.progress != current.progress || std::isnan(next.progress) || std::isnan(current.progress);
    current.progress = next.progress;
    // A rebuild lays out the playhead too.
    steps.layoutPlayhead = progressMoved || steps.rebuild;
    if (next.readouts != current.readouts) {
        current.readouts = next.readouts;
        steps.layoutChips = true;
    }
    return steps;
}

} // namespace moravel::WaveformLayout
