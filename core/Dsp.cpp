#include "core/Dsp.h"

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

// Four floats handled as one value; the compiler maps it onto whatever vector unit it has.
using V4f = float __attribute__((vector_size(16)));
using V4i = std::int32_t __attribute__((vector_size(16)));
constexpr qsizetype lanes = 4;

inline V4f load(const float *p)
{
    V4f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float *p, V4f v) { std::memcpy(p, &v, sizeof v); }

// Non-finite lanes (exponent all ones) become 0.
inline V4f finite(V4f v)
{
    V4i bits;
    std::memcpy(&bits, &v, sizeof bits);
    const V4i keep = (bits & 0x7f800000) != 0x7f800000;
    bits &= keep;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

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

const FloatBuffer &hannWindow(int n)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<const FloatBuffer>> windows;
    std::lock_guard guard(lock);
    auto &slot = windows[n];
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

    // Planning is not thread-safe in FFTW, and every plan is kept for the life of the process.
    static std::map<int, std::unique_ptr<Plans>> plans;
    {
        std::lock_guard guard(planLock());
        auto &slot = plans[size];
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

void RealFft::powers(float *out)
{
    forward();
    out[0] = 0;
    const int half = m_size / 2;
    for (int k = 1; k < half; ++k) {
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

float minimum(const float *x, qsizetype n)
{
    if (n <= 0)
        return 0;
    float result = finite(x[0]);
    qsizetype i = 0;
    if (n >= lanes) {
        V4f acc = finite(load(x));
        for (i = lanes; i + lanes <= n; i += lanes) {
            const V4f v = finite(load(x + i));
            acc = v < acc ? v : acc;
        }
        for (int k = 0; k < lanes; ++k)
            result = std::min(result, acc[k]);
    }
    for (; i < n; ++i)
        result = std::min(result, finite(x[i]));
    return result;
}

float maximum(const float *x, qsizetype n)
{
    if (n <= 0)
        return 0;
    float result = finite(x[0]);
    qsizetype i = 0;
    if (n >= lanes) {
        V4f acc = finite(load(x));
        for (i = lanes; i + lanes <= n; i += lanes) {
            const V4f v = finite(load(x + i));
            acc = v > acc ? v : acc;
        }
        for (int k = 0; k < lanes; ++k)
            result = std::max(result, acc[k]);
    }
    for (; i < n; ++i)
        result = std::max(result, finite(x[i]));
    return result;
}

qsizetype decimate(const float *x, qsizetype n, int d, float *out)
{
    if (d <= 1) {
        if (n > 0 && x != out)
            std::memmove(out, x, size_t(n) * sizeof(float));
        return std::max<qsizetype>(n, 0);
    }
    const qsizetype count = n / d;
    const float tap = 1.0f / float(d);
    for (qsizetype j = 0; j < count; ++j) {
        const float *p = x + j * d;
        float sum = 0;
        for (int k = 0; k < d; ++k)
            sum += p[k] * tap;
        out[j] = sum;
    }
    return count;
}

void mixDown(const float *const *channels, int c, qsizetype n, float *out)
{
    if (n <= 0)
        return;
    std::fill(out, out + n, 0.0f);
    for (int ch = 0; ch < c; ++ch)
        if (channels[ch])
            addFinite(channels[ch], out, n);
    if (c > 1)
        scale(out, 1.0f / float(c), n);
}

} // namespace moravel::Dsp
