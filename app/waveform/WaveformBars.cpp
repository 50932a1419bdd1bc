#include "app/waveform/WaveformBars.h"

#include "core/display/WaveformShades.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moravel {

HexColour WaveformPalette::base(const WaveformLook &look) const
{
    if (look.colour == WaveformColor::custom)
        return look.custom;
    for (size_t i = 0; i < WaveformColors::presets.size(); ++i) {
        if (WaveformColors::presets[i] == look.colour)
            return presets[i];
    }
    return presets[0];
}

namespace WaveformBars {

namespace {

constexpr int columns = Waveform::columnCount;

// Radius of the band smoothing, in pixel columns: the stacked bands would flicker from column
// to column without a little more of it.
int smoothingRadius(WaveformStyle style) { return style == WaveformStyle::threeBands ? 2 : 1; }

HexColour bandColour(const std::array<HexColour, 3> &colours, BandLevels::Band band)
{
    return colours[size_t(band)];
}

void drawThreeBands(Drawing &drawing, double x, const BandLevels &levels, float reference, bool half, double mid,
                    double amplitude, const WaveformPalette &palette)
{
    for (const auto &[level, band] : BandLevels::stacked(half, reference, levels.low, levels.mid, levels.high)) {
        if (!(level > 0))
            continue;
        const double d = double(level) * amplitude;
        const QRectF rect = half ? QRectF(x, edgeMargin, 1, std::max(d, 1.0)) : QRectF(x, mid - d, 1, std::max(2 * d, 1.0));
        drawing.fills.push_back({rect, bandColour(palette.bands, band), 1.0});
    }
}

void drawEnvelopeAndBody(Drawing &drawing, double x, const Waveform::Column &column, const HexColour &colour,
                         bool half, double mid, double amplitude)
{
    const double lo = column.min;
    const double hi = column.max;
    const double level = column.rms;
    if (half) {
        drawing.fills.push_back({QRectF(x, edgeMargin, 1, std::max(std::max(hi, -lo) * amplitude, 1.0)), colour,
                                 envelopeOpacity});
        drawing.fills.push_back({QRectF(x, edgeMargin, 1, std::max(level * amplitude, 1.0)), colour, 1.0});
    } else {
        drawing.fills.push_back(
            {QRectF(x, mid + lo * amplitude, 1, std::max((hi - lo) * amplitude, 1.0)), colour, envelopeOpacity});
        drawing.fills.push_back(
            {QRectF(x, mid - level * amplitude, 1, std::max(2 * level * amplitude, 1.0)), colour, 1.0});
    }
}

// ---- Rasterising -------------------------------------------------------------------------
//
// The image is composed a block of pixel columns at a time: each column's fills are composited
// into a strip of its own, top to bottom, and the block is then copied row by row into the
// image, so that every image pixel is written once and the compositing stays in a small buffer.

inline std::uint32_t premultiplied(const HexColour &c, double alpha)
{
    auto byte = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return byte(alpha) << 24 | byte(c.red() * alpha) << 16 | byte(c.green() * alpha) << 8 | byte(c.blue() * alpha);
}

// Source over destination, both premultiplied, each channel rounded to the nearest byte:
// s + round(d × (255 − sa) ÷ 255), two channels at a time. (x + 1 + (x >> 8)) >> 8 is ⌊x ÷ 255⌋
// for every x up to 255 × 255 + 127.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst)
{
    const std::uint32_t sa = src >> 24;
    if (sa == 255 || dst == 0)
        return src;
    const std::uint32_t k = 255 - sa;
    auto scaled = [k](std::uint32_t pair) {
        const std::uint32_t x = pair * k + 0x007F007F;
        return ((x + 0x00010001 + ((x >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    };
    return src + (scaled(dst & 0x00FF00FF) | scaled((dst >> 8) & 0x00FF00FF) << 8);
}

// One rectangle in pixels: columns [left, right) and rows [top, bottom) from the image's top,
// fractional where an edge falls inside a pixel.
struct PixelRect {
    double left, right, top, bottom;
    HexColour colour;
    double alpha;
};

// The part of pixel column `column` a rectangle covers, 0…1.
inline double horizontalCover(const PixelRect &r, int column)
{
    return std::min(r.right, double(column + 1)) - std::max(r.left, double(column));
}

// Composites a rectangle at `alpha` (its horizontal cover included) into one pixel column.
void composite(std::uint32_t *strip, int rows, const PixelRect &r, double alpha)
{
    const double top = std::max(r.top, 0.0);
    const double bottom = std::min(r.bottom, double(rows));
    if (!(bottom > top) || !(alpha > 0))
        return;
    auto blendOne = [&](int row, double cover) { strip[row] = over(premultiplied(r.colour, alpha * cover), strip[row]); };
    const int fullTop = int(std::ceil(top));
    const int fullBottom = int(std::floor(bottom));
    if (fullTop > fullBottom) { // both edges inside one pixel
        blendOne(int(std::floor(top)), bottom - top);
        return;
    }
    if (top < fullTop)
        blendOne(fullTop - 1, fullTop - top);
    const std::uint32_t solid = premultiplied(r.colour, alpha);
    if (solid >> 24 == 255) {
        std::fill(strip + fullTop, strip + fullBottom, solid);
    } else {
        for (int row = fullTop; row < fullBottom; ++row)
            strip[row] = over(solid, strip[row]);
    }
    if (bottom > fullBottom)
        blendOne(fullBottom, bottom - fullBottom);
}

// Copies `count` strips of `rows` pixels (column after column) into the image's columns from
// `left` on: a transposition, four by four where the processor allows.
void copyBlock(const std::uint32_t *strips, int rows, int count, uchar *bits, qsizetype stride, int left)
{
    auto lineAt = [&](int row) { return reinterpret_cast<std::uint32_t *>(bits + qsizetype(row) * stride) + left; };
    int row = 0;
#if defined(__SSE2__)
    if (count % 4 == 0) {
        for (; row + 4 <= rows; row += 4) {
            std::uint32_t *lines[4];
            for (int i = 0; i < 4; ++i)
                lines[i] = lineAt(row + i);
            for (int j = 0; j < count; j += 4) {
                const std::uint32_t *s = strips + size_t(j) * size_t(rows) + size_t(row);
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + rows));
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 2 * rows));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + 3 * rows));
                const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
                const __m128i cd0 = _mm_unpacklo_epi32(c, d), cd1 = _mm_unpackhi_epi32(c, d);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(lines[0] + j), _mm_unpacklo_epi64(ab0, cd0));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(lines[1] + j), _mm_unpackhi_epi64(ab0, cd0));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(lines[2] + j), _mm_unpacklo_epi64(ab1, cd1));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(lines[3] + j), _mm_unpackhi_epi64(ab1, cd1));
            }
        }
    }
#endif
    for (; row < rows; ++row) {
        std::uint32_t *line = lineAt(row);
        for (int j = 0; j < count; ++j)
            line[j] = strips[size_t(j) * size_t(rows) + size_t(row)];
    }
}

// The rectangles of a drawing in pixels, in drawing order: the bars, then the dashes.
std::vector<PixelRect> pixelRects(const Drawing &drawing, int pixelHeight, double scale, double opacity)
{
    std::vector<PixelRect> rects;
    rects.reserve(drawing.fills.size() + 64);
    auto add = [&](const QRectF &rect, const HexColour &colour, double alpha) {
        if (!(alpha > 0) || !(rect.width() > 0) || !(rect.height() > 0))
            return;
        // The image's bottom edge is y = 0, as in a bitmap drawn from its bottom-left corner;
        // QRectF's `bottom` is the larger y, the upper edge here.
        rects.push_back({rect.left() * scale, rect.right() * scale, pixelHeight - rect.bottom() * scale,
                         pixelHeight - rect.top() * scale, colour, alpha});
    };
    for (const Fill &fill : drawing.fills)
        add(fill.rect, fill.colour, fill.alpha * opacity);
    // A 1-point line along runY with butt ends, dashed from each run's start.
    const QColor &c = drawing.runColour;
    const HexColour line(c.redF(), c.greenF(), c.blueF());
    for (const Run &run : drawing.runs) {
        for (double x = run.from; x < run.to; x += dashOn + dashOff)
            add(QRectF(x, drawing.runY - 0.5, std::min(dashOn, run.to - x), 1), line, c.alphaF() * opacity);
    }
    return rects;
}

} // namespace

ColumnRange columnRange(int x, int n)
{
    n = std::max(n, 1);
    const int start = int(std::int64_t(x) * columns / n);
    const int end = std::max(int(std::int64_t(x + 1) * columns / n), start + 1);
    return {start, end};
}

Drawing draw(const Waveform *waveform, double width, double height, const WaveformLook &look,
             const WaveformPalette &palette)
{
    Drawing drawing;
    const int n = std::max(1, int(std::max(width, 0.0)));
    const double mid = height * 0.5;
    const double amplitude = look.half ? height - 2 * edgeMargin : mid - edgeMargin;
    drawing.runY = look.half ? edgeMargin + 0.5 : mid;
    drawing.runColour = palette.peak;

    // The loudest sample analysed so far reaches full amplitude.
    float gain = 1;
    if (waveform) {
        if (const float peak = waveform->peak(); peak > 0)
            gain = 1 / peak;
    }
    const float reference =
        look.style == WaveformStyle::threeBands && waveform ? waveform->levelPercentile(gain, 0.98) : 0.0f;

    std::vector<std::optional<Waveform::Column>> summaries(static_cast<size_t>(n));
    std::vector<std::optional<BandLevels>> bands(static_cast<size_t>(n));
    if (waveform) {
        for (int x = 0; x < n; ++x) {
            const ColumnRange range = columnRange(x, n);
            if ((summaries[size_t(x)] = waveform->rangeColumn(range.start, range.end, gain)))
                bands[size_t(x)] = summaries[size_t(x)]->bands;
        }
    }
    const std::vector<std::optional<BandLevels>> smooth = smoothedColumns(bands, smoothingRadius(look.style));

    const WaveformShades shades = look.style == WaveformStyle::color
                                      ? WaveformShades(palette.base(look), palette.well)
                                      : WaveformShades(palette.spectrum[0], palette.spectrum[1], palette.spectrum[2]);
    drawing.fills.reserve(size_t(n) * (look.style == WaveformStyle::threeBands ? 3 : 2));
    std::optional<int> runStart;
    for (int x = 0; x < n; ++x) {
        const auto &summary = summaries[size_t(x)];
        if (!summary) {
            if (!runStart)
                runStart = x;
            continue;
        }
        if (runStart) {
            drawing.runs.push_back({*runStart, x});
            runStart.reset();
        }
        const BandLevels &levels = *smooth[size_t(x)];
        if (look.style == WaveformStyle::threeBands) {
            drawThreeBands(drawing, x, levels, reference, look.half, mid, amplitude, palette);
        } else {
            const HexColour colour = shades.blend(levels).ensuringContrast(palette.well, minimumContrast);
            drawEnvelopeAndBody(drawing, x, *summary, colour, look.half, mid, amplitude);
        }
    }
    if (runStart)
        drawing.runs.push_back({*runStart, n});
    return drawing;
}

QImage rasterize(const Drawing &drawing, int pixelWidth, int pixelHeight, double scale, double opacity)
{
    if (pixelWidth < 1 || pixelHeight < 1)
        return {};
    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    const std::vector<PixelRect> rects = pixelRects(drawing, pixelHeight, scale, opacity);

    // Which rectangles reach each pixel column, in drawing order (counted, then filled in).
    std::vector<int> first(size_t(pixelWidth) + 1, 0);
    auto columnsOf = [&](const PixelRect &r) {
        return std::pair(std::max(0, int(std::floor(r.left))), std::min(pixelWidth, int(std::ceil(r.right))));
    };
    for (const PixelRect &r : rects) {
        const auto [from, to] = columnsOf(r);
        for (int column = from; column < to; ++column)
            ++first[size_t(column) + 1];
    }
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<int> members(size_t(first.back()));
    {
        std::vector<int> next(first.begin(), first.end() - 1);
        for (int i = 0; i < int(rects.size()); ++i) {
            const auto [from, to] = columnsOf(rects[size_t(i)]);
            for (int column = from; column < to; ++column)
                members[size_t(next[size_t(column)]++)] = i;
        }
    }
    // Two columns reached by the same rectangles, each covering them alike, look the same:
    // at a whole scale every point column makes `scale` identical pixel columns.
    auto sameAsPrevious = [&](int column) {
        if (column == 0)
            return false;
        const int n = first[size_t(column) + 1] - first[size_t(column)];
        if (n != first[size_t(column)] - first[size_t(column) - 1])
            return false;
        for (int k = 0; k < n; ++k) {
            const int a = members[size_t(first[size_t(column)] + k)];
            const int b = members[size_t(first[size_t(column) - 1] + k)];
            if (a != b || horizontalCover(rects[size_t(a)], column) != horizontalCover(rects[size_t(a)], column - 1))
                return false;
        }
        return true;
    };

    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    constexpr int block = 16;
    const int rows = pixelHeight;
    std::vector<std::uint32_t> strips(size_t(block) * size_t(rows));
    for (int left = 0; left < pixelWidth; left += block) {
        const int count = std::min(block, pixelWidth - left);
        for (int j = 0; j < count; ++j) {
            const int column = left + j;
            std::uint32_t *strip = strips.data() + size_t(j) * size_t(rows);
            if (j > 0 && sameAsPrevious(column)) {
                std::copy(strip - rows, strip, strip);
                continue;
            }
            std::fill(strip, strip + rows, 0u);
            for (int k = first[size_t(column)]; k < first[size_t(column) + 1]; ++k) {
                const PixelRect &r = rects[size_t(members[size_t(k)])];
                composite(strip, rows, r, r.alpha * std::min(1.0, horizontalCover(r, column)));
            }
        }
        copyBlock(strips.data(), rows, count, bits, stride, left);
    }
    return image;
}

namespace {

// ⌊width × scale⌋ × ⌊height × scale⌋, or none below one pixel either way.
std::optional<QSize> pixelSize(double width, double height, double scale)
{
    const double w = width * scale;
    const double h = height * scale;
    if (!(w >= 1) || !(h >= 1) || !(w < 1e6) || !(h < 1e6))
        return std::nullopt;
    return QSize(int(w), int(h));
}

} // namespace

QImage render(const Waveform *waveform, double width, double height, double scale, double opacity,
              const WaveformLook &look, const WaveformPalette &palette)
{
    const auto size = pixelSize(width, height, scale);
    if (!size)
        return {};
    return rasterize(draw(waveform, width, height, look, palette), size->width(), size->height(), scale, opacity);
}

Copies renderCopies(const Waveform *waveform, double width, double height, double scale, bool hasTrack,
                    const WaveformLook &look, const WaveformPalette &palette)
{
    const auto size = pixelSize(width, height, scale);
    if (!size)
        return {};
    const Drawing drawing = draw(waveform, width, height, look, palette);
    Copies copies;
    copies.full = rasterize(drawing, size->width(), size->height(), scale, 1.0);
    if (hasTrack)
        copies.played = rasterize(drawing, size->width(), size->height(), scale, playedOpacity);
    return copies;
}

} // namespace WaveformBars

} // namespace moravel
