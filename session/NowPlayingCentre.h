#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace moravel {

// What the desktop's now-playing display shows of the loaded track.
struct NowPlayingInfo {
    // The loaded track's file: who it is, not shown.
    QUrl url;
    QString title;
    // Seconds.
    double duration = 0;
    double elapsed = 0;
    // 1 while playing, 0 while paused: the display moves the position on from `elapsed` itself.
    double rate = 0;
    std::optional<QString> artist;
    std::optional<QString> album;
    // The cover; null for none.
    QImage artwork;

    friend bool operator==(const NowPlayingInfo &a, const NowPlayingInfo &b)
    {
        return a.url == b.url && a.title == b.title && a.duration == b.duration && a.elapsed == b.elapsed
               && a.rate == b.rate && a.artist == b.artist && a.album == b.album
               && a.artwork.cacheKey() == b.artwork.cacheKey();
    }
};

enum class NowPlayingState { playing = 1, paused = 2, stopped = 3 };

// The commands the desktop's media keys and controls send.
enum class RemoteCommand {
    togglePlayPause,
    play,
    pause,
    stop,
    nextTrack,
    previousTrack,
    changePlaybackPosition,
    changeVolume,
};

// The desktop's now-playing display and its media keys (MPRIS on this desktop): the program
// publishes to it, and it hands the commands it receives to the one handler it was given.
class NowPlayingCentre {
public:
    // A command, with the position in seconds that a position change asks for, or the volume
    // (0 to 1) that a volume change asks for (none for the others). It may be called on any
    // thread and must not wait for the command to be done.
    using Handler = std::function<void(RemoteCommand command, std::optional<double> value)>;

    virtual ~NowPlayingCentre() = default;

    // Shows the track, or nothing (`info` none, state stopped).
    virtual void publish(const std::optional<NowPlayingInfo> &info, NowPlayingState state) = 0;
    // Shows the level the player plays at, 0 to 1 (0 while muted).
    virtual void publishVolume(double volume) = 0;
    // Replaces the handler of the commands; until one is set they do nothing.
    virtual void setHandler(Handler handler) = 0;
};

} // namespace moravel
