// The transport: loading, playing, pausing, seeking and the end of a track.
#include "session/PlayerSession.h"

#include "core/dsp/LoudnessMatch.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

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

void PlayerSession::applyLoudnessGain(bool ramp)
{
    if (!m_defaults.boolean(SettingKey::matchLoudness)) {
        m_player->setLevel(1.0f, ramp);
        return;
    }
    // An unmeasured track keeps the level it has until its loudness is known.
    if (m_playingLoudness)
        m_player->setLevel(LoudnessMatch::gain(m_playingLoudness), ramp);
}

} // namespace moravel
