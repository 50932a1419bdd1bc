#pragma once

#include "core/dsp/Dsp.h"
#include "core/music/MusicFacts.h"

#include <array>
#include <cstdint>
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
// a meter of their own, told where its stretch begins; `merge` joins them in stretch order
// before `finish`, measuring the frames that lie across each seam, so that the joined meter
// measures what one meter fed the whole file would (up to the decimation's phase at each
// seam, a fraction of a working sample).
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

    // `firstFrame` is the frame of the file at which the meter's stretch begins: its frames
    // lie on the same grid as those of a meter fed the file from its start.
    explicit MusicMeter(double sampleRate, std::int64_t firstFrame = 0);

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

    // Joins the other meter's stretch, which follows this one's, to this one: measures the
    // onset and chroma frames that start in this meter's unused tail (taking the samples
    // after it from the start of the other stretch), appends the other envelope with its
    // first value measured against the frame before it, adds the other chroma, and goes on
    // from the other meter's tail.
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
    // After `count` working samples were appended to `m_pending`.
    void received(qsizetype count);
    // Takes the frames that fit in `m_pending`, those starting before the limits only (positions
    // in `m_pending`).
    void takeFrames(qsizetype tempoLimit, qsizetype keyLimit);
    void takeFrames();
    // Drops the samples no frame needs any more.
    void trim();
    // `count` (1 … 4) onset frames, the first at `position`.
    void onsetFrames(qsizetype position, int count);
    void chromaFrame(qsizetype position);
    // The first samples kept for a merge: enough for the frames across the seam before this
    // stretch, and all of a stretch too short to have taken both kinds of frame.
    qsizetype headLength() const;
    bool hasOnsetFrame() const { return m_dropped + m_tempoCursor > m_tempoStart; }
    bool hasChromaFrame() const { return m_dropped + m_keyCursor > m_keyStart; }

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
    // Where the first frames start in the stretch's working samples: on the file's grids.
    qsizetype m_tempoStart = 0;
    qsizetype m_keyStart = 0;
    std::int64_t m_received = 0; // working samples appended so far
    std::int64_t m_dropped = 0;  // of which trimmed off the front of m_pending
    std::vector<float> m_head;   // the first headLength() samples received
    std::array<float, 7> m_firstBands{}; // the band values of the first onset frame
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
