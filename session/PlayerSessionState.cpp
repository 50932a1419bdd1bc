// The observable properties: each setter stores the value, notifies only when it changed, and
// runs the property's effect on every assignment. Also the track index, the heard set and
// clearing the waveform cache.
#include "session/PlayerSession.h"

#include "core/analysis/WaveformCache.h"
#include "core/tracks/HeardTracks.h"
#include "core/tracks/Playlist.h"
#include "platform/UserDefaults.h"
#include "session/NowPlayingSink.h"
#include "session/SettingsDefaults.h"

#include <algorithm>
#include <exception>

namespace moravel {

namespace K = SettingKey;

// Properties whose Parts do what else is needed themselves: no effect here.
#define MORAVEL_PLAIN_SETTER(Type, name, Name)                                                                         \
    void PlayerSession::set##Name(Type value)                                                                          \
    {                                                                                                                  \
        if (assign(m_##name, std::move(value)))                                                                        \
            emit name##Changed();                                                                                      \
    }

// Each line expands to one setter: TrackSort, sort, Sort gives setSort, which moves its argument
// into m_sort and emits sortChanged only if the value differed. Nothing derived follows, so a new
// sort leaves m_order as it was until refreshOrder runs.
MORAVEL_PLAIN_SETTER(TrackSort, sort, Sort)
MORAVEL_PLAIN_SETTER(QSet<QUrl>, selectedIDs, SelectedIDs)
MORAVEL_PLAIN_SETTER(std::optional<QUrl>, selectedID, SelectedID)
MORAVEL_PLAIN_SETTER(int, scrollRequest, ScrollRequest)
MORAVEL_PLAIN_SETTER(StaleCovers, staleCovers, StaleCovers)
MORAVEL_PLAIN_SETTER(double, currentTime, CurrentTime)
MORAVEL_PLAIN_SETTER(double, duration, Duration)
MORAVEL_PLAIN_SETTER(std::optional<QByteArray>, artworkData, ArtworkData)
MORAVEL_PLAIN_SETTER(bool, isSkimming, IsSkimming)
MORAVEL_PLAIN_SETTER(std::optional<OutputDevice>, outputDevice, OutputDevice)
MORAVEL_PLAIN_SETTER(std::optional<QString>, sourceName, SourceName)
MORAVEL_PLAIN_SETTER(std::optional<QString>, message, Message)
MORAVEL_PLAIN_SETTER(bool, isLoading, IsLoading)
MORAVEL_PLAIN_SETTER(std::vector<RecentFolder>, recentOpened, RecentOpened)
MORAVEL_PLAIN_SETTER(std::optional<AccessRequest>, accessRequest, AccessRequest)
MORAVEL_PLAIN_SETTER(QSet<QUrl>, heardIDs, HeardIDs)
MORAVEL_PLAIN_SETTER(std::optional<Waveform>, waveform, Waveform)
MORAVEL_PLAIN_SETTER(int, tagsSaved, TagsSaved)
MORAVEL_PLAIN_SETTER(std::optional<double>, playingLoudness, PlayingLoudness)
MORAVEL_PLAIN_SETTER(QSet<QUrl>, readyURLs, ReadyURLs)
MORAVEL_PLAIN_SETTER(std::optional<QUrl>, analyzingURL, AnalyzingURL)
MORAVEL_PLAIN_SETTER(QSet<QUrl>, failedMeasures, FailedMeasures)
MORAVEL_PLAIN_SETTER(std::optional<int>, activeSlot, ActiveSlot)
MORAVEL_PLAIN_SETTER(std::vector<std::optional<Resolution>>, slotStates, SlotStates)
MORAVEL_PLAIN_SETTER(int, volumesChanged, VolumesChanged)
MORAVEL_PLAIN_SETTER(bool, isKeyGuideShown, IsKeyGuideShown)
MORAVEL_PLAIN_SETTER(bool, isCompact, IsCompact)
MORAVEL_PLAIN_SETTER(bool, isLightboxShown, IsLightboxShown)
MORAVEL_PLAIN_SETTER(int, filterFocusRequest, FilterFocusRequest)
MORAVEL_PLAIN_SETTER(int, propertiesRequest, PropertiesRequest)
MORAVEL_PLAIN_SETTER(int, renameRequest, RenameRequest)
MORAVEL_PLAIN_SETTER(int, analyzeRequest, AnalyzeRequest)
MORAVEL_PLAIN_SETTER(int, convertOptionsRequest, ConvertOptionsRequest)
MORAVEL_PLAIN_SETTER(int, convertLastRequest, ConvertLastRequest)

#undef MORAVEL_PLAIN_SETTER

// ---- properties with effects

void PlayerSession::setTracks(std::vector<Track> tracks)
{
    // Neither the URL index nor the visible order is rebuilt here. A caller follows with
    // rebuildIndex and refreshOrder, as replaceURLs and moveTracks do; until then track() can miss
    // tracks that are in the list.
    if (assign(m_tracks, std::move(tracks)))
        tracksEdited();
    scheduleSave();
}

// Marks what is derived from m_tracks as out of date instead of recomputing it, so several edits
// in a row stay cheap.
void PlayerSession::tracksEdited()
{
    m_tracksChangedSinceOrder = true;
    m_heardStale = true;
    m_rowInOrderStale = true;
    // A shorter playlist would leave positions pointing past its end until the rebuild
    // that follows: the visible list is empty until then instead.
    const TrackIndex count = TrackIndex(m_tracks.size());
    // m_order holds positions in m_tracks. If five tracks become three, an order of 4, 0, 2 fails
    // on the 4 and is dropped whole, along with its groups. An order whose positions all fit
    // stays, though they may now name other tracks until the rebuild.
    if (std::any_of(m_order.begin(), m_order.end(), [&](TrackIndex i) { return i >= count; })) {
        m_order.clear();
        m_groups.clear();
    }
    // Comes after the check above, so that a directly connected slot never reads a position past
    // the end.
    emit tracksChanged();
}

void PlayerSession::setIsGrouping(bool grouping)
{
    if (assign(m_isGrouping, grouping))
        emit isGroupingChanged();
    // Runs even when the value is the same, unlike in setFilterText, where unchanged text costs no
    // new order.
    refreshOrder();
}

void PlayerSession::setFilterText(QString text)
{
    const bool changed = assign(m_filterText, std::move(text));
    if (changed) {
        emit filterTextChanged();
        refreshOrder();
    }
}

void PlayerSession::setIsShuffling(bool shuffling)
{
    if (assign(m_isShuffling, shuffling))
        emit isShufflingChanged();
    m_defaults.set(K::shuffle, shuffling);
    // Needs the new m_isShuffling, so it follows the assignment. Setting true again also rebuilds
    // the shuffled order.
    rebuildShuffleOrder();
    planAnalysis();
}

// Draws on the rows in m_order, so tracks hidden by the filter are left out. URLs are kept instead
// of positions: they survive a reorder of m_tracks, but replaceURLs has to map them when files are
// renamed.
void PlayerSession::rebuildShuffleOrder()
{
    // Cleared before the test, so that turning shuffle off leaves no old order behind.
    m_shuffledIDs.clear();
    if (!m_isShuffling)
        return;
    // The playing track, when it is in the list, comes first.
    for (const Track &t : ShuffleOrder::make(tracksAt(m_tracks, m_order), m_playingID))
        m_shuffledIDs.push_back(t.url);
}

void PlayerSession::setRepeatMode(RepeatMode mode)
{
    if (assign(m_repeatMode, mode))
        emit repeatModeChanged();
    m_defaults.set(K::repeatMode, RepeatModes::rawValue(mode));
}

void PlayerSession::setPlayingID(std::optional<QUrl> id)
{
    if (assign(m_playingID, std::move(id)))
        emit playingIDChanged();
    // Also runs when the same URL is set again, so the sink is refreshed even without a
    // playingIDChanged.
    updateNowPlaying();
}

void PlayerSession::setIsPlaying(bool playing)
{
    if (assign(m_isPlaying, playing))
        emit isPlayingChanged();
    updateNowPlaying();
}

// Copies of a QImage that share their data have the same cache key, so passing one again emits
// nothing. The same picture decoded twice has two keys and counts as a change.
void PlayerSession::setArtwork(QImage artwork)
{
    // One picture is the same picture: images are compared as objects, not pixel by pixel.
    if (artwork.cacheKey() != m_artwork.cacheKey()) {
        m_artwork = std::move(artwork);
        emit artworkChanged();
    }
    updateNowPlaying();
}

void PlayerSession::updateNowPlaying()
{
    // The sink is optional; without one the setters above simply skip this step.
    if (m_nowPlaying)
        m_nowPlaying->update();
}

void PlayerSession::setVolume(float volume)
{
    // Kept in a variable because m_volume already holds the new value when mute is decided. Muted
    // at 0.5, a set to 0.8 unmutes and plays at 0.8; a set to 0.5 stays muted and the player gets
    // 0.
    const bool changed = assign(m_volume, volume);
    if (changed)
        emit volumeChanged();
    // Moving the volume unmutes; setting the same value leaves mute alone.
    if (m_isMuted && changed)
        setIsMuted(false);
    applyPlayerVolume();
    // Stores the chosen volume, not the 0 a muted player gets.
    m_defaults.set(K::volume, double(m_volume));
}

void PlayerSession::setIsMuted(bool muted)
{
    if (assign(m_isMuted, muted))
        emit isMutedChanged();
    // m_volume is untouched by muting, so unmuting brings back the earlier level.
    applyPlayerVolume();
}

void PlayerSession::applyPlayerVolume()
{
    m_player->setVolume(m_isMuted ? 0.0f : m_volume);
}

// The layout version is written only if the bindings were stored and the version on record is
// absent or different. A failed store thus leaves the old version in place.
void PlayerSession::setKeyBindings(KeyBindings bindings)
{
    if (assign(m_keyBindings, std::move(bindings)))
        emit keyBindingsChanged();
    // Derived from m_keyBindings, so it must be rebuilt whenever they are assigned.
    m_commands = m_keyBindings.commandMap();
    // The bindings go first: a layout version never stands for bindings not yet written.
    if (m_keyBindings.store(m_defaults) && m_defaults.integerValue(KeyBindings::versionKey) != KeyBindings::currentVersion)
        m_defaults.set(KeyBindings::versionKey, KeyBindings::currentVersion);
}

void PlayerSession::setHeardKeys(QSet<QString> keys)
{
    if (assign(m_heardKeys, std::move(keys)))
        emit heardKeysChanged();
    // The heard URLs follow from the keys and the current tracks, so new keys need a fresh pass
    // over the list.
    refreshHeardIDs();
}

void PlayerSession::setDestinations(Destinations destinations)
{
    if (assign(m_destinations, std::move(destinations)))
        emit destinationsChanged();
    // Writes the member, since the parameter has been moved from by now.
    m_destinations.write(m_defaults);
}

void PlayerSession::setShowsDestinations(bool shows)
{
    if (assign(m_showsDestinations, shows))
        emit showsDestinationsChanged();
    m_defaults.set(K::showsDestinations, shows);
}

// ---- operations

std::optional<Track> PlayerSession::track(const QUrl &url) const
{
    const auto found = m_indexByID.constFind(url);
    if (found == m_indexByID.cend())
        return std::nullopt;
    const int i = *found;
    // The index can lag behind m_tracks between setTracks and rebuildIndex. The range and URL
    // checks turn an outdated entry into "not found" instead of a wrong track or a read past the
    // end.
    if (i < 0 || size_t(i) >= m_tracks.size() || m_tracks[size_t(i)].url != url)
        return std::nullopt;
    return m_tracks[size_t(i)];
}

// For a, b, a the inserts are a at 2, b at 1, then a at 0, which overwrites the first. An empty
// list gives an empty index.
void PlayerSession::rebuildIndex()
{
    QHash<QUrl, int> index;
    index.reserve(qsizetype(m_tracks.size()));
    // Last to first, so that a URL listed twice keeps its first position.
    for (size_t i = m_tracks.size(); i-- > 0;)
        index.insert(m_tracks[i].url, int(i));
    m_indexByID = std::move(index);
}

void PlayerSession::refreshHeardIDs()
{
    QSet<QUrl> heard;
    // Without keys no track can match, so the pass is skipped; the empty set is still assigned
    // below and clears earlier marks.
    if (!m_heardKeys.isEmpty()) {
        for (const Track &t : m_tracks) {
            // A track of unknown size has no key, so it is never heard.
            if (const std::optional<QString> key = HeardTracks::trackKey(t); key && m_heardKeys.contains(*key))
                heard.insert(t.url);
        }
    }
    setHeardIDs(std::move(heard));
}

// The clear runs on m_cacheWork and its outcome comes back to the session's thread, where the
// marks, the toast and the callback are handled.
void PlayerSession::clearWaveformCache(std::function<void(bool)> done)
{
    // The marks of files whose waveforms the clear takes; files that become ready meanwhile
    // keep theirs.
    const QSet<QUrl> readyBefore = m_readyURLs;
    const auto finish = [this, readyBefore, done](bool cleared) {
        if (cleared) {
            QSet<QUrl> ready = m_readyURLs;
            // With a and b ready at the call and c added during the clear, a, b, c less a, b
            // leaves c.
            ready.subtract(readyBefore);
            setReadyURLs(std::move(ready));
            m_toasts->show(QStringLiteral("Cleared the waveform cache"),
                           QStringLiteral("Waveforms are analyzed again as tracks play"));
        } else {
            m_toasts->show(QStringLiteral("Couldn’t clear the waveform cache"),
                           QStringLiteral("The cache can’t be written"), std::nullopt, false, true);
        }
        if (done)
            done(cleared);
    };
    // With no cache there is nothing to delete, so this counts as success. Here done is called
    // before the method returns, otherwise later.
    if (!m_waveformCache) {
        finish(true);
        return;
    }
    m_cacheWork.start([this, cache = m_waveformCache, finish](std::stop_token) {
        bool cleared = true;
        try {
            cache->clear();
        } catch (const std::exception &) {
            // Caught on the worker and passed on as a plain flag, so a failed clear keeps the
            // ready marks and shows the error toast.
            cleared = false;
        }
        // Queued, because finish changes session state and must not run on the worker.
        QMetaObject::invokeMethod(this, [finish, cleared] { finish(cleared); }, Qt::QueuedConnection);
    });
}

// The callback gets an empty value both when there is no cache and when reading it fails, so a
// caller can't tell the two apart.
void PlayerSession::readCacheStats(std::function<void(std::optional<WaveformCache::Stats>)> done)
{
    if (!m_waveformCache) {
        if (done)
            done(std::nullopt);
        return;
    }
    m_cacheWork.start([this, cache = m_waveformCache, done = std::move(done)](std::stop_token) {
        // Stays empty if stats() throws, which is how the failure reaches the callback.
        std::optional<WaveformCache::Stats> stats;
        try {
            stats = cache->stats();
        } catch (const std::exception &) {
        }
        QMetaObject::invokeMethod(
            this,
            [stats, done] {
                if (done)
                    done(stats);
            },
            Qt::QueuedConnection);
    });
}

} // namespace moravel
