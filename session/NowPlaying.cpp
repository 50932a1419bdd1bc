#include "session/NowPlaying.h"

#include "core/commands/Command.h"
#include "core/tracks/Track.h"
#include "session/PlayerSession.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace moravel {

NowPlaying::NowPlaying(PlayerSession &session, NowPlayingCentre &centre)
    : m_session(&session)
    , m_centre(centre)
{
    // The handler answers at once and leaves the work to the main thread; it keeps the session
    // weakly, so a command that comes after it has gone does nothing.
    m_centre.setHandler([weak = QPointer<PlayerSession>(&session)](RemoteCommand command, std::optional<double> value) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, command, value] {
                if (weak)
                    perform(*weak, command, value);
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
    if (m_watching)
        return;
    m_watching = true;
    auto publishVolume = [this] {
        if (m_session)
            m_centre.publishVolume(volume(*m_session));
    };
    QObject::connect(m_session, &PlayerSession::volumeChanged, &m_watch, publishVolume);
    QObject::connect(m_session, &PlayerSession::isMutedChanged, &m_watch, publishVolume);
    publishVolume();
}

double NowPlaying::volume(const PlayerSession &session)
{
    return session.isMuted() ? 0.0 : double(session.volume());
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

void NowPlaying::perform(PlayerSession &session, RemoteCommand command, std::optional<double> value)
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
    case RemoteCommand::stop:
        session.stop();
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
        if (value && length > 0 && *value >= 0 && *value <= length)
            session.seek(*value / length);
        break;
    }
    case RemoteCommand::changeVolume:
        // Not a number asks for no level at all.
        if (value && !std::isnan(*value)) {
            session.setVolume(float(std::clamp(*value, 0.0, 1.0)));
            // The level asked for is the level heard, also when it was the volume already.
            session.setIsMuted(false);
        }
        break;
    }
}

} // namespace moravel
