#include "session/NowPlaying.h"

#include "core/commands/Command.h"
#include "core/tracks/Track.h"
#include "session/PlayerSession.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace moravel {

NowPlaying::NowPlaying(PlayerSession &session, NowPlayingCentre &centre)
    : m_session(&session)
    , m_centre(centre)
{
    // The handler answers at once and leaves the work to the main thread; it keeps the session
    // weakly, so a command that comes after it has gone does nothing.
    m_centre.setHandler([weak = QPointer<PlayerSession>(&session)](RemoteCommand command, std::optional<double> position) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, command, position] {
                if (weak)
                    perform(*weak, command, position);
            },
            Qt::QueuedConnection);
    });
}

void NowPlaying::update()
{
    if (!m_session) {
        m_centre.publish(std::nullopt, NowPlayingState::stopped);
        return;
    }
    m_centre.publish(info(*m_session), state(*m_session));
}

std::optional<NowPlayingInfo> NowPlaying::info(const PlayerSession &session)
{
    if (!session.playingID())
        return std::nullopt;
    const std::optional<Track> track = session.track(*session.playingID());
    if (!track)
        return std::nullopt;
    return NowPlayingInfo{
        .url = track->url,
        .title = track->displayTitle(),
        .duration = session.duration(),
        .elapsed = session.currentTime(),
        .rate = session.isPlaying() ? 1.0 : 0.0,
        .artist = track->artist,
        .album = track->album,
        .artwork = session.artwork(),
    };
}

NowPlayingState NowPlaying::state(const PlayerSession &session)
{
    if (!info(session))
        return NowPlayingState::stopped;
    return session.isPlaying() ? NowPlayingState::playing : NowPlayingState::paused;
}

void NowPlaying::perform(PlayerSession &session, RemoteCommand command, std::optional<double> position)
{
    switch (command) {
    case RemoteCommand::togglePlayPause:
        session.togglePlayPause();
        break;
    case RemoteCommand::play:
        if (!session.isPlaying())
            session.togglePlayPause();
        break;
    case RemoteCommand::pause:
        if (session.isPlaying())
            session.togglePlayPause();
        break;
    case RemoteCommand::nextTrack:
        session.perform(Command::nextTrack());
        break;
    case RemoteCommand::previousTrack:
        session.perform(Command::previousTrack());
        break;
    case RemoteCommand::changePlaybackPosition: {
        // A position outside the track is no position in it: ignored rather than taken to
        // an end (and not a number is never within).
        const double length = session.duration();
        if (position && length > 0 && *position >= 0 && *position <= length)
            session.seek(*position / length);
        break;
    }
    }
}

} // namespace moravel
