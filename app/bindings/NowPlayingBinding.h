#pragma once

#include "app/nowplaying/NowPlayingRules.h"

namespace moravel {

class CompactPlayer;
class CompactToolbar;
class NowPlayingHeader;
class PlayerSession;
class RepeatSwitch;
class ShuffleSwitch;
class SkimSwitch;
class TimeReadout;
class VolumeControl;

// Where the now-playing views meet the session: the header across the full window, the
// compact player and its toolbar, and the parts they share (the time, the playback switches,
// the volume). Each part is handed its value now and again whenever the session's properties
// it shows change, each change reaching only the parts that show it (a position tick the time
// readouts alone); what the parts ask for becomes a call on the session. The connections go
// with the view. Main thread.
namespace NowPlayingBinding {

// The loaded track, when it is in the playlist, and the size of the whole playlist.
NowPlayingRules::LoadedTrack loadedTrack(const PlayerSession &session);
NowPlayingRules::Transport transport(const PlayerSession &session);
NowPlayingRules::TransportCallbacks transportCallbacks(PlayerSession &session);

void bind(PlayerSession &session, TimeReadout &time);
void bind(PlayerSession &session, SkimSwitch &skim);
void bind(PlayerSession &session, ShuffleSwitch &shuffle);
void bind(PlayerSession &session, RepeatSwitch &repeat);
void bind(PlayerSession &session, VolumeControl &volume);

// The view with all its parts.
void bind(PlayerSession &session, NowPlayingHeader &header);
void bind(PlayerSession &session, CompactPlayer &player);
void bind(PlayerSession &session, CompactToolbar &toolbar);

} // namespace NowPlayingBinding

} // namespace moravel
