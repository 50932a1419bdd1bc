#include "core/dsp/SpectrumMeter.h"

#include "core/base/FiniteNumber.h"
#include "core/dsp/Dsp.h"

#include <algorithm>
#include <cmath>

namespace moravel {

void SpectrumMeter::feed(qsizetype frames, int channelCount, const std::function<const float *(int)> &channel)
{
    if (frames < size || channelCount <= 0)
        return;
    std::vector<const float *> runs(static_cast<size_t>(channelCount));
    for (int ch = 0; ch < channelCount; ++ch)
        runs[size_t(ch)] = channel(ch);
    feed(frames, channelCount, runs.data());
}

void SpectrumMeter::feed(qsizetype frames, int channelCount, const float *const *channels)
{
    if (frames < size || channelCount <= 0)
        return;
    const qsizetype start = frames / 2 - size / 2;
    std::vector<const float *> runs(static_cast<size_t>(channelCount));
    for (int ch = 0; ch < channelCount; ++ch)
        runs[size_t(ch)] = channels[ch] ? channels[ch] + start : nullptr;
    const auto powers = windowPowers(runs);
    accumulate(powers);
}

void SpectrumMeter::accumulate(std::span<const float> binPowers)
{
    const size_t n = std::min(binPowers.size(), power.size());
    for (size_t k = 1; k < n; ++k)
        power[k] += double(binPowers[k]);
    ++windows;
}

void SpectrumMeter::add(const SpectrumMeter &other)
{
    const size_t n = std::min(other.power.size(), power.size());
    for (size_t k = 0; k < n; ++k)
        power[k] += other.power[k];
    windows += other.windows;
}

std::vector<float> SpectrumMeter::windowPowers(std::span<const float *const> runs)
{
    // One transform per thread, kept: a meter takes a window of every block it is fed.
    thread_local Dsp::RealFft fft(size);
    float *x = fft.data();
    if (runs.empty())
        std::fill_n(x, size, 0.0f);
    else
        Dsp::mixDown(runs.data(), int(runs.size()), size, x);
    Dsp::multiply(x, Dsp::hannWindow(size).data(), x, size);
    std::vector<float> powers(static_cast<size_t>(binCount));
    fft.powers(powers.data());
    return powers;
}

std::optional<double> SpectrumMeter::cutoff() const
{
    if (windows < 4 || !(sampleRate >= 32000) || !std::isfinite(sampleRate))
        return std::nullopt;

    // Bands of 8 bins from bin 1; the last few bins belong to no band.
    std::vector<double> levels;
    for (size_t start = 1; start + 7 < power.size(); start += 8) {
        double sum = 0;
        for (size_t k = start; k < start + 8; ++k)
            sum += power[k];
        levels.push_back(10 * std::log10(sum * 0.125 / windows + 1e-20));
    }
    if (levels.size() < 9 || !(*std::max_element(levels.begin(), levels.end()) > -100))
        return std::nullopt;

    const double bandWidth = sampleRate * 8 / size;
    if (const auto found = cliff(levels, bandWidth))
        return found;
    return sampleRate * 0.5;
}

std::optional<double> SpectrumMeter::cliff(const std::vector<double> &b, double w)
{
    const int count = int(b.size());
    if (count < 9 || !isPositiveFinite(w))
        return std::nullopt;
    // Bands in 1 kHz; a band wider than 2 kHz cannot show the step down below an edge.
    const int g = int(std::round(1000 / w));
    if (g < 1)
        return std::nullopt;

    // The first band from `from` down to band 1 (never band 0) above `level`; 0 when none. A
    // band counts as above a level only together with the two bands under it: over its
    // encoder's cut-off a decoded lossy file keeps a few narrow peaks well above the silence
    // (images of strong low tones among them, one band wide or two where a peak straddles two
    // bands), and a peak taken for the top of the sound would hide the cliff.
    const auto scanDown = [&](int from, double level, int lowest = 1) {
        for (int k = std::min(from, count - 1); k >= std::max(lowest, 2); --k)
            if (b[size_t(k)] > level && b[size_t(k - 1)] > level && b[size_t(k - 2)] > level)
                return k;
        return 0;
    };
    const auto mean3 = [&](int k) { return (b[size_t(k - 1)] + b[size_t(k)] + b[size_t(k + 1)]) / 3; };
    const auto tooLow = [&](int edge) { return edge * w < 5000 || edge < g + 1; };

    const double top = (b[size_t(count - 4)] + b[size_t(count - 3)] + b[size_t(count - 2)] + b[size_t(count - 1)]) / 4;
    const double floor = std::max(-74.0, top);

    // A flat floor at the top.
    const int j = scanDown(count - 1, floor + 6);
    if (j != 0 && (count - 1 - j) * w >= 800) {
        const int e = scanDown(j, floor + 10);
        if (!tooLow(e)) {
            const double below = mean3(e - g);
            if (below - floor >= 25)
                return (e + 1) * w;
            if ((e + 1) * w < 19500)
                return std::nullopt;
            // An edge at the very top that falls only gently: look for a lower shelf.
            const int d = e - g;
            const int m = scanDown(d, below + 6);
            if ((d - m) * w < 2000)
                return std::nullopt;
            const int e2 = scanDown(m, below + 10);
            if (tooLow(e2))
                return std::nullopt;
            if (mean3(e2 - g) - below >= 25)
                return (e2 + 1) * w;
            return std::nullopt;
        }
    }

    // No flat floor at the top.
    int u = scanDown(count - 1, floor + 6, 4);
    if (u == 0)
        u = 3;
    const double f = (b[size_t(u - 3)] + b[size_t(u - 2)] + b[size_t(u - 1)] + b[size_t(u)]) / 4;
    const int k = scanDown(u, f + 6);
    if (k == 0 || (u - k) * w < 2000)
        return std::nullopt;
    const int e = scanDown(k, f + 10);
    if (tooLow(e))
        return std::nullopt;
    if (mean3(e - g) - f >= 25)
        return (e + 1) * w;
    return std::nullopt;
}

} // namespace moravel
