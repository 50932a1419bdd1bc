/*
 * Binds each small part with its own overload, and builds the larger views from those. The pattern
 * repeats: a lambda reads the session's current state into the view, is connected to the signals
 * that can change that state, and runs once at the end for the first value. Requests travel the
 * other way, as callbacks that call the session, whose signals then bring the result back to the
 * view.
 */
#include "app/bindings/NowPlayingBinding.h"

#include "app/compact/CompactPlayer.h"
#include "app/nowplaying/NowPlayingHeader.h"
#include "app/nowplaying/PlaybackSwitches.h"
#include "app/nowplaying/TimeReadout.h"
#include "app/nowplaying/VolumeControl.h"
#include "core/commands/Command.h"
#include "session/PlayerSession.h"

namespace moravel::NowPlayingBinding {

namespace {

// The track and transport of a view that shows both, with its cover.
template <typename View>
void bindTrackAndTransport(PlayerSession &session, View &view)
{
    // The lambdas copy this pointer but hold the view by reference. That works because the view is
    // also the context of each connection, so the connections end when it is destroyed.
    auto *s = &session;
    const auto showTrack = [s, &view] { view.setTrack(loadedTrack(*s)); };
    const auto showTransport = [s, &view] { view.setTransport(transport(*s)); };
    QObject::connect(s, &PlayerSession::playingIDChanged, &view, showTrack);
    QObject::connect(s, &PlayerSession::tracksChanged, &view, showTrack);
    // The playlist's index is rebuilt after its change is told; the visible list follows it.
    QObject::connect(s, &PlayerSession::orderChanged, &view, showTrack);
    // These three signals match the three things transport() reads: the playing ID, the order's
    // size and whether it is playing.
    QObject::connect(s, &PlayerSession::playingIDChanged, &view, showTransport);
    QObject::connect(s, &PlayerSession::orderChanged, &view, showTransport);
    QObject::connect(s, &PlayerSession::isPlayingChanged, &view, showTransport);
    QObject::connect(s, &PlayerSession::artworkChanged, &view, [s, &view] { view.setArtwork(s->artwork()); });
    view.setArtwork(session.artwork());
    showTrack();
    showTransport();
}

} // namespace

NowPlayingRules::LoadedTrack loadedTrack(const PlayerSession &session)
{
    const std::optional<QUrl> &playing = session.playingID();
    // A playing file that is not in the playlist gives no track, just as when nothing plays; the
    // count is given either way.
    return {playing ? session.track(*playing) : std::nullopt, session.tracks().size()};
}

NowPlayingRules::Transport transport(const PlayerSession &session)
{
    // Counts the order, where loadedTrack() counts the whole playlist: with 200 tracks of which 12
    // are in the order, this gives 12 and the other 200.
    return {session.playingID(), session.isPlaying(), session.order().size()};
}

NowPlayingRules::TransportCallbacks transportCallbacks(PlayerSession &session)
{
    // Filled by position: previous, play or pause, next. Swapping two of them would still compile.
    return {[s = &session] { s->perform(Command::previousTrack()); }, [s = &session] { s->togglePlayPause(); },
            [s = &session] { s->perform(Command::nextTrack()); }};
}

void bind(PlayerSession &session, TimeReadout &time)
{
    auto *s = &session;
    // Either signal sends both values, so the readout gets a position together with the duration
    // held at that moment.
    const auto follow = [s, &time] { time.setTime(s->currentTime(), s->duration()); };
    QObject::connect(s, &PlayerSession::currentTimeChanged, &time, follow);
    QObject::connect(s, &PlayerSession::durationChanged, &time, follow);
    follow();
}

void bind(PlayerSession &session, SkimSwitch &skim)
{
    auto *s = &session;
    const auto follow = [s, &skim] { skim.setSkimming(s->isSkimming()); };
    QObject::connect(s, &PlayerSession::isSkimmingChanged, &skim, follow);
    // The callback only asks the session to toggle; follow() then sets the switch from what the
    // session reports.
    skim.setOnFlip([s] { s->toggleSkim(); });
    follow();
}

void bind(PlayerSession &session, ShuffleSwitch &shuffle)
{
    auto *s = &session;
    const auto follow = [s, &shuffle] { shuffle.setShuffling(s->isShuffling()); };
    QObject::connect(s, &PlayerSession::isShufflingChanged, &shuffle, follow);
    shuffle.setOnFlip([s] { s->perform(Command::toggleShuffle()); });
    follow();
}

void bind(PlayerSession &session, RepeatSwitch &repeat)
{
    auto *s = &session;
    const auto follow = [s, &repeat] { repeat.setRepeatMode(s->repeatMode()); };
    QObject::connect(s, &PlayerSession::repeatModeChanged, &repeat, follow);
    repeat.setOnFlip([s] { s->perform(Command::cycleRepeat()); });
    follow();
}

void bind(PlayerSession &session, VolumeControl &volume)
{
    auto *s = &session;
    // Level and mute go together, so the control can tell a muted session from one whose level is
    // zero.
    const auto follow = [s, &volume] { volume.setValue({.volume = s->volume(), .isMuted = s->isMuted()}); };
    QObject::connect(s, &PlayerSession::volumeChanged, &volume, follow);
    QObject::connect(s, &PlayerSession::isMutedChanged, &volume, follow);
    volume.setCallbacks({.setMuted = [s](bool muted) { s->setIsMuted(muted); },
                         .setVolume = [s](float level) { s->setVolume(level); }});
    follow();
}

void bind(PlayerSession &session, NowPlayingHeader &header)
{
    header.setCallbacks({.transport = transportCallbacks(session),
                         .openLightbox = [s = &session] { s->setIsLightboxShown(true); }});
    // Covers only the track, transport and cover. The header's time, switches and volume are bound
    // below as views of their own, so a position tick does not touch the rest of the header.
    bindTrackAndTransport(session, header);
    bind(session, *header.time());
    bind(session, *header.switches()->skim());
    bind(session, *header.switches()->shuffle());
    bind(session, *header.switches()->repeat());
    bind(session, *header.volume());
}

void bind(PlayerSession &session, CompactPlayer &player)
{
    player.setCallbacks(transportCallbacks(session));
    bindTrackAndTransport(session, player);
    // Shuffle, repeat and volume belong to the toolbar, so a compact window needs the
    // CompactToolbar overload called as well.
    bind(session, *player.time());
}

void bind(PlayerSession &session, CompactToolbar &toolbar)
{
    bind(session, *toolbar.shuffle());
    bind(session, *toolbar.repeat());
    bind(session, *toolbar.volume());
    // The command is a toggle, so what it does depends on the mode the session is in when it runs.
    toolbar.setOnExpand([s = &session] { s->perform(Command::toggleCompact()); });
}

} // namespace moravel::NowPlayingBinding
