/*
 * Splits audio into low, mid and high bands. The channels are first mixed down into the shared
 * `mono` buffer; three filters then read it together, each writing its own output. The mid band
 * passes through two sections in turn, a high-pass at the low corner and a low-pass at the high
 * one.
 */
#include "core/dsp/BandSplitter.h"

#include "core/base/FiniteNumber.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace moravel {

namespace {

// The terms both kinds of section share; dividing by `a0` scales the leading feedback coefficient
// to 1.
struct Shape {
    double c;     // cos ω
    double alpha; // sin ω / √2
    double a0;
};

Shape shapeOf(double corner, double sampleRate)
{
    // Keeps the corner below half the sample rate: at 8'000 Hz it can be 3'600 Hz at most.
    const double f = std::min(corner, 0.45 * sampleRate);
    const double omega = 6.283185307179586 * f / sampleRate;
    const double alpha = std::sin(omega) / 1.4142135623730951;
    return {std::cos(omega), alpha, 1 + alpha};
}

Dsp::BiquadFilter filterOf(double sampleRate, const std::vector<Dsp::BiquadSection> &sections)
{
    // With a rate of zero or NaN the computed coefficients mean nothing, so default sections take
    // their place, as many as were asked for.
    if (isPositiveFinite(sampleRate))
        return Dsp::BiquadFilter(sections);
    return Dsp::BiquadFilter(std::vector<Dsp::BiquadSection>(sections.size(), Dsp::BiquadSection{}));
}

} // namespace

Dsp::BiquadSection BandSplitter::lowPassSection(double corner, double sampleRate)
{
    const Shape s = shapeOf(corner, sampleRate);
    // At a steady level the gain works out to 1, so the lowest frequencies keep their strength.
    return {(1 - s.c) / 2 / s.a0, (1 - s.c) / s.a0, (1 - s.c) / 2 / s.a0, -2 * s.c / s.a0, (1 - s.alpha) / s.a0};
}

Dsp::BiquadSection BandSplitter::highPassSection(double corner, double sampleRate)
{
    const Shape s = shapeOf(corner, sampleRate);
    // The first three coefficients add up to zero, which blocks a steady level.
    return {(1 + s.c) / 2 / s.a0, -(1 + s.c) / s.a0, (1 + s.c) / 2 / s.a0, -2 * s.c / s.a0, (1 - s.alpha) / s.a0};
}

BandSplitter::BandSplitter(double sampleRate)
    : lowPass(filterOf(sampleRate, {lowPassSection(lowCorner, sampleRate)}))
    , highPass(filterOf(sampleRate, {highPassSection(highCorner, sampleRate)}))
    , bandPass(filterOf(sampleRate, {highPassSection(lowCorner, sampleRate), lowPassSection(highCorner, sampleRate)}))
{
}

void BandSplitter::split(qsizetype frames, int channelCount, const std::function<const float *(int)> &channel,
                         float *low, float *mid, float *high)
{
    std::vector<const float *> runs(static_cast<size_t>(std::max(channelCount, 0)));
    for (int ch = 0; ch < channelCount; ++ch)
        runs[size_t(ch)] = channel(ch);
    split(frames, channelCount, runs.data(), low, mid, high);
}

void BandSplitter::split(qsizetype frames, int channelCount, const float *const *channels, float *low, float *mid,
                         float *high)
{
    if (frames <= 0)
        return;
    mix(frames, channelCount, channels);
    Dsp::runTogether(runs(low, mid, high), frames);
}

void BandSplitter::mix(qsizetype frames, int channelCount, const float *const *channels)
{
    if (frames <= 0)
        return;
    // The buffer only grows, so it may be longer than the current block; `frames` tells how much
    // of it counts.
    if (mono.size() < size_t(frames))
        mono.resize(size_t(frames));
    Dsp::mixDown(channels, std::max(channelCount, 0), frames, mono.data());
}

std::array<Dsp::BiquadRun, 3> BandSplitter::runs(float *low, float *mid, float *high)
{
    // Call this after `mix`: growing the buffer there can move it, and pointers taken earlier
    // would no longer be valid.
    return {lowPass.runOf(mono.data(), low), bandPass.runOf(mono.data(), mid), highPass.runOf(mono.data(), high)};
}

} // namespace moravel
