/*
 * Translates between the program's now-playing values, in seconds, and those of the bus interface,
 * in microseconds. No state is kept: the caller passes in the published info and the time since,
 * and gets back a value or a request to send on. The position worked out here is what jumped
 * compares against and what seek starts from, so all three agree on how time moves on. An empty
 * info gives an empty or zero result, or no request.
 */
#include "app/desktop/MprisMapping.h"

#include "platform/LocalPath.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace moravel::MprisMapping {

QString playbackStatus(NowPlayingState state)
{
    switch (state) {
    case NowPlayingState::playing:
        return QStringLiteral("Playing");
    case NowPlayingState::paused:
        return QStringLiteral("Paused");
    case NowPlayingState::stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

QDBusObjectPath trackId(const QUrl &url)
{
    // A path element may hold letters, digits and "_" only; a digest of the URL always does.
    const QByteArray digest = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex().left(24);
    // The 24 hex digits kept are 96 bits of the digest; the "t" makes the element start with a
    // letter.
    return QDBusObjectPath(QStringLiteral("/org/moravel/Player/track/t") + QString::fromLatin1(digest));
}

QDBusObjectPath noTrack()
{
    return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
}

qint64 microseconds(double seconds)
{
    // Written as a negation so that a value that is not a number also gives 0.
    if (!(seconds > 0))
        return 0;
    // The cap of 1e12 seconds gives 1e18 microseconds, which still fits in 64 bits; an infinite
    // length ends up there too.
    return qint64(std::llround(std::min(seconds, 1e12) * 1e6));
}

QVariantMap metadata(const std::optional<NowPlayingInfo> &info, const QString &artUrl)
{
    QVariantMap map;
    if (!info)
        return map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId(info->url)));
    map.insert(QStringLiteral("mpris:length"), QVariant::fromValue(microseconds(info->duration)));
    // A title taken from a file name that is not UTF-8 goes as text the bus carries.
    map.insert(QStringLiteral("xesam:title"), LocalPath::shown(info->title));
    if (info->artist)
        map.insert(QStringLiteral("xesam:artist"), QStringList{LocalPath::shown(*info->artist)});
    if (info->album)
        map.insert(QStringLiteral("xesam:album"), LocalPath::shown(*info->album));
    // Both are needed, as the image is known before its file has been written.
    if (!info->artwork.isNull() && !artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), artUrl);
    return map;
}

double position(const std::optional<NowPlayingInfo> &info, double sincePublished)
{
    if (!info)
        return 0;
    // With 10 s elapsed at rate 1 and 5 s gone by this is 15, cut to 12 for a track of 12 s; a
    // length of 0 sets no limit.
    double at = info->elapsed + info->rate * std::max(0.0, sincePublished);
    if (info->duration > 0)
        at = std::min(at, info->duration);
    return std::isfinite(at) ? std::max(0.0, at) : 0.0;
}

bool jumped(const std::optional<NowPlayingInfo> &before, double positionBefore, const std::optional<NowPlayingInfo> &now)
{
    // The difference counts in both directions and must exceed the tolerance: against an expected
    // 13 s, 13.5 is no jump and 12 is one.
    return before && now && before->url == now->url && std::abs(now->elapsed - positionBefore) > seekTolerance;
}

std::optional<Request> setPosition(const std::optional<NowPlayingInfo> &shown, const QDBusObjectPath &track,
                                   qint64 microseconds)
{
    if (!shown || track != trackId(shown->url))
        return std::nullopt;
    return Request{RemoteCommand::changePlaybackPosition, double(microseconds) / 1e6};
}

std::optional<Request> seek(const std::optional<NowPlayingInfo> &shown, double position, qint64 offsetMicroseconds)
{
    if (!shown)
        return std::nullopt;
    // At 170 s of 180, an offset of 15 s gives 185 and so the next track, while 10 s lands on the
    // end and stays a position change. With a length of 0 the next track is never asked for.
    const double target = position + double(offsetMicroseconds) / 1e6;
    if (shown->duration > 0 && target > shown->duration)
        return Request{RemoteCommand::nextTrack, std::nullopt};
    return Request{RemoteCommand::changePlaybackPosition, std::max(0.0, target)};
}

} // namespace moravel::MprisMapping
