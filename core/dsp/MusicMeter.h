#pragma once

#include "core/dsp/Dsp.h"
#include "core/music/MusicFacts.h"

#include <array>
#include <functional>
#include <vector>

namespace moravel {

// Measures tempo and key in the same pass that reads a file for its waveform. Every block
// is mixed to mono and reduced to a working rate of about 11 kHz; from that the meter keeps
// an onset-strength envelope (one value per 128 working samples, spectral flux over seven
// bands) for the tempo and a chroma profile of 180 bins (five octaves of 36 bins from
// 53.4 Hz) for the key.
//
// A value owned by one thread at a time. Stretches of one file measured in parallel each get
// a meter of their own; `merge` joins them in stretch order before `finish`.
class MusicMeter {
public:
    // Power bins first ..< end of a 512-point spectrum at the working rate.
    struct BinRange {
        int first = 0;
        int end = 0;

        friend bool operator==(const BinRange &, const BinRange &) = default;
    };

    static constexpr double longestDuration = 1800; // seconds; longer files are not measured
    static constexpr std::array<double, 8> bandEdges{30, 120, 250, 500, 1000, 2000, 4000, 5500};
    static constexpr int chromaCount = 180;

    explicit MusicMeter(double sampleRate);

    // max(1, sampleRate / 11025 rounded half away from zero).
    static int decimationFor(double sampleRate);
    // The seven onset bands at a working rate, kept within the 256 power bins: a band that
    // would start past them is empty and adds nothing.
    static std::array<BinRange, 7> bandRanges(double rate);

    // Input channels are planar 32-bit float runs of `frames` samples; a sample that is not
    // finite counts as silence, a null run as a silent one. Each block is decimated on its
    // own: samples past the last whole multiple of the decimation are dropped.
    void process(qsizetype frames, int channelCount, const float *const *channels);
    void process(qsizetype frames, int channelCount, const std::function<const float *(int)> &channel);
    // The same for a block already mixed down to mono the same way (Dsp::mixDown), as the
    // analysis shares one mix between its meters.
    void processMix(qsizetype frames, const float *mix);

    // Appends the other meter's envelope and adds its chroma. Samples the other meter had not
    // used yet are not measured.
    void merge(const MusicMeter &other);

    // Tempo, key and the 60 pitch-class values measured so far; the meter is not changed.
    MusicFacts finish() const;

    int decimation() const { return m_decimation; }
    double rate() const { return m_rate; }
    const std::array<BinRange, 7> &bandBins() const { return m_bandBins; }
    const std::vector<int> &chromaBins() const { return m_chromaBins; }
    int firstKeyBin() const { return m_firstKeyBin; }
    const std::vector<float> &envelope() const { return m_envelope; }
    const std::vector<double> &chroma() const { return m_chroma; }
    // Working samples waiting for a frame.
    qsizetype pendingCount() const { return qsizetype(m_pending.size()); }

private:
    void takeFrames();
    // `count` (1 … 4) onset frames, the first at `position`.
    void onsetFrames(qsizetype position, int count);
    void chromaFrame(qsizetype position);

    bool m_valid;
    int m_decimation;
    double m_rate;
    std::array<BinRange, 7> m_bandBins;
    std::vector<int> m_chromaBins;
    int m_firstKeyBin = 2;
    int m_chromaSpan = 0; // spectrum bins that the chroma peaks and their neighbourhoods reach
    std::vector<float> m_pending;
    qsizetype m_tempoCursor = 0;
    qsizetype m_keyCursor = 0;
    std::array<float, 7> m_previousBands{};
    bool m_hasPrevious = false;
    std::vector<float> m_envelope;
    std::vector<double> m_chroma;

    // Shared windows, and scratch reused from block to block.
    const float *m_onsetWindow;
    const float *m_chromaWindow;
    Dsp::FloatBuffer m_mono;
    Dsp::RealFft m_onsetFft;
    Dsp::RealFft m_chromaFft;
    std::vector<float> m_power;
    std::vector<float> m_prefix;
};

} // namespace moravel
