#pragma once

#include "core/commands/Command.h"

namespace moravel {

class PlayerSession;

// The session's operations that the views around the track list call: the commands of their
// buttons and the transport. The session does not offer all of them yet; the cases it has the
// state for are carried out here on that state as its command dispatch will, the others do
// nothing, each marked, so the views are wired to the one place that changes when the session
// gains them.
namespace SessionCommands {

// previousTrack, nextTrack, toggleShuffle, cycleRepeat, toggleDestinations, toggleCompact,
// filter and dismiss.
void perform(PlayerSession &session, const Command &command);
void togglePlayPause(PlayerSession &session);
void toggleSkim(PlayerSession &session);
void showOpenPanel(PlayerSession &session);
void clearPlaylist(PlayerSession &session);

} // namespace SessionCommands

} // namespace moravel
