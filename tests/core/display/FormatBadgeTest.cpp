/*
 * Checks the text and tone that a FormatBadge works out from a track's format, bitrate and cutoff.
 * Each table row pairs a short audio description with the expected result. The loop turns the
 * description into a Track, builds a badge from it and compares both members.
 */
#include "core/display/FormatBadge.h"

#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using Tone = FormatBadge::Tone;

namespace {
// The member order lets a row list values by position and stop early: {"a.flac", true, 24, 96'000}
// leaves bitrate and cutoff unset and variable false.
struct Audio {
    const char *file;
    std::optional<bool> lossless = {};
    std::optional<int> bitDepth = {};
    std::optional<double> sampleRate = {};
    std::optional<int> bitrate = {};
    bool variable = false;
    std::optional<double> cutoff = {};
};

Track trackOf(const Audio &a)
{
    // The m4a row sets nothing but the name and still expects "M4A", so the format word has to
    // come from this path.
    Track t(QUrl::fromLocalFile(QString("/music/") + a.file), 0);
    t.isLossless = a.lossless;
    t.bitDepth = a.bitDepth;
    t.sampleRate = a.sampleRate;
    t.bitrate = a.bitrate;
    t.isVariableBitrate = a.variable;
    t.cutoff = a.cutoff;
    return t;
}
} // namespace

TEST(FormatBadge, textsAndTones)
{
    // A NaN sample rate must drop the bit depth too, just as a missing rate does: "FLAC", not
    // "FLAC 16".
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Audio audio;
        const char *text;
        // Low wins where both could seem to apply: 256 kbps stopping at 16 kHz is cutShort, but
        // 128 kbps stopping at 15 kHz is low.
        Tone tone;
    } cases[] = {
        {{"a.flac", true, 16, 44'100, 1000}, "FLAC 16/44", Tone::lossless},
        {{"a.flac", true, 24, 96'000}, "FLAC 24/96", Tone::lossless},
        {{"a.flac", true, 24, 88'200}, "FLAC 24/88", Tone::lossless},
        {{"a.wav", true, std::nullopt, 48'000}, "WAV 48", Tone::lossless},
        {{"a.aiff", true, 16, std::nullopt}, "AIFF", Tone::lossless},
        {{"a.flac", true, 16, nan}, "FLAC", Tone::lossless},
        {{"a.flac", std::nullopt}, "FLAC", Tone::plain},
        {{"a.mp3", false, std::nullopt, 44'100, 320}, "MP3 320", Tone::plain},
        {{"a.mp3", false, std::nullopt, 44'100, 245, true}, "MP3 V 245", Tone::plain},
        {{"a.mp3", false, std::nullopt, 44'100, 192}, "MP3 192", Tone::low},
        {{"a.mp3", false, std::nullopt, 44'100, 149, true}, "MP3 V 149", Tone::low},
        {{"a.mp3", false, std::nullopt, 44'100, 256}, "MP3 256", Tone::plain},
        {{"a.mp3", false, std::nullopt, 44'100, 256, false, 16'000}, "MP3 256", Tone::cutShort},
        {{"a.mp3", false, std::nullopt, 44'100, 128, false, 15'000}, "MP3 128", Tone::low},
        {{"a.flac", true, 16, 44'100, std::nullopt, false, 16'000}, "FLAC 16/44", Tone::cutShort},
        {{"a.flac", true, 16, 44'100, std::nullopt, false, 20'000}, "FLAC 16/44", Tone::lossless},
        // The bitrate of a lossless file never makes it low.
        {{"a.flac", true, 16, 44'100, 100}, "FLAC 16/44", Tone::lossless},
        {{"a.m4a", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "M4A", Tone::plain},
        {{"a.flac", true, 16, 1e30}, "FLAC 16/1000000000000000013287555072", Tone::lossless},
    };
    for (const auto &c : cases) {
        const FormatBadge badge(trackOf(c.audio));
        EXPECT_EQ(badge.text.toStdString(), c.text);
        EXPECT_EQ(int(badge.tone), int(c.tone)) << c.text;
    }
}
