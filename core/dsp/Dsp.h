#pragma once

// Signal-processing building blocks shared by the meters: biquad cascades that keep their
// state between blocks, the periodic Hann window, real FFTs with a fixed power scale, FIR
// decimation and a few vector loops.
//
// Threading: everything here may be used from any thread. Windows and FFT plans are built
// once per size, under a lock, and only read afterwards; every transform works in buffers of
// its own `RealFft` object, which belongs to one thread at a time.

#include <QtGlobal>

#include <array>
#include <complex>
#include <cstddef>
#include <new>
#include <span>
#include <vector>

namespace moravel::Dsp {

// Memory aligned for the FFT library's vector code (and for cache lines).
template<typename T>
struct AlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t alignment{64};

    AlignedAllocator() = default;
    template<typename U>
    AlignedAllocator(const AlignedAllocator<U> &) {}

    T *allocate(std::size_t n) { return static_cast<T *>(::operator new(n * sizeof(T), alignment)); }
    void deallocate(T *p, std::size_t) { ::operator delete(p, alignment); }

    template<typename U>
    bool operator==(const AlignedAllocator<U> &) const { return true; }
};

using FloatBuffer = std::vector<float, AlignedAllocator<float>>;
using ComplexBuffer = std::vector<std::complex<float>, AlignedAllocator<std::complex<float>>>;

// One second-order section: b0, b1, b2, a1, a2 with a0 divided out, for
// y[n] = b0·x[n] + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2].
using BiquadSection = std::array<double, 5>;

// A chain of biquad sections filtering in single precision. The coefficients are given in
// double precision and narrowed once. The cascade itself holds no state: each channel keeps
// its own delay values (stateSize() floats, zero for silence), laid out as the input history
// x[n−1], x[n−2] followed by the output history y[n−1], y[n−2] of every section in turn.
class BiquadCascade {
public:
    BiquadCascade() = default;
    explicit BiquadCascade(const std::vector<BiquadSection> &sections);

    int sectionCount() const { return int(m_coefficients.size()); }
    int stateSize() const { return 2 + 2 * sectionCount(); }

    // Filters n samples from `in` to `out` (which may be the same run), carrying `state`.
    void run(float *state, const float *in, float *out, qsizetype n) const;

    const std::array<float, 5> &section(int i) const { return m_coefficients[size_t(i)]; }

private:
    std::vector<std::array<float, 5>> m_coefficients;
};

// One signal through one cascade, for running several side by side.
struct BiquadRun {
    const BiquadCascade *cascade;
    float *state;
    const float *in;
    float *out;
};

// Runs the cascades over their signals, n samples each, giving exactly the values (and
// states) that running them one after another would. Cascades of one or two sections share
// the vector unit, one section per lane and up to eight sections at a time, so a few of them
// cost about as much as one; longer cascades run one after another. An output must not be
// another run's input; a run may filter in place.
void runTogether(std::span<const BiquadRun> runs, qsizetype n);

// A cascade together with the state of the one signal it filters.
class BiquadFilter {
public:
    BiquadFilter() = default;
    explicit BiquadFilter(const std::vector<BiquadSection> &sections)
        : m_cascade(sections), m_state(size_t(m_cascade.stateSize()), 0.0f) {}

    void run(const float *in, float *out, qsizetype n) { m_cascade.run(m_state.data(), in, out, n); }
    BiquadRun runOf(const float *in, float *out) { return {&m_cascade, m_state.data(), in, out}; }
    const std::vector<float> &state() const { return m_state; }

private:
    BiquadCascade m_cascade;
    std::vector<float> m_state;
};

// The periodic Hann window of n points with peak 1: w[k] = 0.5 × (1 − cos(2πk / n)).
// Built once per size; the reference stays valid for the life of the process.
const FloatBuffer &hannWindow(int n);

// A real FFT of a power-of-two size with its own aligned buffers.
//
// Scale: `forward` gives the plain DFT X_k = Σ x[n]·e^(−2πi·kn/N) for k = 0 … N/2, and
// `powers` the packed power convention the meters' dB thresholds assume: 4·|X_k|² (the
// square of twice the DFT) for k = 1 … N/2 − 1, with slot 0 (where DC and Nyquist would be
// packed) set to 0. A full-scale sine centred on a bin of a Hann-windowed 4096-point frame
// thus adds 2^22 to that bin.
class RealFft {
public:
    explicit RealFft(int size);

    int size() const { return m_size; }
    // The time-domain buffer: size() samples.
    float *data() { return m_data.data(); }
    const float *data() const { return m_data.data(); }
    // The spectrum: size() / 2 + 1 bins.
    std::complex<float> *bins() { return m_bins.data(); }
    const std::complex<float> *bins() const { return m_bins.data(); }

    // data() → bins(); data() is kept.
    void forward();
    // bins() → data(), unnormalised (N times the inverse DFT); bins() is overwritten.
    void inverse();
    // forward(), then the packed powers of bins 0 … count − 1 into out (all size() / 2 by
    // default).
    void powers(float *out, int count = -1);

private:
    struct Plans;
    int m_size;
    const Plans *m_plans;
    FloatBuffer m_data;
    ComplexBuffer m_bins;
};

// Vector loops. A sample that is not finite counts as 0 (silence) wherever samples are read.

// x[i] with non-finite values replaced by 0.
void copyFinite(const float *x, float *out, qsizetype n);
// out[i] += x[i], non-finite x[i] adding nothing.
void addFinite(const float *x, float *out, qsizetype n);
// out[i] *= factor.
void scale(float *out, float factor, qsizetype n);
// out[i] = a[i] × b[i] (out may be a or b).
void multiply(const float *a, const float *b, float *out, qsizetype n);
// out[i] = √x[i] for x[i] ≥ 0 (out may be x).
void squareRoot(const float *x, float *out, qsizetype n);
// Σ x[i]², in single precision.
float sumOfSquares(const float *x, qsizetype n);
// The smallest and the largest value; 0 for an empty run.
float minimum(const float *x, qsizetype n);
float maximum(const float *x, qsizetype n);

// FIR decimation with d equal taps of 1/d: out[j] = Σ_{p<d} x[j·d + p] × (1/d) for
// j = 0 … n/d − 1 (the last n mod d samples are not used). Returns the output count.
qsizetype decimate(const float *x, qsizetype n, int d, float *out);

// The mix of c channel runs (c > 0), n samples each: their sum, channel 0 first, times 1/c.
// A null run adds nothing. out is overwritten.
void mixDown(const float *const *channels, int c, qsizetype n, float *out);

// decimate(mixDown(channels, c, n), n, d) in one pass where it can: the same values. `out`
// has room for n values. Returns the output count.
qsizetype mixAndDecimate(const float *const *channels, int c, qsizetype n, int d, float *out);

} // namespace moravel::Dsp
