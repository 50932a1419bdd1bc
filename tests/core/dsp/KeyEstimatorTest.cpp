#include "core/dsp/KeyEstimator.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {

// A chroma with 1 at the given steps (a third of a semitone each, 0 = A) of every octave band.
std::vector<double> chromaAt(std::initializer_list<int> steps)
{
    std::vector<double> chroma(180, 0.0);
    for (int band = 0; band < 5; ++band)
        for (int step : steps)
            chroma[size_t(36 * band + step)] = 1;
    return chroma;
}

TEST(KeyEstimator, classifiesTriadsAndSingleNotes)
{
    struct Row {
        const char *what;
        std::initializer_list<int> steps;
        const char *key;
        double confidence;
    };
    const Row rows[] = {
        {"C, E, G", {9, 21, 30}, "8B", 0.9976},
        {"A, C, E", {0, 9, 21}, "8A", 0.99988},
        {"C alone", {9}, "5A", 0.4935},
        {"A alone", {0}, "8A", 0.4935},
    };
    for (const Row &row : rows) {
        const auto key = KeyEstimator::estimate(KeyEstimator::pitchClasses(chromaAt(row.steps)));
        ASSERT_TRUE(key) << row.what;
        EXPECT_EQ(key->key.description(), row.key) << row.what;
        EXPECT_NEAR(key->confidence, row.confidence, 5e-5) << row.what;
    }
}

TEST(KeyEstimator, foldsWithTheFavouredTuning)
{
    const auto inTune = KeyEstimator::pitchClasses(chromaAt({9, 21, 30}));
    ASSERT_EQ(inTune.size(), 60u);
    // C, E and G of every band at 1, the rest 0.
    for (int i = 0; i < 60; ++i) {
        const int pc = i % 12;
        EXPECT_EQ(inTune[size_t(i)], pc == 0 || pc == 4 || pc == 7 ? 1.0 : 0.0) << i;
    }
    // The same music a third of a semitone sharp, or a third flat, folds to the same pitch
    // classes: flat music is not read a semitone low.
    EXPECT_EQ(KeyEstimator::pitchClasses(chromaAt({10, 22, 31})), inTune);
    EXPECT_EQ(KeyEstimator::pitchClasses(chromaAt({8, 20, 29})), inTune);
    const auto flat = KeyEstimator::estimate(KeyEstimator::pitchClasses(chromaAt({8, 20, 29})));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->key.description(), "8B");
    // A at step 35, a third below step 0, wraps within its band.
    EXPECT_EQ(KeyEstimator::pitchClasses(chromaAt({35, 8, 20})), KeyEstimator::pitchClasses(chromaAt({0, 9, 21})));
    // Neighbouring steps count half.
    auto spread = chromaAt({9});
    spread[8] = spread[10] = 0.5; // spread around C in band 0 only; offset stays 0
    EXPECT_DOUBLE_EQ(KeyEstimator::pitchClasses(spread)[0], 1.5);
}

TEST(KeyEstimator, findsNoKeyWithoutAUsableProfile)
{
    EXPECT_TRUE(KeyEstimator::pitchClasses(std::vector<double>(179, 1.0)).empty());
    EXPECT_FALSE(KeyEstimator::estimate({}));
    const auto zeros = KeyEstimator::pitchClasses(std::vector<double>(180, 0.0));
    EXPECT_EQ(zeros, std::vector<double>(60, 0.0));
    EXPECT_FALSE(KeyEstimator::estimate(zeros));
    EXPECT_FALSE(KeyEstimator::estimate(std::vector<double>(59, 1.0)));
    EXPECT_FALSE(KeyEstimator::estimate(std::vector<double>(60, -1.0)));
}

} // namespace
