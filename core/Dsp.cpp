#include "core/Dsp.h"

#include "core/FloatLanes.h"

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

// Up to four cascades of one or two sections side by side, one per lane. A lane with one
// section gets a second that passes its input through unchanged (1·x + 0·… is exact), and
// each lane does the very operations of runSections, so the values are the same.
struct LaneCoefficients {
    V4f b0, b1, b2, a1, a2;
};

template<bool SharedInput>
void runLanes(const LaneCoefficients &first, const LaneCoefficients &second, V4f history[6], int lanesUsed,
              const float *const in[4], float *const out[4], qsizetype n)
{
    V4f x1 = history[0], x2 = history[1], m1 = history[2], m2 = history[3], y1 = history[4], y2 = history[5];
    for (qsizetype i = 0; i < n; ++i) {
        V4f x;
        if constexpr (SharedInput)
            x = V4f{} + in[0][i];
        else
            x = V4f{in[0][i], in[1][i], in[2][i], in[3][i]};
        V4f t = first.b0 * x + first.b1 * x1;
        t += first.b2 * x2;
        t -= first.a2 * m2;
        const V4f m = t - first.a1 * m1;
        V4f u = second.b0 * m + second.b1 * m1;
        u += second.b2 * m2;
        u -= second.a2 * y2;
        const V4f y = u - second.a1 * y1;
        x2 = x1;
        x1 = x;
        m2 = m1;
        m1 = m;
        y2 = y1;
        y1 = y;
        out[0][i] = y[0];
        if (lanesUsed > 1)
            out[1][i] = y[1];
        if (lanesUsed > 2)
            out[2][i] = y[2];
        if (lanesUsed > 3)
            out[3][i] = y[3];
    }
    history[0] = x1;
    history[1] = x2;
    history[2] = m1;
    history[3] = m2;
    history[4] = y1;
    history[5] = y2;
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
    const bool fits = runs.size() <= 4 && std::all_of(runs.begin(), runs.end(), [](const BiquadRun &r) {
        return r.cascade->sectionCount() >= 1 && r.cascade->sectionCount() <= 2;
    });
    if (!fits || runs.size() < 2) {
        for (const BiquadRun &r : runs)
            r.cascade->run(r.state, r.in, r.out, n);
        return;
    }

    constexpr std::array<float, 5> passThrough{1, 0, 0, 0, 0};
    LaneCoefficients first{}, second{};
    V4f history[6] = {};
    const float *in[4];
    float *out[4];
    bool shared = true;
    for (int lane = 0; lane < 4; ++lane) {
        const BiquadRun &r = runs[size_t(std::min<int>(lane, int(runs.size()) - 1))];
        const bool used = lane < int(runs.size());
        const bool two = r.cascade->sectionCount() == 2;
        const auto &s1 = r.cascade->section(0);
        const auto &s2 = two ? r.cascade->section(1) : passThrough;
        first.b0[lane] = s1[0], first.b1[lane] = s1[1], first.b2[lane] = s1[2], first.a1[lane] = s1[3], first.a2[lane] = s1[4];
        second.b0[lane] = s2[0], second.b1[lane] = s2[1], second.b2[lane] = s2[2], second.a1[lane] = s2[3], second.a2[lane] = s2[4];
        if (used) {
            history[0][lane] = r.state[0];
            history[1][lane] = r.state[1];
            history[2][lane] = r.state[2];
            history[3][lane] = r.state[3];
            history[4][lane] = two ? r.state[4] : r.state[2];
            history[5][lane] = two ? r.state[5] : r.state[3];
        }
        in[lane] = r.in;
        out[lane] = r.out;
        shared = shared && r.in == runs[0].in;
    }

    FlushSubnormals flush;
    if (shared)
        runLanes<true>(first, second, history, int(runs.size()), in, out, n);
    else
        runLanes<false>(first, second, history, int(runs.size()), in, out, n);

    for (size_t lane = 0; lane < runs.size(); ++lane) {
        float *state = runs[lane].state;
        for (int k = 0; k < 4; ++k)
            state[k] = history[k][lane];
        if (runs[lane].cascade->sectionCount() == 2) {
            state[4] = history[4][lane];
            state[5] = history[5][lane];
        }
    }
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
    for (qsizetype j = 0; j < count; ++j) {
        const float *p = x + j * d;
        float sum = p[0] * tap;
        for (int k = 1; k < d; ++k)
            sum += p[k] * tap;
        out[j] = sum;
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
