#include "core/dsp/MusicMeter.h"

#include "core/base/FiniteNumber.h"
#include "core/base/FloatLanes.h"
#include "core/dsp/KeyEstimator.h"
#include "core/dsp/TempoEstimator.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>

namespace moravel {

namespace {

constexpr int onsetSize = 512;
constexpr int onsetHop = 128;
constexpr int onsetBins = onsetSize / 2;
constexpr int chromaSize = 16384;
constexpr int chromaHop = 4096;
constexpr int chromaBinsTotal = chromaSize / 2;
constexpr double workingRate = 11025;
constexpr double lowestKeyFrequency = 53.4;   // half a semitone below A1, so bands begin between G♯ and A
constexpr double highestKeyFrequency = 1708.8;

constexpr qsizetype unlimited = std::numeric_limits<qsizetype>::max();

// ⌊v⌋ as an int, for values that may be far out of range.
int floorToInt(double v) { return int(std::clamp(std::floor(v), -1e9, 1e9)); }

// How far a stretch beginning `origin` working samples into the file waits for the first
// frame on a grid of `hop`.
qsizetype gridStart(std::int64_t origin, int hop) { return qsizetype((hop - origin % hop) % hop); }

// What a band's level adds to the onset strength over the level before: its rise, where a fall
// or a difference that is not a number adds +0 (the same as adding nothing, without a branch
// that would often be guessed wrong).
inline float rise(float level, float before)
{
    const float difference = level - before;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(difference) & (0u - std::uint32_t(difference > 0)));
}

} // namespace

int MusicMeter::decimationFor(double sampleRate)
{
    if (!isPositiveFinite(sampleRate))
        return 1;
    return int(std::clamp(std::round(sampleRate / workingRate), 1.0, 1e6));
}

std::array<MusicMeter::BinRange, 7> MusicMeter::bandRanges(double rate)
{
    std::array<BinRange, 7> ranges;
    if (!isPositiveFinite(rate))
        return ranges;
    const double width = rate / onsetSize;
    for (size_t i = 0; i < ranges.size(); ++i) {
        int first = std::max(1, floorToInt(bandEdges[i] / width));
        int end = std::max(first + 1, std::min(onsetBins, floorToInt(bandEdges[i + 1] / width)));
        // At working rates of 8 kHz and below the upper bands start past the last bin.
        first = std::min(first, onsetBins);
        end = std::min(end, onsetBins);
        ranges[i] = {first, end};
    }
    return ranges;
}

MusicMeter::MusicMeter(double sampleRate, std::int64_t firstFrame)
    : m_valid(isPositiveFinite(sampleRate))
    , m_decimation(decimationFor(sampleRate))
    , m_rate(sampleRate / m_decimation)
    , m_bandBins(bandRanges(m_rate))
    , m_chroma(chromaCount, 0.0)
    , m_onsetWindow(Dsp::hannWindow(onsetSize).data())
    , m_chromaWindow(Dsp::hannWindow(chromaSize).data())
    , m_onsetFft(onsetSize)
    , m_chromaFft(chromaSize)
    , m_power(size_t(chromaBinsTotal))
    , m_prefix(size_t(chromaBinsTotal + 1))
{
    if (!m_valid)
        return;
    const std::int64_t origin = std::max<std::int64_t>(0, firstFrame) / m_decimation;
    m_tempoStart = m_tempoCursor = gridStart(origin, onsetHop);
    m_keyStart = m_keyCursor = gridStart(origin, chromaHop);
    const double width = m_rate / chromaSize;
    m_firstKeyBin = std::max(2, floorToInt(lowestKeyFrequency / width));
    const int last = std::max(m_firstKeyBin, std::min(floorToInt(highestKeyFrequency / width), chromaBinsTotal - 2));
    // Below about 107 Hz the lowest key bin itself lies past the spectrum; nothing is measured.
    if (m_firstKeyBin > chromaBinsTotal - 2)
        return;
    m_chromaBins.reserve(size_t(last - m_firstKeyBin + 1));
    for (int i = m_firstKeyBin; i <= last; ++i) {
        const double f = i * width;
        int step = int(std::round(36 * std::log2(f / 440))) % 36;
        if (step < 0)
            step += 36;
        const int octave = int(std::clamp(std::trunc(std::log2(f / lowestKeyFrequency)), 0.0, 4.0));
        m_chromaBins.push_back(step + 36 * octave);
    }
    m_chromaSpan = std::min(last + std::max(last, 96) / 4 + 1, chromaBinsTotal);
}

void MusicMeter::process(qsizetype frames, int channelCount, const std::function<const float *(int)> &channel)
{
    if (frames <= 0 || channelCount <= 0)
        return;
    std::vector<const float *> runs(static_cast<size_t>(channelCount));
    for (int ch = 0; ch < channelCount; ++ch)
        runs[size_t(ch)] = channel(ch);
    process(frames, channelCount, runs.data());
}

void MusicMeter::process(qsizetype frames, int channelCount, const float *const *channels)
{
    if (!m_valid || frames <= 0 || channelCount <= 0)
        return;
    if (frames / m_decimation == 0)
        return;
    if (m_mono.size() < size_t(frames))
        m_mono.resize(size_t(frames));
    const qsizetype count = Dsp::mixAndDecimate(channels, channelCount, frames, m_decimation, m_mono.data());
    m_pending.insert(m_pending.end(), m_mono.begin(), m_mono.begin() + count);
    received(count);
}

void MusicMeter::processMix(qsizetype frames, const float *mix)
{
    if (!m_valid || frames <= 0)
        return;
    const qsizetype count = frames / m_decimation;
    if (count == 0)
        return;
    const size_t old = m_pending.size();
    m_pending.resize(old + size_t(count));
    Dsp::decimate(mix, frames, m_decimation, m_pending.data() + old);
    received(count);
}

qsizetype MusicMeter::headLength() const { return m_keyStart + chromaSize; }

void MusicMeter::received(qsizetype count)
{
    const qsizetype room = std::min(count, headLength() - qsizetype(m_head.size()));
    if (room > 0) {
        const auto first = m_pending.end() - count;
        m_head.insert(m_head.end(), first, first + room);
    }
    m_received += count;
    takeFrames();
}

void MusicMeter::takeFrames()
{
    takeFrames(unlimited, unlimited);
    trim();
}

void MusicMeter::takeFrames(qsizetype tempoLimit, qsizetype keyLimit)
{
    const qsizetype n = qsizetype(m_pending.size());
    while (n >= m_tempoCursor + onsetSize && m_tempoCursor < tempoLimit) {
        qsizetype count = std::min<qsizetype>(FloatLanes::width, (n - m_tempoCursor - onsetSize) / onsetHop + 1);
        if (tempoLimit != unlimited)
            count = std::min(count, (tempoLimit - m_tempoCursor + onsetHop - 1) / onsetHop);
        onsetFrames(m_tempoCursor, int(count));
        m_tempoCursor += count * onsetHop;
    }
    for (; n >= m_keyCursor + chromaSize && m_keyCursor < keyLimit; m_keyCursor += chromaHop)
        chromaFrame(m_keyCursor);
}

void MusicMeter::trim()
{
    // A stretch that starts off a frame grid has its first frame beyond samples it may never
    // get: only what is held can be dropped.
    const qsizetype used = std::min({m_tempoCursor, m_keyCursor, qsizetype(m_pending.size())});
    if (used > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + used);
        m_tempoCursor -= used;
        m_keyCursor -= used;
        m_dropped += used;
    }
}

void MusicMeter::onsetFrames(qsizetype position, int count)
{
    // The power spectra of up to four frames, then the band sums of all of them at once, one
    // frame per vector lane: each lane adds its own frame's bins in the same order as a sum
    // of that frame alone.
    alignas(16) float power[FloatLanes::width][onsetBins];
    for (int f = 0; f < FloatLanes::width; ++f) {
        if (f < count) {
            Dsp::multiply(m_pending.data() + position + f * onsetHop, m_onsetWindow, m_onsetFft.data(), onsetSize);
            m_onsetFft.powers(power[f]);
        } else {
            std::fill_n(power[f], onsetBins, 0.0f);
        }
    }
    FloatLanes::V4f sums[std::tuple_size_v<decltype(m_bandBins)>];
    for (size_t i = 0; i < m_bandBins.size(); ++i) {
        FloatLanes::V4f sum = {};
        for (int k = m_bandBins[i].first; k < m_bandBins[i].end; ++k)
            sum += FloatLanes::V4f{power[0][k], power[1][k], power[2][k], power[3][k]};
        sums[i] = sum;
    }

    for (int f = 0; f < count; ++f) {
        float flux = 0;
        for (size_t i = 0; i < m_bandBins.size(); ++i) {
            const BinRange band = m_bandBins[i];
            if (band.end <= band.first)
                continue;
            // The band's mean power over 512², scaled, on a log scale.
            const float v = std::log1p(sums[i][f] / (float(band.end - band.first) * 262144.0f) * 10000.0f);
            if (m_hasPrevious)
                flux += rise(v, m_previousBands[i]);
            else
                m_firstBands[i] = v;
            m_previousBands[i] = v;
        }
        m_hasPrevious = true;
        m_envelope.push_back(flux);
    }
}

void MusicMeter::chromaFrame(qsizetype position)
{
    Dsp::multiply(m_pending.data() + position, m_chromaWindow, m_chromaFft.data(), chromaSize);
    // Only the bins up to the last peak's neighbourhood are ever read.
    float *mag = m_power.data();
    m_chromaFft.powers(mag, m_chromaSpan);
    float *prefix = m_prefix.data();
    prefix[0] = 0;
    Dsp::squareRoot(mag, mag, m_chromaSpan);
    for (int k = 0; k < m_chromaSpan; ++k)
        prefix[k + 1] = prefix[k] + mag[k];

    // Which key bins are local peaks, 64 at a time as the bits of a word, so that finding
    // them costs few branches the processor cannot foresee.
    const int count = int(m_chromaBins.size());
    const float *key = mag + m_firstKeyBin;
    for (int base = 0; base < count; base += 64) {
        const int end = std::min(count - base, 64);
        std::uint64_t peaks = 0;
        int g = 0;
        for (; g + FloatLanes::width <= end; g += FloatLanes::width) {
            const float *at = key + base + g;
            const FloatLanes::V4f v = FloatLanes::load(at);
            const FloatLanes::V4i isPeak = (v > FloatLanes::load(at - 1)) & (v >= FloatLanes::load(at + 1));
            peaks |= std::uint64_t(FloatLanes::laneBits(isPeak)) << g;
        }
        for (; g < end; ++g) {
            const float *at = key + base + g;
            if (at[0] > at[-1] && at[0] >= at[1])
                peaks |= std::uint64_t(1) << g;
        }
        for (; peaks != 0; peaks &= peaks - 1) {
            const int j = base + std::countr_zero(peaks);
            const int m = m_firstKeyBin + j;
            // The peak's salience over the mean magnitude around it: at least 24 bins either
            // side, a quarter of its frequency above bin 96.
            const int half = std::max(m, 96) / 4;
            const int low = std::max(0, m - half);
            const int high = std::min(m + half + 1, chromaBinsTotal);
            const float mean = (prefix[high] - prefix[low]) / float(high - low);
            // Adding +0 leaves the sum as it is: masking the salience to +0 rather than
            // branching spares a guess that noise would often get wrong.
            const bool salient = (mean > 0) & (mag[m] > mean);
            const double salience = double(mag[m] / (mean > 0 ? mean : 1.0f) - 1);
            const auto kept = std::bit_cast<std::uint64_t>(salience) & (std::uint64_t(0) - std::uint64_t(salient));
            m_chroma[size_t(m_chromaBins[size_t(j)])] += std::bit_cast<double>(kept);
        }
    }
}

void MusicMeter::merge(const MusicMeter &other)
{
    // Stretches of one file share its rate; a meter that measured nothing adds nothing.
    if (!m_valid || !other.m_valid || m_rate != other.m_rate)
        return;

    // The frames that start in this meter's tail run on into the other stretch's first samples:
    // measure them up to the other meter's first frames. Where the other meter took no frame
    // of a kind, its every sample is at hand and this meter simply goes on through them.
    const qsizetype tail = qsizetype(m_pending.size());
    const bool otherWhole = other.m_received <= other.headLength();
    const bool otherOnset = other.hasOnsetFrame();
    const bool otherChroma = other.hasChromaFrame();
    m_pending.insert(m_pending.end(), other.m_head.begin(), other.m_head.end());
    const qsizetype room = std::min(headLength() - qsizetype(m_head.size()), qsizetype(other.m_head.size()));
    if (room > 0)
        m_head.insert(m_head.end(), other.m_head.begin(), other.m_head.begin() + room);
    takeFrames(otherOnset ? tail + other.m_tempoStart : unlimited, otherChroma ? tail + other.m_keyStart : unlimited);

    for (size_t i = 0; i < m_chroma.size(); ++i)
        m_chroma[i] += other.m_chroma[i];

    if (otherOnset) {
        // The other meter's first frame had nothing before it; its rise is measured from the
        // frame that now comes before it.
        float first = other.m_envelope.front();
        if (m_hasPrevious) {
            first = 0;
            for (size_t i = 0; i < m_bandBins.size(); ++i) {
                if (m_bandBins[i].end > m_bandBins[i].first)
                    first += rise(other.m_firstBands[i], m_previousBands[i]);
            }
        } else {
            m_firstBands = other.m_firstBands;
        }
        m_envelope.push_back(first);
        m_envelope.insert(m_envelope.end(), other.m_envelope.begin() + 1, other.m_envelope.end());
        m_previousBands = other.m_previousBands;
        m_hasPrevious = true;
    }

    // Go on from the other meter's tail.
    if (otherWhole) {
        if (otherOnset)
            m_tempoCursor = tail + qsizetype(other.m_dropped) + other.m_tempoCursor;
        if (otherChroma)
            m_keyCursor = tail + qsizetype(other.m_dropped) + other.m_keyCursor;
        trim();
    } else {
        // A stretch longer than its head has taken frames of both kinds.
        m_pending = other.m_pending;
        m_tempoCursor = other.m_tempoCursor;
        m_keyCursor = other.m_keyCursor;
        m_dropped = m_received + other.m_dropped;
    }
    m_received += other.m_received;
}

MusicFacts MusicMeter::finish() const
{
    MusicFacts facts;
    if (const auto tempo = TempoEstimator::estimate(m_envelope, m_rate * 0.0078125)) {
        facts.bpm = tempo->bpm;
        facts.bpmConfidence = tempo->confidence;
    }
    facts.pitchClasses = KeyEstimator::pitchClasses(m_chroma);
    if (const auto key = KeyEstimator::estimate(facts.pitchClasses)) {
        facts.key = key->key;
        facts.keyConfidence = key->confidence;
    }
    return facts;
}

} // namespace moravel
