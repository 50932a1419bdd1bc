#pragma once

#include "core/dsp/Dsp.h"

#include <array>
#include <functional>

namespace moravel {

// Splits the mono mix of a stream into three bands for the waveform's band levels: `low`
// below 200 Hz, `mid` from 200 Hz to 2 kHz, `high` above 2 kHz, with second-order
// Butterworth sections (Q = 1/√2). The filters' state runs on from block to block for as
// long as the splitter lives. A value owned by one thread at a time.
struct BandSplitter {
    static constexpr double lowCorner = 200;
    static constexpr double highCorner = 2000;

    Dsp::BiquadFilter lowPass;  // low-pass at 200 Hz: the low band
    Dsp::BiquadFilter highPass; // high-pass at 2 kHz: the high band
    Dsp::BiquadFilter bandPass; // high-pass at 200 Hz, then low-pass at 2 kHz: the mid band
    Dsp::FloatBuffer mono;      // the mono mix of the block being split

    // Filters set up for the rate; a rate that is not finite and positive gives filters that
    // pass silence.
    explicit BandSplitter(double sampleRate);

    // Coefficients b0, b1, b2, a1, a2 of one section; corners above 45 % of the sample
    // rate are lowered to it.
    static Dsp::BiquadSection lowPassSection(double corner, double sampleRate);
    static Dsp::BiquadSection highPassSection(double corner, double sampleRate);

    // Mixes `frames` frames of the channels (their average; non-finite samples count as
    // silence) into `mono` and filters it into low, mid and high, `frames` values each.
    void split(qsizetype frames, int channelCount, const float *const *channels, float *low, float *mid, float *high);
    // The two halves of `split`, for running the filters in one pass with other filters:
    // the mix into `mono`, and the three filter runs from `mono` into low, mid and high.
    void mix(qsizetype frames, int channelCount, const float *const *channels);
    std::array<Dsp::BiquadRun, 3> runs(float *low, float *mid, float *high);
    void split(qsizetype frames, int channelCount, const std::function<const float *(int)> &channel,
               float *low, float *mid, float *high);
};

} // namespace moravel
