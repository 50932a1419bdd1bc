// The transport: loading, playing, pausing, seeking and the end of a track.
#include "session/PlayerSession.h"

namespace moravel {

// What plays next at the end of a track comes with playback control.
void PlayerSession::trackEnded()
{
}

} // namespace moravel
