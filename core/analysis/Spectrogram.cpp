#include "core/analysis/Spectrogram.h"

#include "core/base/FiniteNumber.h"
#include "core/base/ParallelParts.h"
#include "core/dsp/SpectrumMeter.h"
#include "platform/AudioFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace moravel {

namespace {

constexpr int windowSize = SpectrumMeter::size;
constexpr int binCount = SpectrumMeter::binCount;
static_assert(Spectrogram::height * Spectrogram::binsPerLevel == binCount);

// Up to this many failed reads a part leaves their columns empty; the next one ends it.
constexpr int toleratedFailures = 8;


// ⌊o × length / columns⌋ without overflowing, for o ≤ columns.
std::int64_t columnStart(std::int64_t o, std::int64_t length, std::int64_t columns)
{
    return o * (length / columns) + o * (length % columns) / columns;
}

// 0 for −120 dB and below, 255 for a full-scale sine centred on a bin (2^22).
std::uint8_t levelOf(float power)
{
    if (!(power > 0))
        return 0;
    const float level = (10.0f * std::log10(power * (1.0f / 4194304.0f)) + 120.0f) / 120.0f * 255.0f;
    if (!(level > 0))
        return 0;
    if (level >= 255.0f)
        return 255;
    return std::uint8_t(level);
}

struct PartResult {
    int first = 0;
    std::vector<std::uint8_t> levels;
    SpectrumMeter spectrum;
};

// Reads the columns of one part through its own source.
//
// Only each column's window is read: from the column's start, or the 4096 frames in the
// middle of a column longer than that. Windows of columns shorter than 4096 frames overlap;
// the frames two windows share are kept rather than read again, so the file is still read
// front to back without seeking back.
class PartReader {
public:
    PartReader(Spectrogram::Source &source, std::int64_t length, int usedChannels, int columns, double sampleRate)
        : m_source(source)
        , m_length(length)
        , m_usedChannels(usedChannels)
        , m_columns(columns)
        , m_sampleRate(sampleRate)
        , m_held(size_t(std::max(source.channelCount(), usedChannels)), std::vector<float>(windowSize))
        , m_scratch(size_t(usedChannels), std::vector<float>(windowSize))
    {
    }

    PartResult run(int first, int end, const std::stop_token &stop)
    {
        PartResult part{first, std::vector<std::uint8_t>(size_t(end - first) * Spectrogram::height, 0),
                        SpectrumMeter(m_sampleRate)};
        int failures = 0;
        for (int o = first; o < end; ++o) {
            throwIfStopped(stop);
            const std::int64_t t = columnStart(o, m_length, m_columns);
            if (t >= m_length)
                continue;
            const std::int64_t frames = columnStart(o + 1, m_length, m_columns) - t;
            // What a read of the whole column would give, and the window placed within it.
            const std::int64_t span = std::min(m_length - t, std::max<std::int64_t>(windowSize, frames));
            const std::int64_t start = span < windowSize ? t : t + span / 2 - windowSize / 2;
            const std::int64_t wanted = std::min<std::int64_t>(span, windowSize);

            std::int64_t got = 0;
            try {
                got = fetch(start, wanted);
            } catch (const AudioFileError &) {
                m_heldCount = 0;
                if (++failures > toleratedFailures)
                    throw;
                continue;
            }
            if (got <= 0)
                continue;

            std::vector<const float *> runs(static_cast<size_t>(m_usedChannels));
            for (int ch = 0; ch < m_usedChannels; ++ch) {
                if (got >= windowSize) {
                    runs[size_t(ch)] = m_held[size_t(ch)].data();
                } else {
                    auto &scratch = m_scratch[size_t(ch)];
                    std::copy_n(m_held[size_t(ch)].begin(), got, scratch.begin());
                    std::fill(scratch.begin() + got, scratch.end(), 0.0f);
                    runs[size_t(ch)] = scratch.data();
                }
            }
            const std::vector<float> powers = SpectrumMeter::windowPowers(runs);
            // A window padded with silence has a sharp edge where the file ends, which spreads
            // over every frequency: it is drawn, but like a block shorter than a window in the
            // meter's own feed, it does not count towards the cutoff.
            if (got >= windowSize)
                part.spectrum.accumulate(powers);

            std::uint8_t *column = part.levels.data() + size_t(o - first) * Spectrogram::height;
            for (int k = 0; k < Spectrogram::height; ++k) {
                const float *bins = powers.data() + k * Spectrogram::binsPerLevel;
                column[k] = levelOf(*std::max_element(bins, bins + Spectrogram::binsPerLevel));
            }
        }
        return part;
    }

private:
    // Makes the held frames start at `start` and holds up to `wanted` of them; returns how
    // many it holds (fewer only at the end of the file).
    std::int64_t fetch(std::int64_t start, std::int64_t wanted)
    {
        const std::int64_t heldEnd = m_heldStart + m_heldCount;
        std::int64_t kept = 0;
        if (m_heldCount > 0 && start >= m_heldStart && start <= heldEnd && m_source.framePosition() == heldEnd) {
            const std::int64_t dropped = start - m_heldStart;
            kept = m_heldCount - dropped;
            if (dropped > 0 && kept > 0)
                for (auto &run : m_held)
                    std::memmove(run.data(), run.data() + dropped, size_t(kept) * sizeof(float));
        } else if (m_source.framePosition() != start) {
            m_heldCount = 0;
            m_source.setFramePosition(start);
        }
        m_heldStart = start;
        m_heldCount = kept;
        if (kept < wanted) {
            std::vector<float *> into;
            into.reserve(m_held.size());
            for (auto &run : m_held)
                into.push_back(run.data() + kept);
            m_heldCount += std::max<std::int64_t>(0, m_source.read(into.data(), wanted - kept));
        }
        return std::min(m_heldCount, wanted);
    }

    Spectrogram::Source &m_source;
    const std::int64_t m_length;
    const int m_usedChannels;
    const int m_columns;
    const double m_sampleRate;
    // The frames read last, one run per channel of the file: m_heldCount frames from
    // m_heldStart, the source's read position standing right after them.
    std::vector<std::vector<float>> m_held;
    std::int64_t m_heldStart = 0;
    std::int64_t m_heldCount = 0;
    std::vector<std::vector<float>> m_scratch;
};

} // namespace

Spectrogram Spectrogram::make(const QUrl &file, int mostColumns, int parts, std::stop_token stop)
{
    return make(AudioSource::open(file, stop), mostColumns, parts, std::move(stop));
}

Spectrogram Spectrogram::make(std::unique_ptr<Source> source, int mostColumns, int partsWanted, std::stop_token stop)
{
    if (!source)
        throw Error(Failure::empty);
    const std::int64_t length = source->length();
    const int fileChannels = source->channelCount();
    const int usedChannels = fileChannels < 3 ? fileChannels : 2;
    const double sampleRate = source->sampleRate();
    if (length < 1 || usedChannels <= 0 || !isPositiveFinite(sampleRate))
        throw Error(Failure::empty);

    // Asking for no columns gets one rather than nothing to divide by.
    const int columns = int(std::min<std::int64_t>(std::max<std::int64_t>(1, length / 256), std::max(1, mostColumns)));
    const int parts = std::max(1, std::min(columns, partsWanted));

    std::vector<std::optional<PartResult>> results(static_cast<size_t>(parts));
    ParallelParts::run(parts, stop, [&](int p, const std::stop_token &halt) {
        throwIfStopped(halt);
        const int first = int(std::int64_t(columns) * p / parts);
        const int end = int(std::int64_t(columns) * (p + 1) / parts);
        std::unique_ptr<Source> own = p == 0 ? nullptr : source->openAnother();
        PartReader reader(own ? *own : *source, length, usedChannels, columns, sampleRate);
        results[size_t(p)] = reader.run(first, end, halt);
    });

    Spectrogram result;
    result.columns = columns;
    result.sampleRate = sampleRate;
    result.duration = double(length) / sampleRate;
    result.levels.assign(size_t(columns) * height, 0);
    SpectrumMeter spectrum(sampleRate);
    for (const auto &part : results) {
        std::copy(part->levels.begin(), part->levels.end(), result.levels.begin() + std::ptrdiff_t(part->first) * height);
        spectrum.add(part->spectrum);
    }
    result.pixels = render(result.levels, columns);
    result.cutoff = spectrum.cutoff();
    return result;
}

std::vector<double> Spectrogram::frequencyTicks(double top)
{
    const double step = top <= 30000 ? 5000 : top <= 60000 ? 10000 : 20000;
    std::vector<double> ticks;
    if (!std::isfinite(top))
        return ticks;
    for (int i = 0;; ++i) {
        const double tick = step + i * step;
        if (tick > top)
            break;
        ticks.push_back(tick);
    }
    return ticks;
}

const std::array<Spectrogram::Colour, 256> &Spectrogram::palette()
{
    static const std::array<Colour, 256> colours = [] {
        struct Stop {
            float position, red, green, blue;
        };
        static constexpr Stop stops[] = {
            {0.00f, 0.02f, 0.03f, 0.07f},
            {0.35f, 0.05f, 0.13f, 0.36f},
            {0.60f, 0.11f, 0.42f, 0.68f},
            {0.82f, 0.55f, 0.84f, 0.93f},
            {1.00f, 1.00f, 1.00f, 1.00f},
        };
        constexpr int stopCount = int(std::size(stops));
        std::array<Colour, 256> made{};
        for (int n = 0; n < 256; ++n) {
            const float t = float(n) / 255.0f;
            int i = 0;
            while (i < stopCount - 1 && !(stops[i].position >= t))
                ++i;
            const Stop &to = stops[i];
            const Stop &from = stops[std::max(i - 1, 0)];
            const float span = to.position - from.position;
            const float f = span > 0 ? (t - from.position) / span : 0.0f;
            const auto mix = [f](float a, float b) { return std::uint8_t((a + (b - a) * f) * 255.0f); };
            made[size_t(n)] = {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue)};
        }
        return made;
    }();
    return colours;
}

std::vector<std::uint8_t> Spectrogram::render(const std::vector<std::uint8_t> &levels, int columns)
{
    const size_t width = size_t(std::max(columns, 0));
    std::vector<std::uint8_t> image(width * height * 4, 255);
    const auto &colours = palette();
    const size_t count = std::min(levels.size(), width * height);
    for (size_t index = 0; index < count; ++index) {
        const size_t i = index / height;
        const size_t k = index % height;
        const Colour &colour = colours[levels[index]];
        std::uint8_t *pixel = image.data() + ((height - 1 - k) * width + i) * 4;
        pixel[0] = colour[0];
        pixel[1] = colour[1];
        pixel[2] = colour[2];
    }
    return image;
}

} // namespace moravel
