#pragma once

#include "core/analysis/Waveform.h"
#include "core/display/WaveformLook.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace moravel {

// The four corner texts of the waveform: top left, top right, bottom left, bottom right.
struct WaveformCornerTexts {
    std::array<std::optional<QString>, 4> texts;

    enum Corner { topLeft = 0, topRight = 1, bottomLeft = 2, bottomRight = 3 };
    const std::optional<QString> &operator[](int corner) const { return texts[size_t(corner)]; }

    friend bool operator==(const WaveformCornerTexts &, const WaveformCornerTexts &) = default;
};

// What the host hands the waveform view each time it is rebuilt. Nothing else reaches the view.
struct WaveformWellView {
    // The track's waveform as far as it is analysed; none while there is nothing to show.
    std::optional<Waveform> waveform;
    // A track is loaded. Without one there is no played part, playhead, status, corner text,
    // hover or seeking.
    bool hasTrack = false;
    WaveformCornerTexts readouts;
    WaveformLook look;
    // The played fraction; the view keeps it within 0…1, and anything but a finite number
    // counts as 0.
    double progress = 0;
    // Seconds; only for the time under the pointer.
    double duration = 0;
    // Called with a fraction 0…1 when the user clicks or drags on the view.
    std::function<void(double)> onSeek;
};

// The view's decisions, kept apart from its widget: where its parts go, what its texts say and
// which steps an update runs. Geometry is in points in the view's own space, with the origin at
// the bottom-left corner and y growing upward; `flipped` turns a frame into the widget's
// top-left space.
namespace WaveformLayout {

// Space between the labels and chips and the view's edges, in points.
inline constexpr double inset = 6;
// Space between the status label and what it keeps clear of.
inline constexpr double statusGap = 8;
// Padding of a chip around its text: each side, then top and bottom.
inline constexpr double chipPaddingX = 5;
inline constexpr double chipPaddingY = 1;
inline constexpr double playheadWidth = 2;

// A frame in the widget's space (origin top-left, y down) for a view `height` points high.
QRectF flipped(const QRectF &frame, double height);

// The played fraction as drawn: 0…1; anything but a finite number counts as 0.
double drawnProgress(double progress);

// The boundary between the played and the upcoming part, and the frames around it.
struct Playhead {
    QRectF playedClip;   // the played copy shows through this
    QRectF upcomingClip; // the full copy shows through this
    QRectF line;         // the playhead: 2 points wide, centred on the boundary
    bool showsLine = false;
};
Playhead playhead(QSizeF size, double progress, bool hasTrack);

// "Analyzing" while there is no waveform, "Analyzing 42%" while it is partial, none once it is
// complete or without a track.
std::optional<QString> statusText(bool hasTrack, const Waveform *waveform);
// Where the analysed part ends: the width × the first unfilled column ÷ 4096; 0 without a
// waveform, without columns or when every column is filled.
double frontier(double width, const Waveform *waveform);
// The status label: 8 points right of the analysed part, 6 above the bottom, kept 8 points from
// the right edge and never left of 0.
QRectF statusFrame(double width, QSizeF labelSize, double frontier);
// The status label moved clear of the bottom-left chip when the two overlap.
QRectF statusClearOfChip(const QRectF &status, const std::optional<QRectF> &bottomLeftChip);

// The hover line's x for a pointer at `hoverX`, or none when no hover shows: it needs a
// pointer, a track, a duration above 0 and a width above 0. Clamped to the view.
std::optional<double> hoverLineX(std::optional<double> hoverX, bool hasTrack, double duration, double width);
QRectF hoverLine(double x, double height);
// The time under the line with a space either side: " 1:23 ".
QString hoverText(double x, double width, double duration);
// Centred over the line, kept inside the view, 6 points below the top edge.
QRectF hoverLabelFrame(double x, QSizeF size, QSizeF labelSize);

// Whether a corner's chip shows: with a track, for a text that is present and not empty.
bool showsChip(bool hasTrack, const std::optional<QString> &text);
// A corner's chip around a text of `textSize`, 6 points in from its corner.
QRectF chipFrame(int corner, QSizeF size, QSizeF textSize);
// The text's frame inside its chip.
QRectF chipTextFrame(QSizeF textSize);

// The fraction a press or drag at `x` seeks to, or none when it is ignored (no track, no width).
std::optional<double> seekFraction(double x, double width, bool hasTrack);

QString accessibilityLabel(bool hasTrack);

// What an update of the inputs asks of the view.
struct Steps {
    bool rebuild = false;        // render both bar images again
    bool updateStatus = false;
    bool layoutChips = false;
    bool layoutPlayhead = false;
    friend bool operator==(const Steps &, const Steps &) = default;
};
// Stores `next` into `current` and says which steps follow:
// a new look or a new waveform or track renders again; a new progress only moves the
// playhead; new corner texts only lay out the chips.
Steps update(WaveformWellView &current, const WaveformWellView &next);

} // namespace WaveformLayout

} // namespace moravel
