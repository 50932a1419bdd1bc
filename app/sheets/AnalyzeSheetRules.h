#pragma once

#include "core/tags/EditableTags.h"
#include "core/tags/MusicTagging.h"
#include "core/tags/TagChanges.h"
#include "core/tracks/Track.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace moravel {

// What the analyze sheet shows and would write, apart from its widgets: plain functions of
// the sheet's state, recomputed from it whenever it changes.
namespace AnalyzeSheetRules {

struct State {
    // The job's tracks that are in the playlist, in the job's order, as the session has them.
    std::vector<Track> tracks;
    QSet<QUrl> failedMeasures;
    // The tags read from the files when the sheet opened; files that could not be read have
    // no entry.
    QHash<QUrl, EditableTags> tags;
    bool isTagsLoaded = false;
    bool isMeasuring = true;
    MusicTagOptions options;
};

// A stored notation as the sheet writes with it: any text but the three names is musical.
KeyNotation notation(const QString &stored);

// The tracks with a measured result or a failed measurement.
int finishedCount(const State &state);
// The tempo and key each readable track would get, in the tracks' order; tracks with nothing
// to write are left out.
std::vector<std::pair<QUrl, TagChanges>> plannedChanges(const State &state);

// "Analyzing 2 of 5…" while measuring, then "Nothing to write" or "Writes to 3 of 5 tracks".
QString statusText(const State &state, size_t plannedCount);
// "Write", or "Write to 3 tracks" from two on.
QString writeTitle(size_t plannedCount);
bool canWrite(const State &state, size_t plannedCount);

// The track's own tempo and key ("126 · 8A"), without the measured values.
QString nowText(const Track &track);
// The texts a write puts into the tags ("128 · Am"); empty for no changes.
QString writesText(const std::optional<TagChanges> &changes);
// Where the track's own tempo and key came from, or that the file can't be tagged.
QString sourceHelp(const Track &track, const State &state);
// "BPM from the comment", …; empty for a tag or no source.
QString sourceNote(const QString &name, std::optional<MusicInfoSource> source);

// What the "Moravel" column shows for a track.
struct MeasuredCell {
    enum class Kind {
        // Not measured yet: nothing.
        pending,
        // Measured: the tempo and key texts, each faint when unsure.
        values,
        // Measured, but it gave neither tempo nor key.
        notMeasured,
        // The file could not be measured.
        cantRead,
    };
    Kind kind = Kind::pending;
    QString bpm;
    bool isBPMFaint = false;
    QString key;
    bool isKeyFaint = false;
    // "Not measured" or "Can’t read"; empty otherwise.
    QString text;
    QString tooltip;

    // The separator between tempo and key, only when both show.
    bool hasSeparator() const { return !bpm.isEmpty() && !key.isEmpty(); }

    friend bool operator==(const MeasuredCell &, const MeasuredCell &) = default;
};
MeasuredCell measuredCell(const Track &track, const QSet<QUrl> &failedMeasures);
QString measuredHelp(const MusicFacts &facts);

} // namespace AnalyzeSheetRules

} // namespace moravel
