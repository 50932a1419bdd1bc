#include "core/display/QualityCheck.h"

#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using Verdict = QualityCheck::Verdict;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

Track measuredTrack(std::optional<bool> lossless, std::optional<int> bitrate, std::optional<double> sampleRate,
                    std::optional<double> cutoff)
{
    Track t(QUrl::fromLocalFile("/music/a.flac"), 0);
    t.isLossless = lossless;
    t.bitrate = bitrate;
    t.sampleRate = sampleRate;
    t.cutoff = cutoff;
    return t;
}
} // namespace

TEST(QualityCheck, verdicts)
{
    struct Case {
        const char *what;
        std::optional<bool> lossless;
        std::optional<int> bitrate;
        std::optional<double> sampleRate;
        std::optional<double> cutoff;
        Verdict expected;
    } cases[] = {
        {"lossless, highs cut at 16 kHz", true, 1411, 44'100, 16'000, Verdict::cutShort(128)},
        {"lossless, 18.5 kHz", true, std::nullopt, 44'100, 18'500, Verdict::cutShort(192)},
        {"lossless just at 19 kHz", true, std::nullopt, 44'100, 19'000, Verdict::fine()},
        {"lossless 48 kHz reaching 20.5 kHz", true, std::nullopt, 48'000, 20'500, Verdict::fine()},
        {"320 kbps reaching 19.5 kHz", false, 320, 44'100, 19'500, Verdict::fine()},
        {"320 kbps cut at 16.5 kHz", false, 320, 44'100, 16'500, Verdict::cutShort(128)},
        {"192 kbps at 17.5 kHz", false, 192, 44'100, 17'500, Verdict::cutShort(160)},
        {"192 kbps at 18 kHz", false, 192, 44'100, 18'000, Verdict::fine()},
        {"160 kbps at 17 kHz", false, 160, 44'100, 17'000, Verdict::cutShort(128)},
        {"128 kbps at 16 kHz: nothing expected", false, 128, 44'100, 16'000, Verdict::fine()},
        {"unknown lossless flag uses the bitrate", std::nullopt, 256, 44'100, 18'900, Verdict::cutShort(192)},
        {"no bitrate expects nothing", false, std::nullopt, 44'100, 10'000, Verdict::fine()},
        {"below 44.1 kHz", true, std::nullopt, 32'000, 12'000, Verdict::fine()},
        {"no sample rate", true, std::nullopt, std::nullopt, 12'000, Verdict::fine()},
        {"no cutoff", true, std::nullopt, 44'100, std::nullopt, Verdict::fine()},
        {"cutoff not a number", true, std::nullopt, 44'100, notANumber, Verdict::fine()},
        {"cutoff of minus infinity", true, std::nullopt, 44'100, -infinity, Verdict::fine()},
        {"infinite sample rate", true, std::nullopt, infinity, 12'000, Verdict::fine()},
    };
    for (const auto &c : cases) {
        const Verdict v = QualityCheck::verdict(measuredTrack(c.lossless, c.bitrate, c.sampleRate, c.cutoff));
        EXPECT_EQ(v, c.expected) << c.what << ": got like " << v.likeKbps;
    }
}

TEST(QualityCheck, likeKbpsSteps)
{
    const std::pair<double, int> steps[] = {{0, 128},      {17'199.9, 128}, {17'200, 160}, {17'999, 160},
                                            {18'000, 192}, {18'999, 192},   {19'000, 256}, {19'999, 256},
                                            {20'000, 320}, {24'000, 320}};
    for (const auto &[cutoff, kbps] : steps)
        EXPECT_EQ(QualityCheck::likeKbps(cutoff), kbps) << cutoff;
    const auto &rows = QualityCheck::expectedCutoffs();
    EXPECT_EQ(rows[0].minimumKbps, 256);
    EXPECT_EQ(rows[2].cutoff, 17'200);
}

TEST(QualityCheck, messageWordsTheVerdict)
{
    EXPECT_EQ(QualityCheck::message(measuredTrack(true, std::nullopt, 44'100, 16'000)),
              QString("Highs stop at 16.0 kHz, like a 128 kbps MP3. It may be the master."));
    EXPECT_EQ(QualityCheck::message(measuredTrack(false, 320, 48'000, 18'750)),
              QString("Highs stop at 18.8 kHz, like a 192 kbps MP3. It may be the master."));
    // A cutoff at 0 Hz is cut short but has no frequency to name.
    EXPECT_EQ(QualityCheck::message(measuredTrack(true, std::nullopt, 44'100, 0)),
              QString("Highs stop at , like a 128 kbps MP3. It may be the master."));
    EXPECT_EQ(QualityCheck::message(measuredTrack(true, std::nullopt, 44'100, 20'000)), std::nullopt);
    EXPECT_EQ(QualityCheck::message(measuredTrack(true, std::nullopt, 44'100, notANumber)), std::nullopt);
}
