#pragma once

#include "core/music/MusicFacts.h"

#include <QByteArray>

#include <optional>
#include <utility>
#include <vector>

namespace moravel {

// The energy of one waveform column in three bands of the mono mix: the RMS of the signal
// low-passed at 200 Hz, band-passed from 200 Hz to 2 kHz and high-passed at 2 kHz. Linear,
// never negative.
struct BandLevels {
    enum class Band { low, mid, high };

    float low = 0;
    float mid = 0;
    float high = 0;

    static constexpr BandLevels zero() { return {}; }
    // The drawing helpers raise band levels to this power, so that quiet bands still show.
    static constexpr float displayExponent = 0.7f;
    // How much each band counts when a colour is blended from the three.
    struct Weights {
        double low;
        double mid;
        double high;
    };
    static constexpr Weights blendWeights{1.0, 1.2, 3.0};
    static constexpr double blendExponent = 4;

    BandLevels scaled(float factor) const { return {low * factor, mid * factor, high * factor}; }
    // Σ level^0.7, a level of 0 or less counting 0.
    float shapedTotal() const;

    // The layer heights of one column in the three-band style, tallest first, each with the
    // band whose layer it is. With `lowAtBase` the lows sit at the bottom (half-height view),
    // otherwise they are outermost (mirrored view). Empty for a reference of 0 or less.
    static std::vector<std::pair<float, Band>> stacked(bool lowAtBase, float reference, float low, float mid,
                                                       float high);

    friend bool operator==(const BandLevels &, const BandLevels &) = default;
};

// What the one-pass analysis makes of a file: its length cut into 4096 columns, each with the
// smallest and largest sample and the RMS of every channel and the band levels of the mono
// mix, plus the file's loudness, sample peak, cutoff and tempo and key.
//
// Column minima are never above 0 and maxima never below 0 (the analyser starts them at 0);
// a column that is not filled yet holds zeros. A plain value: copies cross threads freely.
struct Waveform {
    static constexpr int columnCount = 4096;
    // The number of the stored form `encoded` writes; the cache keeps only rows of it.
    static constexpr int storageFormat = 4;

    // One column summarised across channels for drawing, after gain.
    struct Column {
        float min = 0;  // not below −1
        float max = 0;  // not above 1
        float rms = 0;  // not above 1
        BandLevels bands; // each not above 1

        friend bool operator==(const Column &, const Column &) = default;
    };

    int channels = 0;
    std::vector<std::vector<float>> mins; // per channel, per column
    std::vector<std::vector<float>> maxs;
    std::vector<std::vector<float>> rms;
    std::vector<BandLevels> bands;        // per column
    std::vector<bool> filled;             // per column: true once it holds its final values
    std::optional<double> loudness;       // integrated, LUFS
    std::optional<float> samplePeak;      // full scale 1.0
    std::optional<double> cutoff;         // Hz
    std::optional<MusicFacts> music;

    Waveform() : Waveform(0) {}
    // An empty waveform: every column unfilled and zero. A count below 0 counts as 0.
    explicit Waveform(int channels);

    bool isComplete() const;
    // The share of filled columns, 0 … 1.
    double progress() const;
    // The largest absolute minimum or maximum over every channel and every filled column;
    // 0 without any.
    float peak() const;

    // The filled columns of [lower, upper) summarised: the extreme minimum and maximum, the
    // RMS and band levels as the root of the mean square, all after gain and limited to ±1.
    // None for an empty range or one without a filled column. 0 ≤ lower ≤ upper ≤ 4096.
    std::optional<Column> rangeColumn(int lower, int upper, float gain) const;

    // The shaped band total (`BandLevels::shapedTotal` after gain) that `fraction` of the
    // filled columns do not exceed; 0 without a filled column.
    float levelPercentile(float gain, double fraction) const;

    // The stored form: per channel 4096 signed minimum bytes, 4096 signed maximum bytes and
    // 4096 unsigned RMS bytes, then 4096 bytes each of the low, mid and high levels (square
    // roots), all relative to the peak, which becomes ±127.
    QByteArray encoded() const;
    // The waveform of a stored form with every column filled; none for a channel count of 0
    // or less or a byte count that does not fit it.
    static std::optional<Waveform> decoded(const QByteArray &bytes, int channels);

    friend bool operator==(const Waveform &, const Waveform &) = default;
};

// The min, max and RMS of one drawn bar; absent where there is nothing to draw.
struct BarLevels {
    float min = 0;
    float max = 0;
    float rms = 0;

    friend bool operator==(const BarLevels &, const BarLevels &) = default;
};

// Each present bar replaced by the mean of the present bars within `radius` of it (itself
// included); absent bars stay absent and count for no one. A radius of 0 or less changes nothing.
std::vector<std::optional<BarLevels>> smoothedColumns(const std::vector<std::optional<BarLevels>> &bars, int radius);
// The same for the band levels of drawn bars, component by component.
std::vector<std::optional<BandLevels>> smoothedColumns(const std::vector<std::optional<BandLevels>> &bands, int radius);

} // namespace moravel
