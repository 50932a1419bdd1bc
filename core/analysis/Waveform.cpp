/*
 * Summarises, stores and smooths waveform columns that the analyser fills. `peak`, `rangeColumn`
 * and `levelPercentile` check `filled` before using a column, so they also work on a partly
 * analysed waveform; `encoded` writes unfilled columns without marking them. `encoded` scales
 * everything by `peak`, and `decoded` returns those relative values: the original peak, the
 * loudness, the cutoff and the music facts are not in the bytes and must be kept separately.
 * Smoothing is independent of the waveform and works on lists of already summarised bars.
 */
#include "core/analysis/Waveform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace moravel {

namespace {

constexpr int columns = Waveform::columnCount;

// The test keeps negative bases from `pow`, which would give NaN for a fractional exponent, and
// turns a NaN level into 0 as well.
float shaped(float level) { return level > 0 ? std::pow(level, BandLevels::displayExponent) : 0.0f; }

// round(x) clamped to lo…hi, halves away from zero; a value that is not a number stores as 0.
int storedByte(float x, int lo, int hi)
{
    // `clamp` would let a NaN through, and the result of `lround` on it is unspecified.
    if (std::isnan(x))
        return 0;
    // Clamping comes first so that infinite or huge values reach `lround` within range. 63.5
    // stores as 64, −63.5 as −64.
    return int(std::lround(std::clamp(x, float(lo), float(hi))));
}

} // namespace

float BandLevels::shapedTotal() const { return shaped(low) + shaped(mid) + shaped(high); }

std::vector<std::pair<float, BandLevels::Band>> BandLevels::stacked(bool lowAtBase, float reference, float low,
                                                                    float mid, float high)
{
    // Written as a negation so that a NaN reference also gives no layers.
    if (!(reference > 0))
        return {};
    // The division follows the shaping, so `reference` must be a shaped total, such as
    // `levelPercentile` returns, not a linear level.
    const float l = shaped(low) / reference;
    const float m = shaped(mid) / reference;
    const float h = shaped(high) / reference;
    // Heights are cumulative from the base: painted in this order, each layer leaves a strip of
    // the one before visible. Shares of 0.5 low, 0.3 mid and 0.1 high give high 0.9, mid 0.8, low
    // 0.5.
    if (lowAtBase)
        return {{std::min(1.0f, l + m + h), Band::high}, {std::min(1.0f, l + m), Band::mid}, {std::min(1.0f, l), Band::low}};
    return {{std::min(1.0f, l + m + h), Band::low}, {std::min(1.0f, m + h), Band::mid}, {std::min(1.0f, h), Band::high}};
}

// The vectors are sized from the clamped `channels`, which is declared first and so initialised
// first; a negative `channelCount` cast to `size_t` would ask for an enormous allocation.
Waveform::Waveform(int channelCount)
    : channels(std::max(channelCount, 0))
    , mins(size_t(channels), std::vector<float>(columns, 0.0f))
    , maxs(size_t(channels), std::vector<float>(columns, 0.0f))
    , rms(size_t(channels), std::vector<float>(columns, 0.0f))
    , bands(columns, BandLevels::zero())
    , filled(columns, false)
{
}

bool Waveform::isComplete() const
{
    return std::all_of(filled.begin(), filled.end(), [](bool f) { return f; });
}

double Waveform::progress() const
{
    // 1/4096 is a power of two, so the product is exact and a complete waveform gives exactly 1.
    return double(std::count(filled.begin(), filled.end(), true)) * (1.0 / columns);
}

float Waveform::peak() const
{
    float result = 0;
    // The vectors are public and may be shorter than `channels` says, hence the extra bounds here
    // and on `n`.
    for (int c = 0; c < channels && size_t(c) < mins.size() && size_t(c) < maxs.size(); ++c) {
        const auto &lo = mins[size_t(c)];
        const auto &hi = maxs[size_t(c)];
        const size_t n = std::min({filled.size(), lo.size(), hi.size()});
        for (size_t i = 0; i < n; ++i) {
            if (filled[i])
                result = std::max({result, std::fabs(lo[i]), std::fabs(hi[i])});
        }
    }
    return result;
}

std::optional<Waveform::Column> Waveform::rangeColumn(int lower, int upper, float gain) const
{
    lower = std::max(lower, 0);
    upper = std::min<int>(upper, int(filled.size()));
    if (upper <= lower)
        return std::nullopt;
    const size_t described = std::min({size_t(channels), mins.size(), maxs.size(), rms.size()});
    // `n` counts filled columns and divides the band sums; `m` counts column and channel pairs and
    // divides the RMS sum. Ten filled stereo columns give 10 and 20.
    int n = 0;
    long m = 0;
    double lowSum = 0, midSum = 0, highSum = 0, rmsSum = 0;
    float lo = 0, hi = 0;
    for (int i = lower; i < upper; ++i) {
        if (!filled[size_t(i)])
            continue;
        ++n;
        const BandLevels &b = bands[size_t(i)];
        lowSum += double(b.low) * b.low;
        midSum += double(b.mid) * b.mid;
        highSum += double(b.high) * b.high;
        for (size_t c = 0; c < described; ++c) {
            lo = std::min(lo, mins[size_t(c)][size_t(i)]);
            hi = std::max(hi, maxs[size_t(c)][size_t(i)]);
            const double r = rms[size_t(c)][size_t(i)];
            rmsSum += r * r;
            ++m;
        }
    }
    // Also covers a waveform without channels. Past this point `n` is above 0 too.
    if (m == 0)
        return std::nullopt;
    // Squares are averaged, not levels: columns of RMS 0.3 and 0.4 give √0.125, about 0.354. Each
    // column weighs the same.
    const float level = float(std::sqrt(rmsSum / double(m)));
    const BandLevels mean{float(std::sqrt(lowSum / n)), float(std::sqrt(midSum / n)), float(std::sqrt(highSum / n))};
    Column column;
    column.min = std::max(-1.0f, lo * gain);
    column.max = std::min(1.0f, hi * gain);
    column.rms = std::min(1.0f, level * gain);
    column.bands = {std::min(1.0f, mean.low * gain), std::min(1.0f, mean.mid * gain), std::min(1.0f, mean.high * gain)};
    return column;
}

float Waveform::levelPercentile(float gain, double fraction) const
{
    std::vector<float> totals;
    for (size_t i = 0; i < filled.size() && i < bands.size(); ++i) {
        if (filled[i])
            totals.push_back(bands[i].scaled(gain).shapedTotal());
    }
    if (totals.empty())
        return 0;
    // `shaped` turns NaN into 0, so the totals have a valid order for sorting.
    std::sort(totals.begin(), totals.end());
    const double last = double(totals.size() - 1);
    // A fraction outside 0…1 (or not a number) picks the nearest end rather than no index.
    const double position = std::isnan(fraction) ? 0.0 : std::clamp(fraction * last, 0.0, last);
    // The index is rounded down: with five totals, a fraction of 0.5 picks index 2 and 0.95 picks
    // index 3.
    return totals[size_t(position)];
}

QByteArray Waveform::encoded() const
{
    const float p = peak();
    // Silence keeps a scale of 1 instead of dividing by zero.
    const float s = p > 0 ? 1 / p : 1;
    QByteArray out;
    out.reserve((3 * channels + 3) * columns);
    auto appendSigned = [&](const std::vector<float> &values) {
        for (float v : values)
            out.append(char(std::int8_t(storedByte(v * s * 127, -128, 127))));
    };
    const size_t described = std::min({size_t(channels), mins.size(), maxs.size(), rms.size()});
    for (size_t c = 0; c < described; ++c) {
        appendSigned(mins[c]);
        appendSigned(maxs[c]);
        for (float v : rms[c])
            out.append(char(std::uint8_t(storedByte(v * s * 255, 0, 255))));
    }
    auto appendBand = [&](float BandLevels::*band) {
        for (const BandLevels &b : bands) {
            // A band level can exceed the sample peak after filtering, hence the cap. The square
            // root gives quiet levels finer steps: 0.04 stores as 51, where a linear byte would be
            // 10.
            const float x = std::min(1.0f, b.*band * s);
            out.append(char(std::uint8_t(storedByte(x > 0 ? std::sqrt(x) * 255 : 0.0f, 0, 255))));
        }
    };
    appendBand(&BandLevels::low);
    appendBand(&BandLevels::mid);
    appendBand(&BandLevels::high);
    return out;
}

std::optional<Waveform> Waveform::decoded(const QByteArray &bytes, int channelCount)
{
    // This check keeps every offset below within the data. Widening to `qsizetype` first avoids
    // `int` overflow; stereo needs 9 × 4096 = 36864 bytes.
    if (channelCount <= 0 || bytes.size() != (qsizetype(channelCount) * 3 + 3) * columns)
        return std::nullopt;
    Waveform w(channelCount);
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    // The cast restores the sign: byte 129 becomes −127, which decodes to −1.
    auto signedAt = [&](qsizetype i) { return float(std::int8_t(data[i])); };
    for (int c = 0; c < channelCount; ++c) {
        const qsizetype base = qsizetype(3 * columns) * c;
        for (int i = 0; i < columns; ++i) {
            w.mins[size_t(c)][size_t(i)] = signedAt(base + i) / 127;
            w.maxs[size_t(c)][size_t(i)] = signedAt(base + columns + i) / 127;
            w.rms[size_t(c)][size_t(i)] = float(data[base + 2 * columns + i]) / 255;
        }
    }
    const qsizetype b = qsizetype(3 * columns) * channelCount;
    auto level = [&](qsizetype i) {
        const float v = float(data[i]) / 255;
        // Undoes the square root of `encoded`: 51 gives 0.2, then 0.04.
        return v * v;
    };
    for (int i = 0; i < columns; ++i)
        w.bands[size_t(i)] = {level(b + i), level(b + columns + i), level(b + 2 * columns + i)};
    // The bytes don't record which columns were filled, so an incomplete waveform would come back
    // as complete, with silence in its gaps.
    w.filled.assign(columns, true);
    return w;
}

namespace {

// The three components of a bar or of its bands, averaged alike.
template<typename T, float T::*A, float T::*B, float T::*C>
std::vector<std::optional<T>> smoothed(const std::vector<std::optional<T>> &entries, int radius)
{
    if (radius <= 0 || entries.empty())
        return entries;
    // Signed, because `i - radius` goes below zero near the start.
    const long count = long(entries.size());
    // Means go to a separate list so that later bars average the original values, not smoothed
    // ones.
    std::vector<std::optional<T>> out(entries.size());
    for (long i = 0; i < count; ++i) {
        if (!entries[size_t(i)])
            continue;
        double a = 0, b = 0, c = 0;
        int n = 0;
        // The window shrinks at the ends: with radius 2, bar 0 averages bars 0 to 2 at most.
        for (long j = std::max(0L, i - radius); j <= std::min(count - 1, i + radius); ++j) {
            if (const auto &entry = entries[size_t(j)]) {
                a += (*entry).*A;
                b += (*entry).*B;
                c += (*entry).*C;
                ++n;
            }
        }
        // `n` is at least 1, since entry `i` is present and inside its own window. This is a plain
        // mean, unlike the root mean square in `rangeColumn`.
        T mean;
        mean.*A = float(a / n);
        mean.*B = float(b / n);
        mean.*C = float(c / n);
        out[size_t(i)] = mean;
    }
    return out;
}

} // namespace

std::vector<std::optional<BarLevels>> smoothedColumns(const std::vector<std::optional<BarLevels>> &bars, int radius)
{
    return smoothed<BarLevels, &BarLevels::min, &BarLevels::max, &BarLevels::rms>(bars, radius);
}

std::vector<std::optional<BandLevels>> smoothedColumns(const std::vector<std::optional<BandLevels>> &bands, int radius)
{
    return smoothed<BandLevels, &BandLevels::low, &BandLevels::mid, &BandLevels::high>(bands, radius);
}

} // namespace moravel
