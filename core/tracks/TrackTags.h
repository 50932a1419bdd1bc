/*
 * Holds the texts, musical facts and audio facts of one file as optional values, so that an absent
 * fact stays distinct from an empty text or a zero.
 */
#pragma once

#include "core/music/MusicInfoSource.h"

#include <QString>

#include <optional>

namespace moravel {

// What one reading of a file's tags and audio facts yields.
struct TrackTags {
    std::optional<QString> artist;
    std::optional<QString> title;
    std::optional<QString> album;
    std::optional<QString> genre;
    std::optional<double> bpm;
    std::optional<QString> key;
    std::optional<MusicInfoSource> bpmSource;
    std::optional<MusicInfoSource> keySource;
    std::optional<QString> year;
    std::optional<QString> comment;
    std::optional<int> rating;
    std::optional<double> duration;
    std::optional<int> bitrate;
    std::optional<double> sampleRate;
    std::optional<bool> isLossless;
    std::optional<int> bitDepth;
    std::optional<bool> isVariableBitrate;
    // Not optional: a reading that leaves it alone reports the file as playable.
    bool isPlayable = true;

    friend bool operator==(const TrackTags &, const TrackTags &) = default;
};

} // namespace moravel
