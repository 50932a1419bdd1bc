#pragma once

#include "core/analysis/Waveform.h"
#include "core/display/HexColour.h"
#include "core/display/WaveformLook.h"

#include <QColor>
#include <QImage>
#include <QRectF>

#include <array>
#include <vector>

namespace moravel {

// The colours the bars are drawn in, resolved for one colour scheme.
struct WaveformPalette {
    // The well behind the bars. Never painted (the bar image stays transparent where nothing
    // is drawn), but every column colour of the rgb and color styles is kept readable on it.
    HexColour well;
    std::array<HexColour, 3> spectrum; // rgb style: low, mid, high
    std::array<HexColour, 3> bands;    // threeBands style: low, mid, high
    // The color style's presets, in the order of WaveformColors::presets.
    std::array<HexColour, 6> presets;
    // The dashed line where the analysis has not arrived yet; may be see-through.
    QColor peak;

    // The colour the color style shades: the chosen preset, or the look's own custom colour.
    HexColour base(const WaveformLook &look) const;

    friend bool operator==(const WaveformPalette &, const WaveformPalette &) = default;
};

// The bar image of the waveform: one bar per point of width, coloured by the frequency bands
// in the look's style, with a dashed line where the analysis has not arrived yet. Pure
// drawing: the same inputs always give the same pixels.
//
// Geometry is in points with the origin at the bottom-left corner and y growing upward.
namespace WaveformBars {

// Full-scale bars keep this far from the top and bottom edges, in points.
inline constexpr double edgeMargin = 4;
// Dash pattern of the unanalysed line, in points: on, then off.
inline constexpr double dashOn = 2;
inline constexpr double dashOff = 4;
// Opacity of the outer envelope (the peaks) under the RMS body in the rgb and color styles.
inline constexpr double envelopeOpacity = 0.75;
// Contrast ratio every rgb and color column keeps against the well.
inline constexpr double minimumContrast = 3.0;

// The waveform columns [start, end) that pixel column x of n summarises: every waveform
// column belongs to exactly one pixel column while n ≤ 4096; wider views repeat columns.
struct ColumnRange {
    int start = 0;
    int end = 0;
    friend bool operator==(const ColumnRange &, const ColumnRange &) = default;
};
ColumnRange columnRange(int x, int n);

// One filled rectangle; `alpha` before the image's global opacity.
struct Fill {
    QRectF rect;
    HexColour colour;
    double alpha = 1;
    friend bool operator==(const Fill &, const Fill &) = default;
};

// A run of pixel columns [from, to) that have no analysed waveform column yet.
struct Run {
    int from = 0;
    int to = 0;
    friend bool operator==(const Run &, const Run &) = default;
};

// What one render draws, in drawing order: the bars, then the dashed runs along `runY`.
struct Drawing {
    std::vector<Fill> fills;
    std::vector<Run> runs;
    double runY = 0;
    QColor runColour;
};

// The drawing for a view of `width` × `height` points. Without a waveform every column is
// unanalysed, so the drawing is one dashed run across the width.
Drawing draw(const Waveform *waveform, double width, double height, const WaveformLook &look,
             const WaveformPalette &palette);

// The drawing rasterised into a transparent pixels × pixels image (premultiplied ARGB, sRGB)
// at `scale` pixels per point, everything at `opacity`. Edges that fall inside a pixel cover
// it in proportion, as an antialiased fill would.
QImage rasterize(const Drawing &drawing, int pixelWidth, int pixelHeight, double scale, double opacity);

// The bar image for a view of `width` × `height` points at `scale` pixels per point: ⌊width ×
// scale⌋ × ⌊height × scale⌋ pixels, or a null image when either is below one pixel.
QImage render(const Waveform *waveform, double width, double height, double scale, double opacity,
              const WaveformLook &look, const WaveformPalette &palette);

// The two copies one rebuild of the view makes from one drawing: the full bars, and the
// played bars at 30 % (none without a track, when nothing counts as played).
struct Copies {
    QImage full;
    QImage played;
};
inline constexpr double playedOpacity = 0.3;
Copies renderCopies(const Waveform *waveform, double width, double height, double scale, bool hasTrack,
                    const WaveformLook &look, const WaveformPalette &palette);

} // namespace WaveformBars

} // namespace moravel
