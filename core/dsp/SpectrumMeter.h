#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace moravel {

// An averaged power spectrum of a file from 4096-point windows, and the high-frequency
// cutoff found in it: the cliff where the spectrum falls by 25 dB or more, which a lossy
// encoder's low-pass leaves behind.
//
// Powers follow one convention, on which every dB threshold here rests: a window holds the
// channels' mean times the periodic Hann window with peak 1, and a bin's power is 4·|X_k|²
// of the plain DFT X_k, bin 0 dropped; a full-scale sine centred on a bin adds 2^22 to it.
//
// A value owned by one thread at a time; meters of parts measured in parallel are merged
// with `add`.
struct SpectrumMeter {
    static constexpr int size = 4096;           // frames per window
    static constexpr int binCount = size / 2;   // bin k stands for k × sampleRate / size Hz

    double sampleRate = 0;
    std::vector<double> power = std::vector<double>(binCount, 0.0); // summed over windows; bin 0 stays 0
    int windows = 0;

    SpectrumMeter() = default;
    explicit SpectrumMeter(double sampleRate) : sampleRate(sampleRate) {}

    // Adds one window: the 4096 frames in the middle of the block (from frame
    // ⌊frames / 2⌋ − 2048). A block shorter than one window, or without channels, adds nothing.
    void feed(qsizetype frames, int channelCount, const float *const *channels);
    void feed(qsizetype frames, int channelCount, const std::function<const float *(int)> &channel);
    // Adds bins 1 … 2047 of one window's powers and counts the window.
    void accumulate(std::span<const float> binPowers);
    // Merges another meter's windows into this one.
    void add(const SpectrumMeter &other);

    // The cutoff in Hz: none with fewer than 4 windows, below 32 kHz, or for silence; half the
    // sample rate when the spectrum has no cliff.
    std::optional<double> cutoff() const;

    // The 2048 bin powers of one window of the channels' runs (4096 frames each; a null run
    // counts as silence, and so do non-finite samples); bin 0 is 0.
    static std::vector<float> windowPowers(std::span<const float *const> runs);

    // The cliff in a list of band levels (dB) whose bands are `bandWidth` Hz wide: the
    // frequency in Hz at the top of the edge band, or none.
    static std::optional<double> cliff(const std::vector<double> &levels, double bandWidth);

    friend bool operator==(const SpectrumMeter &, const SpectrumMeter &) = default;
};

} // namespace moravel
