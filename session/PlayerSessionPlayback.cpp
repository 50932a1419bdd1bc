// The transport: loading, playing, pausing, seeking and the end of a track.
#include "session/PlayerSession.h"

#include <algorithm>
#include <cmath>

namespace moravel {

void PlayerSession::seek(double fraction)
{
    if (!m_playingID)
        return;
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    m_player->seek(f * m_duration);
    setCurrentTime(m_player->currentTime());
    // A seek starts a new skim excerpt where it lands, and the jump is not listening time.
    m_skimSnippetStart = m_currentTime;
    m_listenMeter.interrupt();
    updateNowPlaying();
}

// What plays next at the end of a track comes with playback control.
void PlayerSession::trackEnded()
{
}

} // namespace moravel
