/*
 * Rates how well the beat of each candidate tempo lines up with repeats in an onset envelope.
 * `estimate` drives the work: it builds one autocorrelation, then passes that same table to
 * `score` for the coarse grid, the fine search and the whole-BPM check. The prior only decides
 * between coarse peaks, while the later steps compare plain scores. Nothing is shared between
 * calls, and an empty optional from an early stage ends the estimate.
 */
#include "core/dsp/TempoEstimator.h"

#include "core/base/FiniteNumber.h"
#include "core/dsp/Dsp.h"

#include <algorithm>
#include <cmath>

namespace moravel::TempoEstimator {

namespace {

constexpr int frameLength = 1024; // frames start this far apart, and no shorter frame counts
constexpr int lags = 2048;
constexpr int fftSize = 4096;     // twice the longest frame, so the correlation does not wrap

// The distance is measured in octaves, so half and double tempo are penalised alike: at 61 or 244
// BPM x is about ∓1.67 and the weight about 0.25.
double priorWeight(double bpm)
{
    const double x = std::log2(bpm / 122) / 0.6;
    return std::exp(-0.5 * x * x);
}

} // namespace

std::optional<std::vector<double>> autocorrelation(std::span<const float> envelope)
{
    const qsizetype n = qsizetype(envelope.size());
    if (n < frameLength)
        return std::nullopt;

    std::vector<double> acc(lags, 0.0);
    int used = 0;
    Dsp::RealFft fft(fftSize);
    // The last frame may be shorter than 2048. With 2500 values the frames are 0–2047 and
    // 1024–2499; a third would hold only 452 values and is dropped.
    for (qsizetype start = 0; start < n && n - start >= frameLength; start += frameLength) {
        const qsizetype length = std::min<qsizetype>(lags, n - start);
        // Summed in double precision so that a constant stretch has its value as its exact
        // mean and counts as flat.
        double sum = 0;
        for (qsizetype j = 0; j < length; ++j)
            sum += envelope[size_t(start + j)];
        const float mean = float(sum / double(length));

        float *y = fft.data();
        std::fill_n(y, fftSize, 0.0f);
        for (qsizetype j = 0; j < length; ++j)
            y[j] = envelope[size_t(start + j)] - mean;
        fft.forward();
        auto *bins = fft.bins();
        // The inverse transform of the squared magnitudes is the autocorrelation, which avoids a
        // direct sum for every lag. Any constant scale of the transform cancels in the division by
        // r[0].
        for (int k = 0; k <= fftSize / 2; ++k)
            bins[k] = std::norm(bins[k]);
        fft.inverse();

        const float *r = fft.data();
        // A flat frame has no energy at lag 0; skipping it avoids a division by zero and keeps it
        // out of the average.
        if (r[0] > 0) {
            const double r0 = r[0];
            for (int tau = 0; tau < lags; ++tau)
                acc[size_t(tau)] += r[tau] / r0;
            ++used;
        }
    }
    if (used == 0)
        return std::nullopt;
    for (double &v : acc)
        v /= used;
    return acc;
}

double score(std::span<const double> acf, double bpm, double frameRate)
{
    const double lag = frameRate * 60 / bpm;
    // Interpolation reads acf[i + 1], so positions stay below size − 2. At 100 frames per second,
    // 60 BPM has a lag of 100 and gets 20 terms from 2048 values, while 120 BPM gets all 32;
    // dividing by the count keeps them comparable.
    const double limit = double(acf.size()) - 2;
    if (!isPositiveFinite(lag))
        return 0;
    double sum = 0;
    int terms = 0;
    for (int k = 1; k <= 32 && k * lag < limit; ++k) {
        const double position = k * lag;
        const size_t i = size_t(position);
        const double f = position - double(i);
        sum += acf[i] * (1 - f) + acf[i + 1] * f;
        ++terms;
    }
    return terms > 0 ? sum / terms : 0;
}

std::optional<Tempo> estimate(std::span<const float> envelope, double frameRate)
{
    if (!isPositiveFinite(frameRate))
        return std::nullopt;
    const auto acf = autocorrelation(envelope);
    if (!acf)
        return std::nullopt;

    std::vector<double> grid;
    for (double bpm = 60; bpm <= 200; bpm += 0.25)
        grid.push_back(bpm);
    std::vector<double> scores;
    scores.reserve(grid.size());
    for (double bpm : grid)
        scores.push_back(score(*acf, bpm, frameRate));

    const double top = *std::max_element(scores.begin(), scores.end());
    if (!(top > 0))
        return std::nullopt;

    // Half- and double-tempo peaks compete only through the prior.
    double best = 0, second = 0, coarse = 0;
    bool haveBest = false;
    // The two grid ends lack a neighbour on one side, so they serve only for comparison.
    for (size_t i = 1; i + 1 < scores.size(); ++i) {
        const double s = scores[i];
        if (!(s >= scores[i - 1] && s > 0.5 * top && s >= scores[i + 1]))
            continue;
        const double weight = s * priorWeight(grid[i]);
        if (!haveBest) {
            if (weight > 0) {
                best = weight;
                second = 0;
                coarse = grid[i];
                haveBest = true;
            }
        } else if (weight > best) {
            second = best;
            best = weight;
            coarse = grid[i];
        } else if (weight > second) {
            second = weight;
        }
    }
    if (!haveBest)
        return std::nullopt;

    double refined = coarse;
    double refinedTop = -INFINITY;
    // The search may step slightly outside the grid, down to 59.75 for a coarse peak at 60.25.
    for (double v = coarse - 0.5; v <= coarse + 0.5; v += 0.01) {
        const double s = score(*acf, v, frameRate);
        if (s > refinedTop) {
            refinedTop = s;
            refined = v;
        }
    }

    double tempo = refined;
    const double whole = std::round(refined);
    // For example, 127.86 becomes 128 if the score there is at least 97% of the refined one.
    if (std::abs(whole - refined) <= 0.2 && score(*acf, whole, frameRate) >= 0.97 * refinedTop)
        tempo = whole;

    // Weighted peaks of 0.8 and 0.2 give 0.75; a lone peak gives 1.
    double confidence = 1 - second / best;
    confidence = std::isnan(confidence) ? 0 : std::clamp(confidence, 0.0, 1.0);
    return Tempo{tempo, confidence};
}

} // namespace moravel::TempoEstimator
