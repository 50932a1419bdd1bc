#pragma once

#include "session/NowPlayingCentre.h"
#include "session/NowPlayingSink.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace moravel {

class PlayerSession;

// The now-playing bridge: publishes the session's loaded track and the level it plays at to the
// desktop's now-playing display and turns the display's commands (media keys, the volume) into
// calls on the session.
//
// One per session, made by the session at its step of the start-up; it holds the session
// weakly, so a command that arrives after the session has gone does nothing. It publishes
// nothing until the session first asks it to (`update`); from then on a change of the volume
// or of muting is published as it happens.
//
// Main thread; the centre's commands may arrive on any thread and are run on the main thread,
// in the order they came.
class NowPlaying final : public NowPlayingSink {
public:
    // Hands the centre its command handler. The centre outlives the bridge.
    NowPlaying(PlayerSession &session, NowPlayingCentre &centre);

    // Publishes the session's state anew.
    void update() override;

    // What the display shows for the session now: none when nothing is loaded or the loaded
    // track is no longer in the playlist.
    static std::optional<NowPlayingInfo> info(const PlayerSession &session);
    static NowPlayingState state(const PlayerSession &session);

    // The level the player plays at: the volume, 0 while muted.
    static double volume(const PlayerSession &session);

    // A command on the main thread: play and pause only change what they would change; stop
    // ends playback and unloads the track; a position change seeks when a track with a length
    // is loaded and the position lies within it (0 to its length), one outside it is ignored;
    // a volume change sets the volume, kept within 0 to 1, and unmutes.
    static void perform(PlayerSession &session, RemoteCommand command, std::optional<double> value);

private:
    QPointer<PlayerSession> m_session;
    NowPlayingCentre &m_centre;
    // The connections to the session's volume, made at the first update; they go with the
    // bridge.
    QObject m_watch;
    bool m_watching = false;
};

} // namespace moravel
