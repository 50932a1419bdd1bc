#pragma once

#include "core/tracks/Track.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace moravel::test {

// Tracks by their file names without extension, so that an order reads as words.
inline QStringList stems(const std::vector<Track> &tracks)
{
    QStringList names;
    for (const Track &t : tracks)
        names << t.fileStem();
    return names;
}

// A track's file name without extension, or "none" when there is no track.
inline QString nameOf(const std::optional<Track> &track)
{
    return track ? track->fileStem() : QStringLiteral("none");
}

} // namespace moravel::test
