// The one dispatcher of the player's commands, and key presses looked up in the key map.
#include "session/PlayerSession.h"

#include "core/tracks/Playlist.h"
#include "core/tracks/TrackNavigator.h"
#include "platform/UserDefaults.h"
#include "session/NowPlayingSink.h"
#include "session/SettingsDefaults.h"

#include <algorithm>
#include <cmath>

namespace moravel {

namespace K = SettingKey;

namespace {

// The plain seek commands step by exactly this; the user's "seekStep" stands in for it.
constexpr double plainSeekStep = 10;

// The cycle runs off, all, one and back to off. The case for one breaks out to the last return,
// which also gives a value outside the enum a result.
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

// Does nothing for a URL that isn't a local file, or when no m_reveal callback is set.
void PlayerSession::revealFile(const QUrl &url)
{
    if (url.isLocalFile() && m_reveal)
        m_reveal({url});
}

// The result tells the caller whether the key was taken. It is true for a command that then finds
// nothing to do, such as playSelected without a selection.
bool PlayerSession::handleKey(const KeyStroke &stroke)
{
    const std::optional<Command> command = m_commands.command(stroke);
    if (!command)
        return false;
    // Escape belongs to whoever else wants it unless the lightbox is open.
    if (command->kind == Command::Kind::dismiss && !m_isLightboxShown)
        return false;
    perform(*command);
    return true;
}

// Key presses arrive through handleKey, and the context menu's reveal and properties entries call
// this directly, so each case checks the state it needs for itself.
void PlayerSession::perform(const Command &command)
{
    using Kind = Command::Kind;
    switch (command.kind) {
    case Kind::seek: {
        if (!m_playingID)
            return;
        double step = command.seconds();
        // With a seekStep of 5, a step of -10 becomes -5: copysign keeps the direction. A step of
        // 30 is left as it is.
        if (std::fabs(step) == plainSeekStep)
            step = std::copysign(m_defaults.number(K::seekStep), step);
        m_player->skip(step);
        // The position is read back from the player after the skip, not added up here. The skim
        // snippet start is copied from m_currentTime, so it has to come after this.
        setCurrentTime(m_player->currentTime());
        m_skimSnippetStart = m_currentTime;
        m_listenMeter.interrupt();
        updateNowPlaying();
        return;
    }
    case Kind::jump:
        seek(command.fraction());
        return;
    case Kind::volume:
        setVolume(std::clamp(m_volume + command.volumeStep(), 0.0f, 1.0f));
        return;
    case Kind::moveSelection: {
        const std::optional<QUrl> from = m_selectedID ? m_selectedID : m_playingID;
        const auto to = TrackNavigator::clampedStep(from, m_tracks, m_order, command.rows());
        // The result is a position in m_tracks, not a row of m_order. Without one, the selection
        // is cleared.
        select(to ? std::optional(m_tracks[*to].url) : std::nullopt);
        return;
    }
    case Kind::send:
        sendToSlot(command.slot(), command.opposite());
        return;
    case Kind::rate:
        rate(actionTargets(), command.stars());
        return;
    case Kind::playPause:
        togglePlayPause();
        return;
    case Kind::previousTrack:
        if (const auto previous =
                Playlist::adjacentTrack(m_playingID, m_tracks, playbackOrder(), -1, m_repeatMode, false))
            play(m_tracks[*previous].url);
        else
            seek(0); // the start of the list: the loaded track starts again
        return;
    case Kind::nextTrack:
        // Without a next track nothing happens, whereas previousTrack falls back to seeking to 0.
        if (const auto next = Playlist::adjacentTrack(m_playingID, m_tracks, playbackOrder(), +1, m_repeatMode, false))
            play(m_tracks[*next].url);
        return;
    case Kind::playSelected:
        if (m_selectedID)
            play(*m_selectedID);
        return;
    case Kind::showPlaying:
        if (m_playingID) {
            select(m_playingID);
            // The request is a counter, so asking again for the same track still changes its
            // value.
            setScrollRequest(m_scrollRequest + 1);
        }
        return;
    case Kind::revealInFinder: {
        // The selection, else the loaded track; in playlist order, and only what is still in
        // the playlist.
        QSet<QUrl> wanted = m_selectedIDs;
        if (wanted.isEmpty() && m_playingID)
            wanted.insert(*m_playingID);
        std::vector<QUrl> urls;
        for (const Track &t : m_tracks) {
            // Comparing addresses keeps only the entry the lookup returns for this URL, so a URL
            // listed twice is revealed once.
            if (wanted.contains(t.url) && playlistTrack(t.url) == &t)
                urls.push_back(t.url);
        }
        if (!urls.empty() && m_reveal)
            m_reveal(urls);
        return;
    }
    case Kind::toggleShuffle:
        setIsShuffling(!m_isShuffling);
        return;
    case Kind::cycleRepeat:
        setRepeatMode(nextRepeatMode(m_repeatMode));
        return;
    case Kind::toggleSkim:
        toggleSkim();
        return;
    case Kind::trash:
        trash(actionTargets());
        return;
    case Kind::removeFromPlaylist:
        removeFromPlaylist(actionTargets());
        return;
    case Kind::clearPlaylist:
        clearPlaylist();
        return;
    case Kind::undo:
        undo();
        return;
    case Kind::redo:
        redo();
        return;
    case Kind::toggleDestinations:
        setShowsDestinations(!m_showsDestinations);
        return;
    case Kind::filter:
        setFilterFocusRequest(m_filterFocusRequest + 1);
        return;
    case Kind::toggleCompact:
        setIsCompact(!m_isCompact);
        // The flag has already been flipped here, so the lightbox closes on entering compact mode;
        // leaving it doesn't open the lightbox again.
        if (m_isCompact && m_isLightboxShown)
            setIsLightboxShown(false);
        return;
    case Kind::dismiss:
        // handleKey makes the same check for keys; this one covers direct calls.
        if (m_isLightboxShown)
            setIsLightboxShown(false);
        return;
    case Kind::properties:
        if (cursorTrack())
            setPropertiesRequest(m_propertiesRequest + 1);
        return;
    }
}

// selectedTracks falls back to the cursor track, so with a track loaded and nothing selected, only
// that track counts and the selection isn't widened.
void PlayerSession::requestAnalyze()
{
    // Nothing selected: everything shown is.
    if (selectedTracks().empty()) {
        QSet<QUrl> all;
        for (const TrackIndex i : m_order)
            all.insert(m_tracks[i].url);
        setSelectedIDs(std::move(all));
    }
    // Asked again because m_order may be empty, for instance when the filter matches nothing; then
    // no request is made.
    if (!selectedTracks().empty())
        setAnalyzeRequest(m_analyzeRequest + 1);
}

} // namespace moravel
