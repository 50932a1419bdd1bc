#include "core/analysis/WaveformAnalyzer.h"

#include "core/base/FloatLanes.h"
#include "core/base/ParallelParts.h"
#include "core/dsp/BandSplitter.h"
#include "core/dsp/Dsp.h"
#include "core/dsp/LoudnessMeter.h"
#include "core/dsp/MusicMeter.h"
#include "core/dsp/SpectrumMeter.h"
#include "platform/AudioFileReader.h"
#include "platform/ContinuousClock.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

namespace moravel::WaveformAnalyzer {

AnalysisError::AnalysisError(Kind kind, QUrl url)
    : m_kind(kind), m_url(std::move(url)), m_what("no audio to analyse: " + m_url.toString().toStdString())
{
}

std::int64_t columnStart(std::int64_t length, int column) { return length * column / Waveform::columnCount; }

std::pair<int, int> laneColumns(int lane, int lanes)
{
    return {Waveform::columnCount * lane / lanes, Waveform::columnCount * (lane + 1) / lanes};
}

namespace {

constexpr int columns = Waveform::columnCount;

using FloatLanes::finite;
using FloatLanes::load;
using FloatLanes::V4f;

inline float laneSum(V4f v) { return (v[0] + v[1]) + (v[2] + v[3]); }

// The smallest and largest sample of a segment and the sum of its squares, in one pass over it.
void addExtremes(const float *x, qsizetype n, float &lo, float &hi, double &squares)
{
    qsizetype i = 0;
    float sum = 0;
    if (n >= 4) {
        V4f low = V4f{} + lo;
        V4f high = V4f{} + hi;
        V4f acc = {};
        for (; i + 4 <= n; i += 4) {
            const V4f v = finite(load(x + i));
            low = v < low ? v : low;
            high = v > high ? v : high;
            acc += v * v;
        }
        for (int k = 0; k < 4; ++k) {
            lo = std::min(lo, low[k]);
            hi = std::max(hi, high[k]);
        }
        sum = laneSum(acc);
    }
    for (; i < n; ++i) {
        const float v = finite(x[i]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v * v;
    }
    squares += sum;
}

// The sums of squares of the three band signals over a segment, in one pass.
void addBandSquares(const float *low, const float *mid, const float *high, qsizetype n, double &lowSum,
                    double &midSum, double &highSum)
{
    V4f a = {}, b = {}, c = {};
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const V4f l = load(low + i), m = load(mid + i), h = load(high + i);
        a += l * l;
        b += m * m;
        c += h * h;
    }
    float sa = laneSum(a), sb = laneSum(b), sc = laneSum(c);
    for (; i < n; ++i) {
        sa += low[i] * low[i];
        sb += mid[i] * mid[i];
        sc += high[i] * high[i];
    }
    lowSum += sa;
    midSum += sb;
    highSum += sc;
}


// The spectrum's windows lie on one grid over the whole file, whatever the lanes: the file in
// blocks of `blockFrames` from its first frame, and the window in the middle of every block
// that holds one (the last block may be shorter). Read by one lane, that is the middle of every
// block read. A lane measures the windows that begin in its run of frames; one that runs past
// the lane's end is finished with frames read beyond it. So the cutoff does not depend on how
// many lanes read the file, nor on where their seams fall.
class SpectrumGrid {
public:
    static constexpr std::int64_t window = SpectrumMeter::size;

    SpectrumGrid(std::int64_t length, int channels, std::int64_t laneStart, std::int64_t laneEnd, double sampleRate)
        : meter(sampleRate), m_length(length), m_laneEnd(laneEnd)
        , m_runs(size_t(channels), std::vector<float>(size_t(window)))
    {
        m_next = laneStart / blockFrames;
        if (wanted() && start(m_next) < laneStart)
            ++m_next;
    }

    // The frames [at, at + count) of the analysed channels, read in order.
    void take(std::int64_t at, std::int64_t count, const float *const *channels)
    {
        const std::int64_t end = at + count;
        while (wanted()) {
            const std::int64_t first = start(m_next);
            if (first >= end)
                return;
            const std::int64_t from = std::max(first, at);
            if (from != first + m_gathered) {
                drop(); // frames of it are missing
                continue;
            }
            const std::int64_t to = std::min(first + window, end);
            for (size_t c = 0; c < m_runs.size(); ++c)
                std::copy(channels[c] + (from - at), channels[c] + (to - at), m_runs[c].begin() + (from - first));
            m_gathered += to - from;
            if (m_gathered < window)
                return;
            std::vector<const float *> runs;
            for (const std::vector<float> &run : m_runs)
                runs.push_back(run.data());
            meter.accumulate(SpectrumMeter::windowPowers(runs));
            drop();
        }
    }

    // Frames that could not be read: the windows they touch are left out.
    void lose(std::int64_t at, std::int64_t count)
    {
        while (wanted() && start(m_next) < at + count)
            drop();
    }

    // Where the window begun in this lane ends, when it runs past the lane's end.
    std::optional<std::int64_t> pastTheEnd() const
    {
        if (!wanted() || m_gathered == 0)
            return std::nullopt;
        return start(m_next) + window;
    }

    SpectrumMeter meter;

private:
    // The block holds a window when it is at least a window long.
    std::int64_t blockLength(std::int64_t block) const { return std::min(blockFrames, m_length - block * blockFrames); }
    std::int64_t start(std::int64_t block) const { return block * blockFrames + blockLength(block) / 2 - window / 2; }
    bool wanted() const
    {
        return m_next * blockFrames < m_length && blockLength(m_next) >= window && start(m_next) < m_laneEnd;
    }
    void drop()
    {
        ++m_next;
        m_gathered = 0;
    }

    std::int64_t m_length;
    std::int64_t m_laneEnd;
    std::vector<std::vector<float>> m_runs;
    std::int64_t m_next = 0; // the block of the window being gathered
    std::int64_t m_gathered = 0;
};

std::chrono::nanoseconds clockTime(const Options &options)
{
    return options.clock ? options.clock() : ContinuousClock::now().time_since_epoch();
}

// What the lanes of one analysis share, each behind a lock of its own. A lane never
// holds two of these locks at once and never calls out while holding one.
struct Shared {
    Shared(int channels, double sampleRate, std::chrono::nanoseconds start)
        : waveform(channels), lastDelivery(start), spectrum(sampleRate)
    {
    }

    std::mutex waveformLock;
    Waveform waveform;
    int filledColumns = 0;

    std::mutex clockLock;
    std::chrono::nanoseconds lastDelivery;

    std::mutex subBlockLock;
    std::map<int, std::vector<double>> subBlocks;

    std::mutex spectrumLock;
    SpectrumMeter spectrum;

    std::mutex musicLock;
    std::map<int, MusicMeter> music;
};

struct Setup {
    Source *base; // lane 0 reads through it; the other lanes open theirs from it
    QUrl url;
    std::int64_t length;
    int fileChannels;
    int channels; // analysed: the first two at most
    double sampleRate;
    bool measuresMusic;
    const Options *options;
};

class Lane {
public:
    // `stop` asks for a stop from outside and when another lane has failed.
    Lane(const Setup &setup, Shared &shared, int index, int lanes, std::stop_token stop)
        : m_setup(setup), m_shared(shared), m_index(index), m_stop(std::move(stop))
    {
        std::tie(m_c0, m_c1) = laneColumns(index, lanes);
    }

    void run()
    {
        std::unique_ptr<Source> own;
        Source *source = m_setup.base;
        if (m_index > 0) {
            own = m_setup.base->openAnother();
            source = own.get();
        }
        const std::int64_t start = columnStart(m_setup.length, m_c0);
        const std::int64_t end = columnStart(m_setup.length, m_c1);
        source->setFramePosition(start);

        const int k = m_setup.fileChannels;
        const int a = m_setup.channels;
        std::vector<Dsp::FloatBuffer> buffer;
        Dsp::FloatBuffer low, mid, high;
        try {
            buffer.assign(size_t(k), Dsp::FloatBuffer(size_t(blockFrames)));
            low.resize(size_t(blockFrames));
            mid.resize(size_t(blockFrames));
            high.resize(size_t(blockFrames));
        } catch (const std::bad_alloc &) {
            // Without a buffer the lane reads nothing; its columns stay unfilled.
            return;
        }
        std::vector<float *> channels(static_cast<size_t>(k));
        for (int c = 0; c < k; ++c)
            channels[size_t(c)] = buffer[size_t(c)].data();
        const float *const *analysed = channels.data();

        LoudnessMeter loudness(m_setup.sampleRate, a);
        SpectrumGrid spectrum(m_setup.length, a, start, end, m_setup.sampleRate);
        std::optional<MusicMeter> music;
        if (m_setup.measuresMusic)
            music.emplace(m_setup.sampleRate, start);
        BandSplitter splitter(m_setup.sampleRate);

        m_min.assign(size_t(a), 0.0f);
        m_max.assign(size_t(a), 0.0f);
        m_squares.assign(size_t(a), 0.0);
        m_column = m_c0;
        m_columnEnd = columnStart(m_setup.length, m_c0 + 1);

        std::int64_t position = start;
        int failures = 0;
        checkCancelled();
        while (position < end) {
            const std::int64_t requested = std::min(end - position, blockFrames);
            std::int64_t m = 0;
            try {
                if (m_needsSeek) {
                    source->setFramePosition(position);
                    m_needsSeek = false;
                }
                m = source->read(channels.data(), requested);
            } catch (const AudioFileError &) {
                if (failures == toleratedFailures)
                    throw;
                ++failures;
                // The frames of a failed read count as missing: silent columns.
                spectrum.lose(position, requested);
                position += requested;
                while (m_column < m_c1 && position >= m_columnEnd)
                    closeColumn();
                publish();
                if (position >= end)
                    break;
                m_needsSeek = true;
                checkCancelled();
                continue;
            }
            if (m <= 0)
                break; // the file ended before its stated length

            // One mono mix serves the bands and the music; the band filters share the vector
            // unit with the K-weighting.
            splitter.mix(m, a, analysed);
            loudness.feed(m, analysed, splitter.runs(low.data(), mid.data(), high.data()));
            spectrum.take(position, m, analysed);
            if (music)
                music->processMix(m, splitter.mono.data());
            walk(position, m, analysed, low.data(), mid.data(), high.data());
            publish();
            if (m_setup.options->pace)
                m_setup.options->pace();

            position += m;
            if (position >= end)
                break;
            checkCancelled();
        }

        while (m_column < m_c1)
            closeColumn();
        publish();
        if (position >= end)
            finishWindow(*source, spectrum, end, channels.data());
        {
            std::lock_guard lock(m_shared.subBlockLock);
            m_shared.subBlocks[m_index] = loudness.subBlocks();
        }
        {
            std::lock_guard lock(m_shared.spectrumLock);
            m_shared.spectrum.add(spectrum.meter);
        }
        if (music) {
            std::lock_guard lock(m_shared.musicLock);
            m_shared.music.emplace(m_index, std::move(*music));
        }
    }

private:
    void checkCancelled() const { throwIfStopped(m_stop); }

    // Reads on past the lane's end for the spectrum window that began in it; nothing else sees
    // these frames. The source stands at the lane's end: a window is still being gathered only
    // when the lane's last read succeeded. A window that cannot be finished is left out.
    void finishWindow(Source &source, SpectrumGrid &spectrum, std::int64_t end, float *const *buffer)
    {
        const std::optional<std::int64_t> until = spectrum.pastTheEnd();
        if (!until)
            return;
        checkCancelled();
        std::int64_t position = end;
        try {
            while (position < *until) {
                const std::int64_t m = source.read(buffer, *until - position);
                if (m <= 0)
                    return;
                spectrum.take(position, m, buffer);
                position += m;
            }
        } catch (const AudioFileError &) {
        }
    }

    // Adds the block's frames to the columns they belong to, closing every column that ends
    // within the block.
    void walk(std::int64_t blockStart, std::int64_t m, const float *const *channels, const float *low,
              const float *mid, const float *high)
    {
        std::int64_t offset = 0;
        for (;;) {
            const std::int64_t segmentEnd = std::min(m, m_columnEnd - blockStart);
            const std::int64_t n = segmentEnd - offset;
            if (n > 0) {
                for (size_t c = 0; c < m_min.size(); ++c)
                    addExtremes(channels[c] + offset, n, m_min[c], m_max[c], m_squares[c]);
                addBandSquares(low + offset, mid + offset, high + offset, n, m_lowSum, m_midSum, m_highSum);
                m_frames += n;
            }
            if (m_columnEnd <= blockStart + m && m_column < m_c1) {
                closeColumn();
                offset = segmentEnd;
                continue;
            }
            return;
        }
    }

    void closeColumn()
    {
        BucketValues values;
        const double f = double(m_frames);
        auto level = [f](double sum) { return f > 0 ? float(std::sqrt(sum / f)) : 0.0f; };
        values.mins = m_min;
        values.maxs = m_max;
        values.rms.reserve(m_squares.size());
        for (double s : m_squares)
            values.rms.push_back(level(s));
        values.bands = {level(m_lowSum), level(m_midSum), level(m_highSum)};
        m_closed.emplace_back(m_column, std::move(values));

        std::fill(m_min.begin(), m_min.end(), 0.0f);
        std::fill(m_max.begin(), m_max.end(), 0.0f);
        std::fill(m_squares.begin(), m_squares.end(), 0.0);
        m_lowSum = m_midSum = m_highSum = 0;
        m_frames = 0;
        ++m_column;
        m_columnEnd = columnStart(m_setup.length, m_column + 1);
    }

    void publish()
    {
        if (m_closed.empty())
            return;
        {
            std::lock_guard lock(m_shared.waveformLock);
            Waveform &w = m_shared.waveform;
            for (const auto &[c, values] : m_closed) {
                for (size_t ch = 0; ch < values.mins.size(); ++ch) {
                    w.mins[ch][size_t(c)] = values.mins[ch];
                    w.maxs[ch][size_t(c)] = values.maxs[ch];
                    w.rms[ch][size_t(c)] = values.rms[ch];
                }
                w.bands[size_t(c)] = values.bands;
                if (!w.filled[size_t(c)]) {
                    w.filled[size_t(c)] = true;
                    ++m_shared.filledColumns;
                }
            }
        }
        m_closed.clear();

        const auto &onProgress = m_setup.options->onProgress;
        if (!onProgress)
            return;
        bool due = false;
        {
            std::lock_guard lock(m_shared.clockLock);
            const auto now = clockTime(*m_setup.options);
            if (now - m_shared.lastDelivery >= m_setup.options->progressInterval) {
                m_shared.lastDelivery = now;
                due = true;
            }
        }
        if (!due)
            return;
        std::optional<Waveform> copy;
        {
            std::lock_guard lock(m_shared.waveformLock);
            // A copy with every column filled would look like the finished waveform, which
            // follows with its loudness and the rest; it is the only complete one sent.
            if (m_shared.filledColumns < columns)
                copy = m_shared.waveform;
        }
        if (copy)
            onProgress(*copy);
    }

    const Setup &m_setup;
    Shared &m_shared;
    int m_index;
    std::stop_token m_stop;
    int m_c0 = 0;
    int m_c1 = 0;

    std::vector<float> m_min;
    std::vector<float> m_max;
    std::vector<double> m_squares;
    double m_lowSum = 0;
    double m_midSum = 0;
    double m_highSum = 0;
    std::int64_t m_frames = 0;
    int m_column = 0;
    std::int64_t m_columnEnd = 0;
    bool m_needsSeek = false;
    std::vector<std::pair<int, BucketValues>> m_closed;
};

} // namespace

Waveform analyze(const QUrl &url, const Options &options)
{
    return analyze(AudioSource::open(url, options.stop), url, options);
}

Waveform analyze(std::unique_ptr<Source> source, const QUrl &url, const Options &options)
{
    const std::int64_t length = source->length();
    const int fileChannels = source->channelCount();
    const double sampleRate = source->sampleRate();
    if (length <= 0 || fileChannels <= 0)
        throw AnalysisError(AnalysisError::Kind::empty, url);

    Setup setup{source.get(),
                url,
                length,
                fileChannels,
                std::min(fileChannels, 2),
                sampleRate,
                options.measuresMusic && double(length) / sampleRate <= MusicMeter::longestDuration,
                &options};
    Shared shared(setup.channels, sampleRate, clockTime(options));

    const int lanes = std::clamp(options.lanes, 1, maximumLanes);
    ParallelParts::run(lanes, options.stop, [&](int lane, const std::stop_token &stop) {
        throwIfStopped(stop);
        Lane(setup, shared, lane, lanes, stop).run();
    });

    std::vector<double> subBlocks;
    {
        std::lock_guard lock(shared.subBlockLock);
        for (const auto &[lane, blocks] : shared.subBlocks)
            subBlocks.insert(subBlocks.end(), blocks.begin(), blocks.end());
    }
    std::optional<MusicFacts> music;
    {
        std::lock_guard lock(shared.musicLock);
        if (!shared.music.empty()) {
            auto first = shared.music.begin();
            for (auto it = std::next(first); it != shared.music.end(); ++it)
                first->second.merge(it->second);
            music = first->second.finish();
        }
    }
    std::lock_guard lock(shared.waveformLock);
    Waveform &w = shared.waveform;
    w.loudness = LoudnessMeter::integrated(subBlocks);
    w.music = std::move(music);
    w.samplePeak = w.peak();
    {
        std::lock_guard spectrumLock(shared.spectrumLock);
        w.cutoff = shared.spectrum.cutoff();
    }
    return w;
}

} // namespace moravel::WaveformAnalyzer
