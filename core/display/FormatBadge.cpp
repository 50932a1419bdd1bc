/*
 * Builds a track's badge in one pass: the label's words first, then the tone. Both rest on the
 * same test, in which anything but a definite true counts as not lossless.
 */
#include "core/display/FormatBadge.h"

#include "core/base/FiniteNumber.h"
#include "core/display/QualityCheck.h"

#include <QStringList>

#include <cmath>

namespace moravel {

FormatBadge::FormatBadge(const Track &track)
{
    QStringList words;
    if (const QString format = track.formatName(); !format.isEmpty())
        words << format;
    const bool lossless = track.isLossless == true;
    if (lossless) {
        // Adding 0.0 turns a negative zero, which would print as "-0", into a plain zero.
        if (const auto rate = finiteValue(track.sampleRate)) {
            // Whole kHz, rounded down: 44,100 Hz shows as 44. Written from the double, since
            // a rate tag may be any number.
            const QString kHz = QString::asprintf("%.0f", std::floor(*rate / 1000) + 0.0);
            words << (track.bitDepth ? QString::number(*track.bitDepth) + u'/' + kHz : kHz);
        }
    } else if (track.bitrate) {
        if (track.isVariableBitrate)
            words << QStringLiteral("V");
        words << QString::number(*track.bitrate);
    }
    text = words.join(u' ');

    // Low bitrate is tested before cut highs, so it wins. 192 kbit/s is low when constant, but not
    // when variable.
    const int threshold = track.isVariableBitrate ? lowVariableBitrate : lowBitrate;
    if (!lossless && track.bitrate && *track.bitrate < threshold)
        tone = Tone::low;
    else if (QualityCheck::verdict(track).isCutShort())
        tone = Tone::cutShort;
    else
        tone = lossless ? Tone::lossless : Tone::plain;
}

} // namespace moravel
