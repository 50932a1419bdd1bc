#pragma once

#include "session/NowPlayingCentre.h"

#include <QDBusObjectPath>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace moravel {

// How the now-playing state reads on the MPRIS2 interface (org.mpris.MediaPlayer2.Player),
// and what the interface's position calls ask of the program. Plain functions.
namespace MprisMapping {

// "Playing", "Paused", "Stopped".
QString playbackStatus(NowPlayingState state);

// The track's id: an object path of the program's own, the same for the same file.
QDBusObjectPath trackId(const QUrl &url);
// The id of no track.
QDBusObjectPath noTrack();

// Seconds to the interface's microseconds (rounded; not a number and negatives are 0).
qint64 microseconds(double seconds);

// The Metadata property: the track id, its length, title, artist (a list of one), album, and
// the cover's file URL when there is one; empty when nothing is shown.
QVariantMap metadata(const std::optional<NowPlayingInfo> &info, const QString &artUrl);

// The position the display shows `sincePublished` seconds after `info` was published: the
// published elapsed time moved on at the published rate, never past the track's length.
double position(const std::optional<NowPlayingInfo> &info, double sincePublished);

// A republished track jumped when it is the same file and its elapsed time differs from where
// the position would have moved by more than `seekTolerance` seconds: the interface then
// announces the new position (Seeked).
inline constexpr double seekTolerance = 0.5;
bool jumped(const std::optional<NowPlayingInfo> &before, double positionBefore, const std::optional<NowPlayingInfo> &now);

// What a command of the interface asks for.
struct Request {
    RemoteCommand command;
    std::optional<double> position;

    friend bool operator==(const Request &, const Request &) = default;
};

// SetPosition(track, position): a position change to `microseconds` for the track shown, and
// nothing for another track or when none is shown. (Whether the position lies in the track is
// the bridge's to decide.)
std::optional<Request> setPosition(const std::optional<NowPlayingInfo> &shown, const QDBusObjectPath &track,
                                   qint64 microseconds);

// Seek(offset): from `position` by `offsetMicroseconds`; before the start is the start, past
// the end is the next track; nothing when no track is shown.
std::optional<Request> seek(const std::optional<NowPlayingInfo> &shown, double position, qint64 offsetMicroseconds);

} // namespace MprisMapping
} // namespace moravel
