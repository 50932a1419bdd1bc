#include "app/SessionCommands.h"

#include "session/PlayerSession.h"

namespace moravel::SessionCommands {

namespace {

RepeatMode nextRepeatMode(RepeatMode mode)
{
    switch (mode) {
    case RepeatMode::off:
        return RepeatMode::all;
    case RepeatMode::all:
        return RepeatMode::one;
    case RepeatMode::one:
        break;
    }
    return RepeatMode::off;
}

} // namespace

// Until the session dispatches commands itself (PlayerSession::perform).
void perform(PlayerSession &session, const Command &command)
{
    switch (command.kind) {
    case Command::Kind::toggleShuffle:
        session.setIsShuffling(!session.isShuffling());
        break;
    case Command::Kind::cycleRepeat:
        session.setRepeatMode(nextRepeatMode(session.repeatMode()));
        break;
    case Command::Kind::toggleDestinations:
        session.setShowsDestinations(!session.showsDestinations());
        break;
    case Command::Kind::toggleCompact:
        session.setIsCompact(!session.isCompact());
        if (session.isCompact())
            session.setIsLightboxShown(false);
        break;
    case Command::Kind::filter:
        session.setFilterFocusRequest(session.filterFocusRequest() + 1);
        break;
    case Command::Kind::dismiss:
        session.setIsLightboxShown(false);
        break;
    default:
        // Not offered by the session yet: previousTrack and nextTrack (PlayerSession::perform).
        break;
    }
}

// Not offered by the session yet: PlayerSession::togglePlayPause.
void togglePlayPause(PlayerSession &) {}

// Not offered by the session yet: PlayerSession::toggleSkim.
void toggleSkim(PlayerSession &) {}

// Not offered by the session yet: PlayerSession::showOpenPanel.
void showOpenPanel(PlayerSession &) {}

// Not offered by the session yet: PlayerSession::clearPlaylist.
void clearPlaylist(PlayerSession &) {}

} // namespace moravel::SessionCommands
