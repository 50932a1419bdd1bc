#pragma once

// Music-like material made at test time for the analysis tests: chords of sawtooth voices,
// drum grooves and pink noise.

#include "tests/support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <random>
#include <vector>

namespace moravel::test {

// The frequency of a note given in semitones above A 440 Hz (negative below), tuned `cents`
// away from equal temperament at A 440.
inline double noteFrequency(int semitonesFromA440, double cents = 0)
{
    return 440.0 * std::pow(2.0, (semitonesFromA440 + cents / 100.0) / 12.0);
}

// Adds a band-limited sawtooth (every harmonic below `top` Hz, the h-th at 1/h) of `amplitude`
// from frame `start` for `frames` frames, with short fades so that a chord change does not click.
inline void addSawtooth(Samples &to, double frequency, double rate, long start, long frames, double amplitude,
                        double top = 5000)
{
    const int harmonics = std::max(1, int(top / frequency));
    const long fade = std::min(frames / 4, long(0.01 * rate));
    const double theta = 2 * std::numbers::pi * frequency / rate;
    for (int h = 1; h <= harmonics; ++h) {
        // sin(h·θ·n) by the recurrence s[n + 1] = 2 cos(hθ) s[n] − s[n − 1], one harmonic at a time.
        const double c = 2 * std::cos(h * theta);
        double previous = -std::sin(h * theta), current = 0;
        const double gain = amplitude / h;
        for (long n = 0; n < frames && start + n < long(to.size()); ++n) {
            double level = gain;
            if (n < fade)
                level *= double(n) / fade;
            else if (frames - n < fade)
                level *= double(frames - n) / fade;
            to[size_t(start + n)] += float(level * current);
            const double next = c * current - previous;
            previous = current;
            current = next;
        }
    }
}

// A chord progression of sawtooth voices, one chord after another, `secondsEach` long; each
// chord lists its notes in semitones from A 440, all tuned `cents` away from A 440.
inline Samples chordProgression(const std::vector<std::vector<int>> &chords, double secondsEach, double rate,
                                double cents = 0)
{
    const long each = long(secondsEach * rate);
    Samples out = silence(each * long(chords.size()));
    for (size_t i = 0; i < chords.size(); ++i) {
        for (int note : chords[i])
            addSawtooth(out, noteFrequency(note, cents), rate, long(i) * each, each, 0.08);
    }
    return out;
}

// A drum groove: a kick (a falling sine) on every beat and a closed hat (a burst of bright
// noise) on every off-beat. Mono, `seconds` long.
inline Samples drumGroove(double bpm, double rate, double seconds)
{
    Samples out = silence(long(seconds * rate));
    const double period = 60.0 * rate / bpm;
    const long kickLength = long(0.15 * rate);
    const long hatLength = long(0.04 * rate);
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int beat = 0;; ++beat) {
        const long kick = std::lround(beat * period);
        if (kick >= long(out.size()))
            break;
        double phase = 0;
        for (long n = 0; n < kickLength && kick + n < long(out.size()); ++n) {
            const double t = double(n) / rate;
            phase += 2 * std::numbers::pi * (50 + 100 * std::exp(-t * 30)) / rate;
            out[size_t(kick + n)] += float(0.7 * std::exp(-t * 18) * std::sin(phase));
        }
        // The hat's noise runs through a first difference, which tilts it towards the highs.
        const long hat = std::lround((beat + 0.5) * period);
        float last = 0;
        for (long n = 0; n < hatLength && hat + n < long(out.size()); ++n) {
            const float white = uniform(generator);
            out[size_t(hat + n)] += float(0.25 * std::exp(-double(n) / rate * 90)) * (white - last);
            last = white;
        }
    }
    return out;
}

// One chord of sawtooth voices held for `seconds`; notes in semitones from A 440.
inline Samples heldChord(std::initializer_list<int> notes, double rate, double seconds, double amplitude)
{
    Samples out = silence(long(seconds * rate));
    for (int note : notes)
        addSawtooth(out, noteFrequency(note), rate, 0, long(out.size()), amplitude);
    return out;
}

// Pink noise (power falling 3 dB an octave) of about `rms`, the same for the same seed: white
// noise through Paul Kellet's economy filter.
inline Samples pinkNoise(long frames, double rms, std::uint32_t seed = 1)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Samples out(static_cast<size_t>(frames));
    double b0 = 0, b1 = 0, b2 = 0;
    double sum = 0;
    for (long n = 0; n < frames; ++n) {
        const double white = uniform(generator);
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        const double v = b0 + b1 + b2 + white * 0.1848;
        out[size_t(n)] = float(v);
        sum += v * v;
    }
    const double scale = frames > 0 && sum > 0 ? rms / std::sqrt(sum / double(frames)) : 0;
    for (float &v : out)
        v = float(v * scale);
    return out;
}

} // namespace moravel::test
