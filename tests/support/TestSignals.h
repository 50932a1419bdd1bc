#pragma once

// Signals made at test time for the meters' tests.

#include "core/dsp/Dsp.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace moravel::test {

using Samples = std::vector<float>;

inline Samples sine(double frequency, double sampleRate, long frames, double amplitude = 1.0, double phase = 0.0)
{
    Samples out(static_cast<size_t>(frames));
    for (long n = 0; n < frames; ++n)
        out[size_t(n)] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * n / sampleRate + phase));
    return out;
}

// Uniform white noise in −amplitude … amplitude, the same for the same seed.
inline Samples noise(long frames, double amplitude = 1.0, std::uint32_t seed = 1)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(float(-amplitude), float(amplitude));
    Samples out(static_cast<size_t>(frames));
    for (float &v : out)
        v = uniform(generator);
    return out;
}

// Noise with a flat spectrum up to `top` Hz and nothing above (the spectrum of a lossy file's
// low-pass), RMS about 0.1; the same for the same seed.
inline Samples bandLimitedNoise(double top, double rate, int frames, std::uint32_t seed)
{
    Dsp::RealFft fft(frames);
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> phase(0, 2 * std::numbers::pi);
    const int lastBin = int(top / rate * frames);
    for (int k = 0; k <= frames / 2; ++k)
        fft.bins()[k] = k >= 1 && k <= lastBin ? std::polar(1.0f, float(phase(generator))) : std::complex<float>{};
    fft.inverse();
    const float scale = float(0.1 / std::sqrt(2.0 * lastBin));
    Samples out(fft.data(), fft.data() + frames);
    for (float &v : out)
        v *= scale;
    return out;
}

inline Samples silence(long frames) { return Samples(static_cast<size_t>(frames), 0.0f); }

// Short decaying noise bursts, one per beat.
inline Samples clicks(double bpm, double sampleRate, double seconds)
{
    Samples out(static_cast<size_t>(seconds * sampleRate), 0.0f);
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    const double period = 60.0 * sampleRate / bpm;
    const long length = long(0.01 * sampleRate);
    for (int beat = 0;; ++beat) {
        const long start = std::lround(beat * period);
        if (start >= long(out.size()))
            break;
        for (long n = 0; n < length && start + n < long(out.size()); ++n)
            out[size_t(start + n)] = float(0.9 * std::exp(-5.0 * n / length)) * uniform(generator);
    }
    return out;
}

inline void addInto(Samples &to, const Samples &from, double gain = 1.0)
{
    for (size_t i = 0; i < to.size() && i < from.size(); ++i)
        to[i] += float(gain * from[i]);
}

} // namespace moravel::test
