/*
 * Builds the convert sheet's texts from a track count and settings, and decides what pressing
 * Convert leads to. That decision and the number in the lossy message both rest on lossyCount, so
 * the question can't come up with a count of zero when both use the same tracks.
 */
#include "app/sheets/ConvertSheetRules.h"

#include <algorithm>

namespace moravel::ConvertSheetRules {

namespace {

const QString takenName = QStringLiteral("A name that’s taken gets “ (2)”.");

} // namespace

int lossyCount(const std::vector<Track> &tracks)
{
    // Comparing with "not true" counts an unknown value along with false, so unread tracks raise
    // the question too.
    return int(std::count_if(tracks.begin(), tracks.end(), [](const Track &t) { return t.isLossless != true; }));
}

QString subtitle(size_t trackCount)
{
    if (trackCount == 1)
        return QStringLiteral("The new file goes beside the original. ") + takenName;
    return QString::number(trackCount) + QStringLiteral(" tracks. Each new file goes beside its original. ") + takenName;
}

QString convertTitle(size_t trackCount, const ConvertSettings &settings)
{
    QString title = QStringLiteral("Convert ");
    if (trackCount >= 2)
        title += QString::number(trackCount) + QLatin1Char(' ');
    return title + QStringLiteral("to ") + settings.summary();
}

QString lossyMessage(int lossyCount, ConvertFormat format)
{
    const bool one = lossyCount == 1;
    const QString count = one ? QStringLiteral("1 track is") : QString::number(lossyCount) + QStringLiteral(" tracks are");
    // MP3 is itself lossy, so the message calls it another lossy format; other targets go by their
    // label.
    const QString target = format == ConvertFormat::mp3 ? QStringLiteral("another lossy format") : ConvertFormats::label(format);
    return count + QStringLiteral(" lossy. Converting ") + (one ? QStringLiteral("it") : QStringLiteral("them"))
           + QStringLiteral(" to ") + target + QStringLiteral(" won’t bring back what compression left out.");
}

QString lossyTitle()
{
    return QStringLiteral("Convert lossy files?");
}

QString convertAnywayTitle()
{
    return QStringLiteral("Convert anyway");
}

ConvertStep convertStep(const std::vector<Track> &tracks)
{
    // Checked first because an empty list has no lossy tracks and would otherwise come out as
    // convert.
    if (tracks.empty())
        return ConvertStep::none;
    return lossyCount(tracks) > 0 ? ConvertStep::confirmLossy : ConvertStep::convert;
}

} // namespace moravel::ConvertSheetRules
