#pragma once

#include "core/playback/AudioSource.h"

#include "core/analysis/Waveform.h"
#include "core/base/Cancellation.h"

#include <QUrl>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

namespace moravel {

// Reads an audio file once, start to end, and turns it into a `Waveform`: the 4096 columns
// with their bands, and from the same pass the integrated loudness, the sample peak, the
// high-frequency cutoff and, for files of at most 30 minutes, tempo and key.
//
// The file is read by one or more lanes, each on a thread of its own with its own reader,
// meters and band splitter, each covering a contiguous run of columns. Lane count does not
// change the column minima and maxima; RMS values agree up to rounding, while band levels near
// lane boundaries and loudness can differ slightly, because every lane's filters and meters
// start afresh at its first frame. Tempo, key and cutoff do not depend on it: the music meters
// measure their frames on the whole file's grid and the frames across each lane seam when
// they are joined, and the spectrum's windows lie on one grid over the whole file (a window
// across a seam is read whole by the lane it begins in), so that a track's cached facts and
// its quality verdict do not depend on whether it was first analysed while it played.
namespace WaveformAnalyzer {

// The file has no frames or no channels.
class AnalysisError : public std::exception {
public:
    enum class Kind { empty };

    AnalysisError(Kind kind, QUrl url);
    Kind kind() const noexcept { return m_kind; }
    const QUrl &url() const noexcept { return m_url; }
    const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const AnalysisError &a, const AnalysisError &b) { return a.m_kind == b.m_kind && a.m_url == b.m_url; }

private:
    Kind m_kind;
    QUrl m_url;
    std::string m_what;
};

// The finished values of one column as a lane hands them on.
struct BucketValues {
    std::vector<float> mins; // per channel
    std::vector<float> maxs;
    std::vector<float> rms;
    BandLevels bands;

    friend bool operator==(const BucketValues &, const BucketValues &) = default;
};

// Frames per read: the most a lane reads at once.
constexpr std::int64_t blockFrames = 65536;
constexpr int maximumLanes = 4096;
// A lane goes on past this many failed reads; the next one ends the analysis.
constexpr int toleratedFailures = 8;

// What an analysis reads through. `analyze(url, …)` reads the file through the platform's
// audio reader; tests stand in readers of their own.
using Source = AudioSource;

struct Options {
    // Clamped to 1 … 4096.
    int lanes = 1;
    // Tempo and key are measured only when this is on and the file lasts at most 30 minutes.
    bool measuresMusic = false;
    // The least time between two copies handed to `onProgress`.
    std::chrono::nanoseconds progressInterval = std::chrono::milliseconds(100);
    // Time on a monotonic clock, from any thread, for the interval above; the continuous clock
    // when empty. Tests move it by hand.
    std::function<std::chrono::nanoseconds()> clock;
    // Called by every lane after every block it has read and published, outside every lock;
    // it may sleep, and may throw Cancelled to stop the analysis.
    std::function<void()> pace;
    // Receives copies of the waveform under construction, on a lane's thread; two calls may
    // overlap. Copies never carry loudness, peak, cutoff or music, and none is sent once every
    // column is filled: the only complete waveform is the result.
    std::function<void(const Waveform &)> onProgress;
    // Checked by every lane before every read.
    std::stop_token stop;
};

// The complete waveform of the file. Throws the reader's AudioFileError when the file cannot be
// opened (by the analysis or any lane) or when a lane's ninth read fails, AnalysisError
// (`empty`) for a file without frames or channels, and Cancelled when stopped; nothing of an
// unfinished analysis is returned. A lane that cannot allocate its read buffer contributes
// nothing, and its columns stay unfilled.
Waveform analyze(const QUrl &url, const Options &options);
Waveform analyze(std::unique_ptr<Source> source, const QUrl &url, const Options &options);

// The first frame of column `column` of a file of `length` frames: ⌊length × column / 4096⌋.
std::int64_t columnStart(std::int64_t length, int column);
// The columns [first, end) that lane `lane` of `lanes` covers.
std::pair<int, int> laneColumns(int lane, int lanes);

} // namespace WaveformAnalyzer
} // namespace moravel
