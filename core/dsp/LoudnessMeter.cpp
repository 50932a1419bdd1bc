/*
 * Runs each channel through the K-weighting, sums the squares of all channels into fixed-length
 * sub-blocks, and turns the stored sub-block means into one gated loudness. The feed overloads all
 * end in the one that takes other filter runs. Filter delays and the partly filled sub-block carry
 * over between calls, so blocks must be fed in stream order. The static integrated depends only on
 * the values passed to it.
 */
#include "core/dsp/LoudnessMeter.h"

#include "core/base/FiniteNumber.h"

#include <algorithm>
#include <cmath>

namespace moravel {

namespace {

// round(sampleRate / 10), halves away from zero, at least 1 (and small enough for an int).
int framesPerSubBlock(double sampleRate)
{
    if (!isPositiveFinite(sampleRate))
        return 1;
    // 44100 Hz gives 4410 frames. The lower bound matters: with a length of 0 the loop in feed
    // would never advance.
    return int(std::clamp(std::round(sampleRate / 10), 1.0, 1e9));
}

double loudnessOf(double z) { return 10 * std::log10(z) - 0.691; }

} // namespace

std::array<double, 10> LoudnessMeter::kWeightingCoefficients(double fs)
{
    // The high-shelf pre-filter (π·1681.974450955533 / fs).
    double k = std::tan(5284.078578647628 / fs);
    double q = 0.7071752369554196;
    const double vh = 1.5848647011308556;
    const double vb = 1.2587209302325617;
    double a0 = 1 + k / q + k * k;
    const double shelf[5] = {
        (vh + vb * k / q + k * k) / a0,
        2 * (k * k - vh) / a0,
        (vh - vb * k / q + k * k) / a0,
        2 * (k * k - 1) / a0,
        (1 - k / q + k * k) / a0,
    };
    // The high-pass (π·38.13547087602444 / fs); its numerator is not divided by a0.
    k = std::tan(119.8061151453059 / fs);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    return {shelf[0], shelf[1], shelf[2], shelf[3], shelf[4],
            1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

LoudnessMeter::LoudnessMeter(double sampleRate, int channels)
    : m_sampleRate(sampleRate)
    , m_channels(std::max(channels, 0))
    , m_valid(isPositiveFinite(sampleRate))
    , m_delays(size_t(m_channels), std::array<float, 6>{})
    , m_filtered(size_t(m_channels))
    , m_subBlockFrames(framesPerSubBlock(sampleRate))
{
    if (m_valid) {
        const auto c = kWeightingCoefficients(sampleRate);
        m_filter = Dsp::BiquadCascade({{c[0], c[1], c[2], c[3], c[4]}, {c[5], c[6], c[7], c[8], c[9]}});
    }
}

void LoudnessMeter::feed(qsizetype frames, const std::function<const float *(int)> &channel)
{
    std::vector<const float *> runs(static_cast<size_t>(m_channels));
    for (int ch = 0; ch < m_channels; ++ch)
        runs[size_t(ch)] = channel(ch);
    feed(frames, runs.data());
}

void LoudnessMeter::feed(qsizetype frames, const float *const *channels)
{
    feed(frames, channels, {});
}

void LoudnessMeter::feed(qsizetype frames, const float *const *channels, std::span<const Dsp::BiquadRun> alongside)
{
    if (frames <= 0)
        return;
    // An unusable rate has no filter; such a meter measures nothing rather than nonsense.
    if (!m_valid) {
        // The caller's own filters must still run, although nothing is measured here.
        Dsp::runTogether(alongside, frames);
        return;
    }
    m_runs.clear();
    for (int ch = 0; ch < m_channels; ++ch) {
        auto &filtered = m_filtered[size_t(ch)];
        // The buffer only grows, so it can be longer than this block; the code below goes by
        // `frames`, not by its size.
        if (filtered.size() < size_t(frames))
            filtered.resize(size_t(frames));
        if (channels[ch])
            Dsp::copyFinite(channels[ch], filtered.data(), frames);
        else
            std::fill_n(filtered.begin(), frames, 0.0f);
        // Source and destination are the same buffer, so filtering happens in place on the copy
        // and the caller's samples stay unchanged.
        m_runs.push_back({&m_filter, m_delays[size_t(ch)].data(), filtered.data(), filtered.data()});
    }
    m_runs.insert(m_runs.end(), alongside.begin(), alongside.end());
    Dsp::runTogether(m_runs, frames);

    qsizetype offset = 0;
    while (offset < frames) {
        // Stops at the end of the sub-block or of the input, whichever comes first: with 4000 of
        // 4410 frames filled, a block of 1000 splits into 410 and 590.
        const qsizetype chunk = std::min<qsizetype>(m_subBlockFrames - m_subFrames, frames - offset);
        for (int ch = 0; ch < m_channels; ++ch)
            m_subSum += double(Dsp::sumOfSquares(m_filtered[size_t(ch)].data() + offset, chunk));
        m_subFrames += int(chunk);
        offset += chunk;
        if (m_subFrames == m_subBlockFrames) {
            m_subBlocks.push_back(m_subSum / m_subBlockFrames);
            m_subSum = 0;
            m_subFrames = 0;
        }
    }
}

std::optional<double> LoudnessMeter::integrated(const std::vector<double> &s)
{
    if (s.size() < 4)
        return std::nullopt;
    std::vector<double> passing;
    passing.reserve(s.size() - 3);
    // Neighbouring blocks share three sub-blocks, so 10 values give 7 blocks.
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        const double z = (s[i] + s[i + 1] + s[i + 2] + s[i + 3]) * 0.25;
        // Testing for z > 0 first keeps digital silence away from the logarithm.
        if (z > 0 && loudnessOf(z) > -70)
            passing.push_back(z);
    }
    if (passing.empty())
        return std::nullopt;

    double sum = 0;
    for (double z : passing)
        sum += z;
    // The mean is taken over powers, not decibels: equal numbers of blocks at −20 and −40 average
    // about −23, so the threshold is about −33 and only the −20 blocks count.
    const double threshold = loudnessOf(sum / double(passing.size())) - 10;

    double gatedSum = 0;
    size_t gated = 0;
    for (double z : passing) {
        if (loudnessOf(z) > threshold) {
            gatedSum += z;
            ++gated;
        }
    }
    if (gated == 0)
        return std::nullopt;
    return loudnessOf(gatedSum / double(gated));
}

} // namespace moravel
