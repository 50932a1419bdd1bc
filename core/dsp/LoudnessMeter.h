#pragma once

#include "core/dsp/Dsp.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace moravel {

// Integrated loudness in LUFS after ITU-R BS.1770: K-weighted mean squares over 400 ms
// blocks sliding by 100 ms, gated absolutely at −70 LUFS and relatively at −10 LU.
//
// The meter keeps one value per completed 100 ms sub-block, so the meters of consecutive
// stretches of a file can be joined by concatenating their `subBlocks` and passing them to
// the static `integrated`. A value owned by one thread at a time.
class LoudnessMeter {
public:
    LoudnessMeter(double sampleRate, int channels);

    // Feeds `frames` frames; channel i's run holds at least that many samples (planar, full
    // scale 1.0). A sample that is not finite counts as silence; a null run as a silent one.
    void feed(qsizetype frames, const float *const *channels);
    // The same, running other filters over their own signals in the same pass as the
    // K-weighting (`frames` samples each), which costs less than running them apart.
    void feed(qsizetype frames, const float *const *channels, std::span<const Dsp::BiquadRun> alongside);
    void feed(qsizetype frames, const std::function<const float *(int)> &channel);

    double sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    int subBlockFrames() const { return m_subBlockFrames; }
    // One value per completed sub-block: the sum over the channels of the mean square of
    // the K-weighted samples. An unfinished sub-block is never counted.
    const std::vector<double> &subBlocks() const { return m_subBlocks; }

    std::optional<double> integrated() const { return integrated(m_subBlocks); }
    static std::optional<double> integrated(const std::vector<double> &subBlocks);

    // b0, b1, b2, a1, a2 of the high-shelf pre-filter, then of the high-pass.
    static std::array<double, 10> kWeightingCoefficients(double sampleRate);

private:
    double m_sampleRate;
    int m_channels;
    bool m_valid;
    std::vector<double> m_subBlocks;
    Dsp::BiquadCascade m_filter;
    std::vector<std::array<float, 6>> m_delays;
    std::vector<Dsp::FloatBuffer> m_filtered;
    std::vector<Dsp::BiquadRun> m_runs; // scratch
    int m_subBlockFrames;
    int m_subFrames = 0;
    double m_subSum = 0;
};

} // namespace moravel
