#include "core/dsp/Dsp.h"

#include "core/base/FloatLanes.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace moravel::Dsp {

namespace {

using FloatLanes::finite;
using FloatLanes::load;
using FloatLanes::V4f;
constexpr qsizetype lanes = 4;

inline void store(float *p, V4f v) { std::memcpy(p, &v, sizeof v); }

inline float laneSum(V4f v)
{
    float s = 0;
    for (int i = 0; i < lanes; ++i)
        s += v[i];
    return s;
}

// A filter decaying into silence would otherwise spend most of its time on subnormal
// numbers, which x86 handles many times slower; values that small are inaudible anyway.
class FlushSubnormals {
public:
#if defined(__SSE__)
    FlushSubnormals() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | 0x8040); }
    ~FlushSubnormals() { _mm_setcsr(m_saved); }

private:
    unsigned m_saved;
#endif
};

// M sections run together sample by sample, so the processor can overlap their feedback
// chains; h1[s], h2[s] hold the last two values of signal s (0 = input, s + 1 = section s).
template<int M>
void runSections(const std::array<float, 5> *c, float *state, const float *in, float *out, qsizetype n)
{
    float h1[M + 1], h2[M + 1];
    for (int s = 0; s <= M; ++s) {
        h1[s] = state[2 * s];
        h2[s] = state[2 * s + 1];
    }
    for (qsizetype i = 0; i < n; ++i) {
        float v = in[i];
        for (int s = 0; s < M; ++s) {
            const auto &k = c[s];
            float t = k[0] * v + k[1] * h1[s];
            t += k[2] * h2[s];
            t -= k[4] * h2[s + 1];
            const float y = t - k[3] * h1[s + 1];
            h2[s] = h1[s];
            h1[s] = v;
            v = y;
        }
        h2[M] = h1[M];
        h1[M] = v;
        out[i] = v;
    }
    for (int s = 0; s <= M; ++s) {
        state[2 * s] = h1[s];
        state[2 * s + 1] = h2[s];
    }
}

// The history of one section: its last two inputs and outputs.
struct SectionState {
    float x1, x2, y1, y2;
};

// One section, one sample: the operations of runSections in their order.
inline float runSection(const std::array<float, 5> &k, SectionState &h, float x)
{
    float t = k[0] * x + k[1] * h.x1;
    t += k[2] * h.x2;
    t -= k[4] * h.y2;
    const float y = t - k[3] * h.y1;
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    return y;
}

// a0 b0 c0 d0 / a1 b1 c1 d1 / … from a0 a1 a2 a3 / b0 b1 b2 b3 / …
inline void transpose(V4f &a, V4f &b, V4f &c, V4f &d)
{
    const V4f t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const V4f t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const V4f t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const V4f t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Sections of several cascades run side by side, one per vector lane, `V` vectors of four.
//
// A section's output feeds the next section of its cascade, so running both in one vector
// sample by sample would chain every section's arithmetic after the one before it within
// each sample. Instead the second sections trail the first ones by `trail` samples: at step
// s, a first section (lanes 0 and 1 of a vector, or any lane of a cascade with one section)
// filters sample s, and a second section (lane l = 2 or 3) filters sample s − trail, reading
// what lane l − 2 gave `trail` steps before. Each lane still performs exactly the operations
// of runSections on its own sequence of samples, so the values are the same; only the order
// in which different lanes reach their samples changes. The first `trail` samples of the
// first sections and the last ones of the second sections are done one lane at a time
// around the vector loop.
constexpr int trail = 8;
// Steps per stretch of the vector loop: what first sections pass on waits in a buffer of
// this many samples plus the trail.
constexpr qsizetype stretch = 256;

struct Lane {
    std::array<float, 5> k{}; // a lane left free has zero coefficients
    const float *in = nullptr;
    float *out = nullptr;     // null while a second section still follows
    float *state = nullptr;   // x1, x2, y1, y2 of this section within its run's state
    bool second = false;
};

template<int V>
void runPipeline(const Lane (&lane)[4 * V], qsizetype n)
{
    constexpr int L = 4 * V;
    // passed[j] holds what lane j gives for lane j + 2 to read trail steps later, from
    // trail samples before the stretch on; free lanes write into `sink`.
    alignas(16) float passed[L][trail + stretch];
    alignas(16) float sink[stretch];
    bool feeds[L];
    for (int j = 0; j < L; ++j)
        feeds[j] = j % 4 < 2 && lane[j + 2].second;

    SectionState h[L];
    for (int j = 0; j < L; ++j)
        h[j] = lane[j].state ? SectionState{lane[j].state[0], lane[j].state[1], lane[j].state[2], lane[j].state[3]}
                             : SectionState{0, 0, 0, 0};

    // First sections: their first `trail` samples.
    for (int j = 0; j < L; ++j) {
        if (lane[j].second || !lane[j].in)
            continue;
        for (qsizetype i = 0; i < trail; ++i) {
            const float y = runSection(lane[j].k, h[j], lane[j].in[i]);
            if (feeds[j])
                passed[j][i] = y;
            else if (lane[j].out)
                lane[j].out[i] = y;
        }
    }

    V4f b0[V], b1[V], b2[V], a1[V], a2[V], x1[V], x2[V], y1[V], y2[V];
    for (int v = 0; v < V; ++v) {
        for (int l = 0; l < 4; ++l) {
            const int j = 4 * v + l;
            b0[v][l] = lane[j].k[0], b1[v][l] = lane[j].k[1], b2[v][l] = lane[j].k[2];
            a1[v][l] = lane[j].k[3], a2[v][l] = lane[j].k[4];
            x1[v][l] = h[j].x1, x2[v][l] = h[j].x2, y1[v][l] = h[j].y1, y2[v][l] = h[j].y2;
        }
    }

    // Four steps at a time: a 4 × 4 block of each vector's inputs turned into four steps, and
    // their four results turned back into four samples of each lane.
    const qsizetype end = trail + (n - trail) / lanes * lanes;
    for (qsizetype from = trail; from < end; from += stretch) {
        const qsizetype count = std::min(stretch, end - from);
        const float *in[L];
        float *out[L];
        for (int j = 0; j < L; ++j) {
            in[j] = lane[j].second ? passed[j - 2] : (lane[j].in ? lane[j].in : lane[0].in) + from;
            out[j] = feeds[j] ? passed[j] + trail : lane[j].out ? lane[j].out + from - (lane[j].second ? trail : 0) : sink;
        }
        for (qsizetype i = 0; i < count; i += lanes) {
#pragma GCC unroll 2
            for (int v = 0; v < V; ++v) {
                V4f r0 = load(in[4 * v] + i), r1 = load(in[4 * v + 1] + i), r2 = load(in[4 * v + 2] + i),
                    r3 = load(in[4 * v + 3] + i);
                transpose(r0, r1, r2, r3);
                const auto step = [&](V4f &r) {
                    V4f t = b0[v] * r + b1[v] * x1[v];
                    t += b2[v] * x2[v];
                    t -= a2[v] * y2[v];
                    const V4f y = t - a1[v] * y1[v];
                    x2[v] = x1[v];
                    x1[v] = r;
                    y2[v] = y1[v];
                    y1[v] = y;
                    r = y;
                };
                step(r0);
                step(r1);
                step(r2);
                step(r3);
                transpose(r0, r1, r2, r3);
                store(out[4 * v] + i, r0);
                store(out[4 * v + 1] + i, r1);
                store(out[4 * v + 2] + i, r2);
                store(out[4 * v + 3] + i, r3);
            }
        }
        for (int j = 0; j < L; ++j)
            if (feeds[j])
                std::memmove(passed[j], passed[j] + count, trail * sizeof(float));
    }

    // The rest, one lane at a time: first sections up to the end, then the second ones from
    // where they are, reading the trail and what the first ones just gave.
    for (int v = 0; v < V; ++v)
        for (int l = 0; l < 4; ++l)
            h[4 * v + l] = {x1[v][l], x2[v][l], y1[v][l], y2[v][l]};
    for (int j = 0; j < L; ++j) {
        if (lane[j].second || !lane[j].in)
            continue;
        for (qsizetype i = end; i < n; ++i) {
            const float y = runSection(lane[j].k, h[j], lane[j].in[i]);
            if (feeds[j])
                passed[j][trail + i - end] = y;
            else if (lane[j].out)
                lane[j].out[i] = y;
        }
    }
    for (int j = 0; j < L; ++j) {
        if (!lane[j].second)
            continue;
        for (qsizetype i = end - trail; i < n; ++i) {
            const float y = runSection(lane[j].k, h[j], passed[j - 2][i - (end - trail)]);
            if (lane[j].out)
                lane[j].out[i] = y;
        }
    }

    // A second section's input history is its first section's output history, already in
    // the state; it writes only its own outputs.
    for (int j = 0; j < L; ++j) {
        if (!lane[j].state)
            continue;
        if (!lane[j].second) {
            lane[j].state[0] = h[j].x1;
            lane[j].state[1] = h[j].x2;
        }
        lane[j].state[2] = h[j].y1;
        lane[j].state[3] = h[j].y2;
    }
}

// Places the runs (one or two sections each, 4 × V sections at most) in the lanes: a run of two
// sections takes lanes l and l + 2 of one vector (l = 0 or 1), one of one section any free lane.
template<int V>
void runPlaced(std::span<const BiquadRun> runs, qsizetype n)
{
    Lane p[4 * V];
    bool taken[4 * V] = {};
    int pair = 0;
    for (const BiquadRun &r : runs) {
        if (r.cascade->sectionCount() != 2)
            continue;
        const int j = 4 * (pair / 2) + pair % 2;
        ++pair;
        p[j] = {r.cascade->section(0), r.in, nullptr, r.state, false};
        p[j + 2] = {r.cascade->section(1), r.in, r.out, r.state + 2, true};
        taken[j] = taken[j + 2] = true;
    }
    int j = 0;
    for (const BiquadRun &r : runs) {
        if (r.cascade->sectionCount() != 1)
            continue;
        while (taken[j])
            ++j;
        p[j] = {r.cascade->section(0), r.in, r.out, r.state, false};
        taken[j] = true;
    }
    runPipeline<V>(p, n);
}

bool isPowerOfTwo(int n) { return n >= 2 && (n & (n - 1)) == 0; }

std::mutex &planLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

BiquadCascade::BiquadCascade(const std::vector<BiquadSection> &sections)
{
    m_coefficients.reserve(sections.size());
    for (const auto &s : sections)
        m_coefficients.push_back({float(s[0]), float(s[1]), float(s[2]), float(s[3]), float(s[4])});
}

void BiquadCascade::run(float *state, const float *in, float *out, qsizetype n) const
{
    if (n <= 0)
        return;
    const int m = sectionCount();
    if (m == 0) {
        if (in != out)
            std::memmove(out, in, size_t(n) * sizeof(float));
        return;
    }
    FlushSubnormals flush;
    // The output of a section depends only on its input sequence, so running the chain in
    // groups of sections gives the same values as running it sample by sample.
    // A group starts from the history its input had before this block, which the group
    // before it has already moved on to the block's end.
    float inputHistory[2] = {state[0], state[1]};
    for (int s = 0; s < m;) {
        const int group = std::min(m - s, 4);
        const float *source = s == 0 ? in : out;
        float groupState[2 + 2 * 4];
        groupState[0] = inputHistory[0];
        groupState[1] = inputHistory[1];
        std::copy(state + 2 * s + 2, state + 2 * (s + group) + 2, groupState + 2);
        inputHistory[0] = groupState[2 * group];
        inputHistory[1] = groupState[2 * group + 1];
        switch (group) {
        case 1: runSections<1>(&m_coefficients[size_t(s)], groupState, source, out, n); break;
        case 2: runSections<2>(&m_coefficients[size_t(s)], groupState, source, out, n); break;
        case 3: runSections<3>(&m_coefficients[size_t(s)], groupState, source, out, n); break;
        default: runSections<4>(&m_coefficients[size_t(s)], groupState, source, out, n); break;
        }
        std::copy(groupState, groupState + 2 + 2 * group, state + 2 * s);
        s += group;
    }
}

void runTogether(std::span<const BiquadRun> runs, qsizetype n)
{
    if (n <= 0)
        return;
    // Cascades of one or two sections go through the lanes, up to eight sections at a time;
    // others, and blocks too short to fill the pipeline, one after another.
    constexpr qsizetype shortest = 2 * trail;
    BiquadRun group[8];
    int count = 0, sections = 0;
    const auto flush = [&] {
        const std::span<const BiquadRun> placed(group, size_t(count));
        if (sections > 4)
            runPlaced<2>(placed, n);
        else if (sections > 1)
            runPlaced<1>(placed, n);
        else if (count == 1)
            group[0].cascade->run(group[0].state, group[0].in, group[0].out, n);
        count = sections = 0;
    };
    FlushSubnormals flushSubnormals;
    for (const BiquadRun &r : runs) {
        const int m = r.cascade->sectionCount();
        if (m < 1 || m > 2 || n < shortest) {
            r.cascade->run(r.state, r.in, r.out, n);
            continue;
        }
        if (sections + m > 8)
            flush();
        group[count++] = r;
        sections += m;
    }
    flush();
}

const FloatBuffer &hannWindow(int n)
{
    // Never destroyed, so that a meter still running while the process exits is safe.
    static std::mutex lock;
    static auto *windows = new std::map<int, std::unique_ptr<const FloatBuffer>>;
    std::lock_guard guard(lock);
    auto &slot = (*windows)[n];
    if (!slot) {
        auto w = std::make_unique<FloatBuffer>(size_t(std::max(n, 0)));
        for (int k = 0; k < n; ++k)
            (*w)[size_t(k)] = float(0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * k / n)));
        slot = std::move(w);
    }
    return *slot;
}

struct RealFft::Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

RealFft::RealFft(int size) : m_size(size)
{
    if (!isPowerOfTwo(size))
        throw std::invalid_argument("FFT size must be a power of two");

    // Planning is not thread-safe in FFTW. Plans are kept for the life of the process and
    // never destroyed, so that a meter still running while the process exits is safe.
    static auto *plans = new std::map<int, std::unique_ptr<Plans>>;
    {
        std::lock_guard guard(planLock());
        auto &slot = (*plans)[size];
        if (!slot) {
            auto made = std::make_unique<Plans>();
            float *real = fftwf_alloc_real(size_t(size));
            fftwf_complex *complex = fftwf_alloc_complex(size_t(size / 2 + 1));
            if (real && complex) {
                made->forward = fftwf_plan_dft_r2c_1d(size, real, complex, FFTW_ESTIMATE);
                made->inverse = fftwf_plan_dft_c2r_1d(size, complex, real, FFTW_ESTIMATE);
            }
            fftwf_free(real);
            fftwf_free(complex);
            if (!made->forward || !made->inverse)
                throw std::bad_alloc();
            slot = std::move(made);
        }
        m_plans = slot.get();
    }
    m_data.assign(size_t(size), 0.0f);
    m_bins.assign(size_t(size / 2 + 1), {});
}

void RealFft::forward()
{
    fftwf_execute_dft_r2c(m_plans->forward, m_data.data(), reinterpret_cast<fftwf_complex *>(m_bins.data()));
}

void RealFft::inverse()
{
    fftwf_execute_dft_c2r(m_plans->inverse, reinterpret_cast<fftwf_complex *>(m_bins.data()), m_data.data());
}

void RealFft::powers(float *out, int count)
{
    forward();
    const int half = m_size / 2;
    const int end = count < 0 ? half : std::min(count, half);
    if (end <= 0)
        return;
    // Four bins at a time: squares of (re, im) pairs, added pairwise, times 4.
    const float *bins = reinterpret_cast<const float *>(m_bins.data());
    int k = 0;
    for (; k + lanes <= end; k += lanes) {
        const V4f a = load(bins + 2 * k);
        const V4f b = load(bins + 2 * k + lanes);
        const V4f sa = a * a, sb = b * b;
        const V4f re = __builtin_shufflevector(sa, sb, 0, 2, 4, 6);
        const V4f im = __builtin_shufflevector(sa, sb, 1, 3, 5, 7);
        store(out + k, 4.0f * (re + im));
    }
    out[0] = 0;
    for (; k < end; ++k) {
        const float re = m_bins[size_t(k)].real();
        const float im = m_bins[size_t(k)].imag();
        out[k] = 4.0f * (re * re + im * im);
    }
}

void copyFinite(const float *x, float *out, qsizetype n)
{
    qsizetype i = 0;
    for (; i + lanes <= n; i += lanes)
        store(out + i, finite(load(x + i)));
    for (; i < n; ++i)
        out[i] = finite(x[i]);
}

void addFinite(const float *x, float *out, qsizetype n)
{
    qsizetype i = 0;
    for (; i + lanes <= n; i += lanes)
        store(out + i, load(out + i) + finite(load(x + i)));
    for (; i < n; ++i)
        out[i] += finite(x[i]);
}

void scale(float *out, float factor, qsizetype n)
{
    qsizetype i = 0;
    for (; i + lanes <= n; i += lanes)
        store(out + i, load(out + i) * factor);
    for (; i < n; ++i)
        out[i] *= factor;
}

void multiply(const float *a, const float *b, float *out, qsizetype n)
{
    qsizetype i = 0;
    for (; i + lanes <= n; i += lanes)
        store(out + i, load(a + i) * load(b + i));
    for (; i < n; ++i)
        out[i] = a[i] * b[i];
}

void squareRoot(const float *x, float *out, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE__)
    for (; i + lanes <= n; i += lanes)
        _mm_storeu_ps(out + i, _mm_sqrt_ps(_mm_loadu_ps(x + i)));
#endif
    for (; i < n; ++i)
        out[i] = std::sqrt(x[i]);
}

float sumOfSquares(const float *x, qsizetype n)
{
    V4f acc0 = {}, acc1 = {};
    qsizetype i = 0;
    for (; i + 2 * lanes <= n; i += 2 * lanes) {
        const V4f a = finite(load(x + i));
        const V4f b = finite(load(x + i + lanes));
        acc0 += a * a;
        acc1 += b * b;
    }
    float sum = laneSum(acc0 + acc1);
    for (; i < n; ++i) {
        const float v = finite(x[i]);
        sum += v * v;
    }
    return sum;
}

namespace {

// The smallest (or the largest) finite-cleaned sample of a run; 0 for an empty run.
template<bool largest>
float extreme(const float *x, qsizetype n)
{
    const auto pick = [](float a, float b) { return largest ? std::max(a, b) : std::min(a, b); };
    if (n <= 0)
        return 0;
    float result = finite(x[0]);
    qsizetype i = 0;
    if (n >= lanes) {
        V4f acc = finite(load(x));
        for (i = lanes; i + lanes <= n; i += lanes) {
            const V4f v = finite(load(x + i));
            if constexpr (largest)
                acc = v > acc ? v : acc;
            else
                acc = v < acc ? v : acc;
        }
        for (int k = 0; k < lanes; ++k)
            result = pick(result, acc[k]);
    }
    for (; i < n; ++i)
        result = pick(result, finite(x[i]));
    return result;
}

} // namespace

float minimum(const float *x, qsizetype n)
{
    return extreme<false>(x, n);
}

float maximum(const float *x, qsizetype n)
{
    return extreme<true>(x, n);
}

namespace {

// Output j of a decimation: Σ_{p<d} x[j·d + p] × tap, added up in order of p.
inline float decimated(const float *p, int d, float tap)
{
    float sum = p[0] * tap;
    for (int k = 1; k < d; ++k)
        sum += p[k] * tap;
    return sum;
}

// Four outputs at once from the groups of four samples in a, b, c, d: each lane adds up its
// own group in the order of the plain sum.
inline V4f decimatedByFour(V4f a, V4f b, V4f c, V4f d, V4f tap)
{
    transpose(a, b, c, d);
    V4f sum = a * tap + b * tap;
    sum += c * tap;
    return sum + d * tap;
}

// Four outputs at once from the pairs in a and b.
inline V4f decimatedByTwo(V4f a, V4f b, V4f tap)
{
    const V4f even = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    const V4f odd = __builtin_shufflevector(a, b, 1, 3, 5, 7);
    return even * tap + odd * tap;
}

inline V4f mixOfTwo(const float *a, const float *b, V4f half) { return (finite(load(a)) + finite(load(b))) * half; }

} // namespace

qsizetype decimate(const float *x, qsizetype n, int d, float *out)
{
    if (d <= 1) {
        if (n > 0 && x != out)
            std::memmove(out, x, size_t(n) * sizeof(float));
        return std::max<qsizetype>(n, 0);
    }
    // Output j is written after all of its inputs have been read, and its inputs lie at or
    // after index j, so `out` may be `x`.
    const qsizetype count = n / d;
    const float tap = 1.0f / float(d);
    const V4f taps = V4f{} + tap;
    qsizetype j = 0;
    if (d == 4) {
        for (; j + lanes <= count; j += lanes) {
            const float *p = x + j * 4;
            store(out + j, decimatedByFour(load(p), load(p + 4), load(p + 8), load(p + 12), taps));
        }
    } else if (d == 2) {
        for (; j + lanes <= count; j += lanes)
            store(out + j, decimatedByTwo(load(x + j * 2), load(x + j * 2 + 4), taps));
    }
    for (; j < count; ++j)
        out[j] = decimated(x + j * d, d, tap);
    return count;
}

qsizetype mixAndDecimate(const float *const *channels, int c, qsizetype n, int d, float *out)
{
    if (n <= 0)
        return 0;
    if (c != 2 || !channels[0] || !channels[1] || (d != 2 && d != 4)) {
        mixDown(channels, c, n, out);
        return decimate(out, n, d, out);
    }
    // The mix of two channels, (a + b) × ½, made for each group of samples as it is needed.
    const float *a = channels[0];
    const float *b = channels[1];
    const qsizetype count = n / d;
    const float tap = 1.0f / float(d);
    const V4f taps = V4f{} + tap;
    const V4f half = V4f{} + 0.5f;
    qsizetype j = 0;
    if (d == 4) {
        for (; j + lanes <= count; j += lanes) {
            const qsizetype i = j * 4;
            store(out + j, decimatedByFour(mixOfTwo(a + i, b + i, half), mixOfTwo(a + i + 4, b + i + 4, half),
                                           mixOfTwo(a + i + 8, b + i + 8, half),
                                           mixOfTwo(a + i + 12, b + i + 12, half), taps));
        }
    } else {
        for (; j + lanes <= count; j += lanes) {
            const qsizetype i = j * 2;
            store(out + j, decimatedByTwo(mixOfTwo(a + i, b + i, half), mixOfTwo(a + i + 4, b + i + 4, half), taps));
        }
    }
    for (; j < count; ++j) {
        float mono[4];
        for (int p = 0; p < d; ++p)
            mono[p] = (finite(a[j * d + p]) + finite(b[j * d + p])) * 0.5f;
        out[j] = decimated(mono, d, tap);
    }
    return count;
}

void mixDown(const float *const *channels, int c, qsizetype n, float *out)
{
    if (n <= 0)
        return;
    if (c == 2 && channels[0] && channels[1]) {
        // The common case in one pass: (0 + a) + b is a + b exactly.
        const float *a = channels[0];
        const float *b = channels[1];
        qsizetype i = 0;
        const V4f half = V4f{} + 0.5f;
        for (; i + lanes <= n; i += lanes)
            store(out + i, (finite(load(a + i)) + finite(load(b + i))) * half);
        for (; i < n; ++i)
            out[i] = (finite(a[i]) + finite(b[i])) * 0.5f;
        return;
    }
    std::fill(out, out + n, 0.0f);
    for (int ch = 0; ch < c; ++ch)
        if (channels[ch])
            addFinite(channels[ch], out, n);
    if (c > 1)
        scale(out, 1.0f / float(c), n);
}

} // namespace moravel::Dsp
