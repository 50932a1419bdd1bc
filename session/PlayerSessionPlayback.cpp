// The transport: loading, playing, pausing, seeking and the end of a track.
#include "session/PlayerSession.h"

#include "core/dsp/LoudnessMatch.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

namespace moravel {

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
