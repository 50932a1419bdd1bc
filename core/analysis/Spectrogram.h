#pragma once

#include "core/base/Cancellation.h"
#include "core/playback/AudioSource.h"

#include <QUrl>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace moravel {

// The picture of a file's spectrum over time: columns across the whole file, each 512 levels
// high from 0 Hz at the bottom to half the sample rate at the top, with the cutoff measured on
// the same windows. `pixels` is ready to be wrapped as an RGBA image; the views draw it.
//
// Every column is one 4096-point window (see SpectrumMeter for the power convention), taken
// from the column's start, or from the middle of a column longer than a window: a long file
// is sampled, not read in full.
struct Spectrogram {
    static constexpr int height = 512;       // levels per column
    static constexpr int binsPerLevel = 4;   // a level shows the loudest of 4 bins

    int columns = 0;
    double sampleRate = 0;   // Hz
    double duration = 0;     // seconds
    // columns × 512 levels, column by column; within a column, entry k is the level of
    // bins 4k … 4k+3, lowest frequency first. 0 is −120 dB or less, 255 a full-scale sine.
    std::vector<std::uint8_t> levels;
    // columns × 512 pixels of red, green, blue and 255: rows of `columns` pixels, top row
    // (the highest frequency) first.
    std::vector<std::uint8_t> pixels;
    // The cutoff in Hz of the averaged spectrum of the full windows (a window that runs past
    // the end of the file is drawn but not measured), when it has one.
    std::optional<double> cutoff;

    friend bool operator==(const Spectrogram &, const Spectrogram &) = default;

    enum class Failure { empty };

    // The file gives nothing to draw: no frames, no channels or no sample rate.
    class Error : public std::exception {
    public:
        explicit Error(Failure failure) : m_failure(failure) {}
        Failure failure() const noexcept { return m_failure; }
        const char *what() const noexcept override { return "the file gives nothing to draw"; }

    private:
        Failure m_failure;
    };

    // An open audio file as the spectrogram reads it: float samples per channel at the file's
    // own rate. One source belongs to one thread at a time. Reads and moves of the read
    // position throw AudioFileError when the file cannot be read.
    using Source = AudioSource;

    // The spectrogram of a file in at most `mostColumns` columns (fewer for a file shorter
    // than 256 frames per column; at least one), read in `parts` parts at once, each through
    // its own open file. Blocks until it is done: run it off the main thread. A stop request
    // ends every part before its next column.
    //
    // Throws AudioFileError when the file cannot be opened, or when one part's reads fail a
    // ninth time (fewer failures only leave their columns empty); Error when there is nothing
    // to draw; Cancelled when `stop` was requested.
    static Spectrogram make(const QUrl &file, int mostColumns, int parts, std::stop_token stop = {});
    static Spectrogram make(std::unique_ptr<Source> source, int mostColumns, int parts, std::stop_token stop = {});

    // The frequencies of the grid lines up to and including `top` Hz: every 5 kHz up to a top
    // of 30 kHz, every 10 kHz up to 60 kHz, else every 20 kHz.
    static std::vector<double> frequencyTicks(double top);

    using Colour = std::array<std::uint8_t, 3>; // red, green, blue
    // The colour of every level, from near black through dark blue to white.
    static const std::array<Colour, 256> &palette();

    // The RGBA image of columns × 512 levels, as in `pixels`.
    static std::vector<std::uint8_t> render(const std::vector<std::uint8_t> &levels, int columns);
};

} // namespace moravel
