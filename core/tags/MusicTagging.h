#pragma once

#include "core/music/KeyNotation.h"
#include "core/tags/TagChanges.h"
#include "core/tags/TagField.h"
#include "core/tracks/Track.h"

#include <QString>

#include <array>
#include <map>
#include <optional>

namespace moravel {

// How measured keys and tempos are written into a batch of files.
struct MusicTagOptions {
    enum class Mode {
        // Write only where the tag is empty.
        fillEmpty,
        // Overwrite tags that differ from the measurement.
        replace,
    };

    Mode mode = Mode::fillEmpty;
    KeyNotation notation = KeyNotation::musical;
    // Leave out a measured tempo of confidence below 0.25 and a measured key below 0.6.
    bool skipsLowConfidence = false;

    static constexpr std::array<Mode, 2> allModes = {Mode::fillEmpty, Mode::replace};
    // "fillEmpty" or "replace".
    static QString rawValue(Mode mode);
    // Exactly a raw value; anything else gives none.
    static std::optional<Mode> modeFromRawValue(const QString &text);

    friend bool operator==(const MusicTagOptions &, const MusicTagOptions &) = default;
};

namespace MusicTagging {

// The tempo and key tags to write into one file, given the track with its measured facts and
// the file's current tag texts. Holds at most the bpm and key fields and never a cover; empty
// when nothing needs writing (the tags already say what was measured, within 0.05 BPM or as
// the same key in any notation).
TagChanges changes(const Track &track, const std::map<TagField, QString> &current, const MusicTagOptions &options);

} // namespace MusicTagging
} // namespace moravel
