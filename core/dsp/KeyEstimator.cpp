#include "core/dsp/KeyEstimator.h"

#include "core/base/FiniteNumber.h"

#include <cmath>

namespace moravel::KeyEstimator {

const Weights majorWeights = {{
    {2.881, -0.191, -0.834, -0.712, -0.666, -0.495, -0.107, 0.221, -0.666, -0.291, -0.858, 0.403},
    {2.589, -0.708, -0.509, -1.173, 0.508, -0.758, 0.138, 1.734, -1.435, -0.559, -0.944, 0.256},
    {3.159, -0.873, -0.212, -1.187, 2.034, -0.947, -1.007, 2.342, -1.106, 0.008, -1.036, 0.314},
    {2.122, -1.548, 0.213, -0.674, 1.822, -0.107, -1.224, 1.473, -1.781, -0.18, -0.725, 0.58},
    {1.476, -1.375, 1.05, -1.234, 1.048, -0.824, -0.763, 1.524, -1.139, -0.521, -0.709, -0.068},
}};

const Weights minorWeights = {{
    {3.991, -0.647, -1.03, 0.311, -1.775, -0.874, 0.089, 0.381, -0.267, -1.025, 0.917, 1.112},
    {2.73, -1.21, -0.945, 0.641, -0.422, -1.152, -0.08, 2.064, -0.431, -1.014, 0.368, 0.169},
    {2.409, -2.106, -0.075, 0.62, 0.014, -1.638, -0.161, 2.499, -1.889, -1.612, -0.309, -0.006},
    {1.612, -1.319, 0.308, 1.54, -0.51, 0.035, -0.638, 2.181, -0.936, -1.8, 0.487, -1.378},
    {1.465, -0.136, 0.109, 0.693, -0.167, -0.145, -0.463, 1.71, -0.614, -0.801, 0.697, -1.154},
}};

std::vector<double> pitchClasses(std::span<const double> chroma)
{
    if (chroma.size() != chromaCount)
        return {};

    // The tuning offset: which third of a semitone holds the most energy; ties keep the lower.
    double t[3] = {0, 0, 0};
    for (size_t i = 0; i < chroma.size(); ++i)
        t[i % 3] += chroma[i];
    int e = t[1] > t[0] ? 1 : 0;
    if (t[2] > t[e])
        e = 2;

    // Step 9 is C, three semitones above A. Offset 1 lies a third of a semitone above each
    // note; offset 2 lies a third below the next one, so it is read as a third below each
    // note: taken as two thirds above, music tuned flat would fold one semitone low.
    static constexpr int shift[3] = {0, 1, -1};
    std::vector<double> result;
    result.reserve(pitchClassCount);
    for (int o = 0; o < octaveBands; ++o) {
        const double *s = chroma.data() + 36 * o;
        for (int n = 0; n < 12; ++n) {
            const int c = (36 + 9 + 3 * n + shift[e]) % 36;
            result.push_back(s[c] + 0.5 * (s[(c + 35) % 36] + s[(c + 1) % 36]));
        }
    }
    return result;
}

std::optional<Key> estimate(std::span<const double> values)
{
    if (values.size() != pitchClassCount)
        return std::nullopt;
    double clean[pitchClassCount];
    double top = 0;
    for (int i = 0; i < pitchClassCount; ++i) {
        const double v = values[size_t(i)];
        clean[i] = isPositiveFinite(v) ? v : 0;
        top = std::max(top, clean[i]);
    }
    if (!(top > 0))
        return std::nullopt;
    double x[pitchClassCount];
    for (int i = 0; i < pitchClassCount; ++i)
        x[i] = std::sqrt(clean[i] / top);

    // C major, C minor, C♯ major, C♯ minor … B minor.
    double scores[24];
    for (int k = 0; k < 12; ++k) {
        double major = majorBias;
        double minor = minorBias;
        for (int o = 0; o < octaveBands; ++o) {
            for (int l = 0; l < 12; ++l) {
                const double v = x[12 * o + (k + l) % 12];
                major += majorWeights[size_t(o)][size_t(l)] * v;
                minor += minorWeights[size_t(o)][size_t(l)] * v;
            }
        }
        scores[2 * k] = major;
        scores[2 * k + 1] = minor;
    }
    int winner = 0;
    for (int i = 1; i < 24; ++i)
        if (scores[i] > scores[winner])
            winner = i;
    double sum = 0;
    for (double s : scores)
        sum += std::exp(s - scores[winner]);
    return Key{CamelotKey::fromPitchClass(winner / 2, winner % 2 == 1), 1 / sum};
}

} // namespace moravel::KeyEstimator
