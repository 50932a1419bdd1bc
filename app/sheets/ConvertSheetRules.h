#pragma once

#include "core/convert/ConvertSettings.h"
#include "core/tracks/Track.h"

#include <QString>

#include <vector>

namespace moravel {

// The texts and decisions of the convert sheet, apart from its widgets. `tracks` are the job's
// tracks that are still in the playlist, in the job's order.
namespace ConvertSheetRules {

// The tracks not known to be lossless: lossy ones and those whose tags are not read yet.
int lossyCount(const std::vector<Track> &tracks);

// "The new file goes beside the original. …" for one track, "N tracks. Each new file goes
// beside its original. …" for any other count.
QString subtitle(size_t trackCount);
// "Convert to FLAC" for one track (or none), "Convert 12 to MP3 VBR 2" for more.
QString convertTitle(size_t trackCount, const ConvertSettings &settings);
// "3 tracks are lossy. Converting them to FLAC won’t bring back what compression left out."
QString lossyMessage(int lossyCount, ConvertFormat format);
QString lossyTitle();
QString convertAnywayTitle();

// What pressing Convert does.
enum class ConvertStep {
    // Nothing to convert: the button does nothing.
    none,
    // Some tracks are lossy: the alert asks first, whatever the target.
    confirmLossy,
    // Store the settings, close, start the conversion.
    convert,
};
ConvertStep convertStep(const std::vector<Track> &tracks);

} // namespace ConvertSheetRules

} // namespace moravel
