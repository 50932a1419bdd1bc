// The transport: loading, playing, pausing, seeking and the end of a track.
#include "session/PlayerSession.h"

#include "core/dsp/LoudnessMatch.h"
#include "core/tracks/HeardTracks.h"
#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <algorithm>
#include <cmath>
#include <exception>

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

// Until playback control comes, playing a track only makes it the loaded one.
void PlayerSession::play(const QUrl &url)
{
    if (!track(url))
        return;
    if (m_playingID != url)
        setWaveform(std::nullopt);
    setPlayingID(url);
    if (m_selectedIDs.contains(url))
        setSelectedID(url);
    else
        select(url);
}

void PlayerSession::stop()
{
    m_player->stop();
    setPlayingID(std::nullopt);
    setIsPlaying(false);
    setCurrentTime(0);
    setDuration(0);
    setArtwork({});
    setWaveform(std::nullopt);
}

TrackIndices PlayerSession::playbackOrder() const
{
    if (!m_isShuffling)
        return m_order;
    TrackIndices positions;
    positions.reserve(m_shuffledIDs.size());
    for (const QUrl &url : m_shuffledIDs) {
        const auto found = m_indexByID.constFind(url);
        if (found != m_indexByID.cend() && size_t(*found) < m_tracks.size() && m_tracks[size_t(*found)].url == url)
            positions.push_back(TrackIndex(*found));
    }
    return positions;
}

void PlayerSession::carryHeardMark(const QString &oldKey, const QString &newKey)
{
    if (!m_heardKeys.contains(oldKey) || !m_heardStore)
        return;
    try {
        if (!m_heardStore->carryOver(oldKey, newKey))
            return;
    } catch (const std::exception &) {
        return;
    }
    QSet<QString> keys = m_heardKeys;
    keys.insert(newKey);
    setHeardKeys(std::move(keys));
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
