/*
 * Judges whether a track's highs stop earlier than its format and bitrate lead one to expect, and
 * words the result. The message rests on the verdict; the verdict compares the measured cutoff
 * with a fixed bound for lossless tracks or a table row for others, then names the MP3 bitrate
 * that fits the cutoff.
 */
#include "core/display/QualityCheck.h"

#include "core/base/FiniteNumber.h"
#include "core/tracks/TrackFormat.h"

namespace moravel::QualityCheck {

const std::array<ExpectedCutoff, 3> &expectedCutoffs()
{
    static const std::array<ExpectedCutoff, 3> rows{{{256, 19'000}, {190, 18'000}, {150, 17'200}}};
    return rows;
}

int likeKbps(double cutoff)
{
    // Each bound belongs to the step above it: exactly 17'200 Hz gives 160, not 128.
    if (cutoff < 17'200)
        return 128;
    if (cutoff < 18'000)
        return 160;
    if (cutoff < 19'000)
        return 192;
    if (cutoff < 20'000)
        return 256;
    return 320;
}

Verdict verdict(const Track &track)
{
    const auto cutoff = finiteValue(track.cutoff);
    const auto sampleRate = finiteValue(track.sampleRate);
    // A file carries nothing above half its sample rate, so a low rate alone can hold the highs
    // down.
    if (!cutoff || !sampleRate || *sampleRate < 44'100)
        return Verdict::fine();
    if (track.isLossless == true)
        return *cutoff < 19'000 ? Verdict::cutShort(likeKbps(*cutoff)) : Verdict::fine();
    const int bitrate = track.bitrate.value_or(0);
    double expected = 0;
    // At 200 kbps the 256 row is passed over and the 190 row expects 18'000 Hz.
    for (const ExpectedCutoff &row : expectedCutoffs()) {
        if (row.minimumKbps <= bitrate) {
            expected = row.cutoff;
            break;
        }
    }
    // Below 150 kbps nothing is expected, so such files are never called cut short.
    return *cutoff < expected ? Verdict::cutShort(likeKbps(*cutoff)) : Verdict::fine();
}

std::optional<QString> message(const Track &track)
{
    const Verdict v = verdict(track);
    // A cut-short verdict always rests on a finite cutoff.
    if (v.isFine())
        return std::nullopt;
    return QStringLiteral("Highs stop at ") + TrackFormat::cutoff(track.cutoff) + QStringLiteral(", like a ")
        + QString::number(v.likeKbps) + QStringLiteral(" kbps MP3. It may be the master.");
}

} // namespace moravel::QualityCheck
