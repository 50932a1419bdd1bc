// The transport: loading, playing, pausing, seeking and the end of a track; skim mode, the
// position ticker and listening, the cover and the loudness level; the properties of playback
// and their effects.
#include "session/playback/SessionPlayback.h"

#include "core/dsp/LoudnessMatch.h"
#include "core/playback/AudioPlayer.h"
#include "core/tags/TagReader.h"
#include "core/tracks/HeardTracks.h"
#include "core/tracks/Playlist.h"
#include "core/tracks/SkimPlan.h"
#include "core/tracks/StartPoint.h"
#include "core/tracks/TrackNavigator.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/NowPlayingSink.h"
#include "session/Property.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "session/list/SessionList.h"
#include "session/playback/HeardMarks.h"
#include "session/shell/ShellState.h"

#include <QMetaObject>
#include <QPointer>

#include <cmath>
#include <limits>

namespace moravel {

namespace K = SettingKey;

namespace {

// A step between two ticks counts as listening only when it goes forward by at most this.
constexpr double largestListeningStep = 1.0;
constexpr size_t notFound = std::numeric_limits<size_t>::max();

// "skimLength"; a length of 0 or less (or none at all) is the usual eight seconds.
double skimLength(const UserDefaults &defaults)
{
    const double length = defaults.number(K::skimLength);
    return length > 0 && std::isfinite(length) ? length : SkimPlan::defaultLength;
}

// "startPoint"; a stored value outside 0…90 is the beginning.
StartPoint startPoint(const UserDefaults &defaults)
{
    const qint64 percent = defaults.integer(K::startPoint);
    return StartPoint(percent >= 0 && percent <= 90 ? int(percent) : StartPoint::beginning);
}

float storedVolume(const UserDefaults &defaults)
{
    const std::optional<double> stored = defaults.doubleValue(K::volume);
    if (!stored || *stored < double(std::numeric_limits<float>::lowest()) || *stored > double(std::numeric_limits<float>::max()))
        return SessionPlayback::defaultVolume;
    return float(*stored);
}

} // namespace

SessionPlayback::SessionPlayback(SessionList &list, HeardMarks &heard, ShellState &shell, ToastCenter &toasts,
                                 UserDefaults &defaults, Clock &clock, std::unique_ptr<AudioPlayer> player, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_heard(heard)
    , m_shell(shell)
    , m_toasts(toasts)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_player(std::move(player))
    // The stored values are taken as they are: no effect runs for them.
    , m_isShuffling(defaults.boolean(K::shuffle))
    , m_repeatMode(RepeatModes::fromRawValue(defaults.string(K::repeatMode)).value_or(RepeatMode::off))
    , m_volume(storedVolume(defaults))
{
    m_player->setVolume(m_volume);
    // The end of a track, and the files `play` opens; the player outlives no session, but the
    // calls hold it weakly.
    m_player->onFinished = [playback = QPointer<SessionPlayback>(this)] {
        if (playback)
            playback->trackEnded();
    };
    m_player->onLoaded = [playback = QPointer<SessionPlayback>(this)](const QUrl &url) {
        if (playback)
            playback->trackOpened(url);
    };
    m_player->onLoadFailed = [playback = QPointer<SessionPlayback>(this)](const QUrl &url, const AudioFileError &) {
        if (playback)
            playback->trackFailed(url);
    };
    // A length counted while the track already plays.
    m_player->onDurationChanged = [playback = QPointer<SessionPlayback>(this)] {
        if (playback)
            playback->setDuration(playback->m_player->duration());
    };
    m_player->setFades(defaults.boolean(K::fades));

    // Files that changed their URL: the loaded track and the shuffle order follow. The player
    // goes on with the file it has open.
    connect(&m_list, &SessionList::urlsReplaced, this, [this](const QHash<QUrl, QUrl> &map) {
        if (m_playingID)
            setPlayingID(map.value(*m_playingID, *m_playingID));
        for (QUrl &url : m_shuffledIDs)
            url = map.value(url, url);
    });
}

SessionPlayback::~SessionPlayback() = default;

void SessionPlayback::setNowPlaying(std::unique_ptr<NowPlayingSink> sink)
{
    m_nowPlaying = std::move(sink);
}

void SessionPlayback::restoreOutputDevice(const std::function<std::optional<OutputDevice>(const QString &)> &find)
{
    const std::optional<QString> uid = m_defaults.stringValue(K::outputDevice);
    if (!uid || !find)
        return;
    // An unplugged device leaves the system default; its uid stays stored for the next run.
    if (std::optional<OutputDevice> device = find(*uid)) {
        setOutputDevice(device);
        m_player->selectOutput(device);
    }
}

// ---- properties

// Properties whose callers do what else is needed themselves: no effect here.
#define MORAVEL_PLAYBACK_SETTER(Type, name, Name)                                                                      \
    void SessionPlayback::set##Name(Type value)                                                                        \
    {                                                                                                                  \
        if (assignProperty(m_##name, std::move(value)))                                                                \
            emit name##Changed();                                                                                      \
    }

MORAVEL_PLAYBACK_SETTER(double, currentTime, CurrentTime)
MORAVEL_PLAYBACK_SETTER(double, duration, Duration)
MORAVEL_PLAYBACK_SETTER(std::optional<QByteArray>, artworkData, ArtworkData)
MORAVEL_PLAYBACK_SETTER(std::optional<Waveform>, waveform, Waveform)
MORAVEL_PLAYBACK_SETTER(bool, isSkimming, IsSkimming)
MORAVEL_PLAYBACK_SETTER(std::optional<OutputDevice>, outputDevice, OutputDevice)
MORAVEL_PLAYBACK_SETTER(std::optional<double>, playingLoudness, PlayingLoudness)

#undef MORAVEL_PLAYBACK_SETTER

void SessionPlayback::setIsShuffling(bool shuffling)
{
    if (assignProperty(m_isShuffling, shuffling))
        emit isShufflingChanged();
    m_defaults.set(K::shuffle, shuffling);
    rebuildShuffleOrder();
    emit shuffleOrderRebuilt();
}

void SessionPlayback::rebuildShuffleOrder()
{
    m_shuffledIDs.clear();
    if (!m_isShuffling)
        return;
    // The playing track, when it is in the list, comes first.
    for (const Track &t : ShuffleOrder::make(tracksAt(m_list.tracks(), m_list.order()), m_playingID))
        m_shuffledIDs.push_back(t.url);
}

void SessionPlayback::setRepeatMode(RepeatMode mode)
{
    if (assignProperty(m_repeatMode, mode))
        emit repeatModeChanged();
    m_defaults.set(K::repeatMode, RepeatModes::rawValue(mode));
}

void SessionPlayback::setPlayingID(std::optional<QUrl> id)
{
    if (assignProperty(m_playingID, std::move(id)))
        emit playingIDChanged();
    updateNowPlaying();
}

void SessionPlayback::setIsPlaying(bool playing)
{
    if (assignProperty(m_isPlaying, playing))
        emit isPlayingChanged();
    updateNowPlaying();
}

void SessionPlayback::setArtwork(QImage artwork)
{
    // One picture is the same picture: images are compared as objects, not pixel by pixel.
    if (artwork.cacheKey() != m_artwork.cacheKey()) {
        m_artwork = std::move(artwork);
        emit artworkChanged();
    }
    updateNowPlaying();
}

void SessionPlayback::updateNowPlaying()
{
    if (m_nowPlaying)
        m_nowPlaying->update();
}

void SessionPlayback::setVolume(float volume)
{
    const bool changed = assignProperty(m_volume, volume);
    if (changed)
        emit volumeChanged();
    // Moving the volume unmutes; setting the same value leaves mute alone.
    if (m_isMuted && changed)
        setIsMuted(false);
    applyPlayerVolume();
    m_defaults.set(K::volume, double(m_volume));
}

void SessionPlayback::setIsMuted(bool muted)
{
    if (assignProperty(m_isMuted, muted))
        emit isMutedChanged();
    applyPlayerVolume();
}

void SessionPlayback::applyPlayerVolume()
{
    m_player->setVolume(m_isMuted ? 0.0f : m_volume);
}

std::optional<QUrl> SessionPlayback::playingURL() const
{
    if (m_playingID && m_list.playlistPosition(*m_playingID))
        return m_playingID;
    return std::nullopt;
}

// ---- the playback order

TrackIndices SessionPlayback::playbackOrder() const
{
    if (!m_isShuffling)
        return m_list.order();
    TrackIndices order;
    order.reserve(m_shuffledIDs.size());
    for (const QUrl &url : m_shuffledIDs) {
        if (const std::optional<TrackIndex> position = m_list.playlistPosition(url))
            order.push_back(*position);
    }
    return order;
}

void SessionPlayback::appendShuffled(const std::vector<QUrl> &urls)
{
    if (!m_isShuffling)
        return;
    m_shuffledIDs.insert(m_shuffledIDs.end(), urls.begin(), urls.end());
}

void SessionPlayback::dropShuffled(const QSet<QUrl> &urls)
{
    std::erase_if(m_shuffledIDs, [&](const QUrl &url) { return urls.contains(url); });
}

// ---- starting a track

void SessionPlayback::play(const QUrl &url)
{
    if (!m_list.playlistTrack(url))
        return;
    // A track asked for ends a run of skipped files.
    endSkipRun();
    openTrack(url);
}

void SessionPlayback::openTrack(const QUrl &url)
{
    // The file opens on the player's worker; until then the track before plays on.
    m_openingID = url;
    m_player->load(url);
}

void SessionPlayback::trackOpened(const QUrl &url)
{
    if (m_openingID != url)
        return;
    m_openingID.reset();
    endSkipRun();
    // It left the playlist while its file opened.
    if (!m_list.playlistTrack(url)) {
        stop();
        return;
    }

    if (m_playingID != url)
        setWaveform(std::nullopt);
    setPlayingID(url);
    emit trackLoaded();
    // Playing a track of a multi-selection keeps the selection.
    if (m_list.selectedIDs().contains(url))
        m_list.setSelectedID(url);
    else
        m_list.select(url);
    setDuration(m_player->duration());
    startAtSkimOrStartPoint();
    setCurrentTime(m_player->currentTime());
    m_skimSnippetStart = m_currentTime;
    m_listenMeter = ListenMeter();
    loadArtwork(url, url, false);
    if (const auto measured = m_loudnessByURL.constFind(url); measured != m_loudnessByURL.cend()) {
        setPlayingLoudness(*measured);
    } else {
        const Track *t = m_list.playlistTrack(url);
        setPlayingLoudness(t ? t->loudness : std::nullopt);
    }
    applyLoudnessGain(false);

    try {
        m_player->play();
    } catch (const AudioEngineError &) {
        // The track stays loaded; a later play tries the output again.
        setIsPlaying(false);
        m_shell.setMessage(QStringLiteral("Couldn’t start the audio output"));
        return;
    }
    setIsPlaying(true);
    startTicker();
}

void SessionPlayback::startAtSkimOrStartPoint()
{
    if (m_isSkimming) {
        const SkimPlan plan(m_duration, skimLength(m_defaults));
        if (!plan.starts.empty()) {
            if (plan.starts.front() > 0)
                m_player->seek(plan.starts.front());
            return;
        }
    }
    if (const double start = startPoint(m_defaults).startTime(m_duration); start > 0)
        m_player->seek(start);
}

// A file that cannot be played is marked so and the next playable track is tried. Each try
// comes back from the player's worker as a call of its own, so a run of thousands of broken
// files (a drive that was unplugged) never deepens the stack; the run walks the playback
// order once, remembering where it is, marks the tracks in place and rebuilds the list once
// at its end.
void SessionPlayback::trackFailed(const QUrl &url)
{
    if (m_openingID != url)
        return;
    m_openingID.reset();

    if (!m_skipRun || m_skipRun->row >= m_skipRun->order.size() || m_skipRun->order[m_skipRun->row] != url) {
        const bool marked = m_skipRun && m_skipRun->marked;
        SkipRun run;
        const TrackIndices order = playbackOrder();
        run.order.reserve(order.size());
        for (const TrackIndex i : order)
            run.order.push_back(m_list.tracks()[i].url);
        run.row = notFound;
        for (size_t row = 0; row < run.order.size(); ++row) {
            if (run.order[row] == url) {
                run.row = row;
                break;
            }
        }
        run.marked = marked;
        m_skipRun = std::move(run);
    }

    // Marked where it stands: positions in the playlist stay as they are.
    if (const std::optional<TrackIndex> position = m_list.playlistPosition(url);
        position && !m_list.tracks()[*position].isUnplayable) {
        m_list.markUnplayable(*position);
        m_skipRun->marked = true;
    }

    // The next playable track after it, without coming round; the first when it is not in
    // the order.
    const std::vector<QUrl> &order = m_skipRun->order;
    size_t next = m_skipRun->row == notFound ? 0 : m_skipRun->row + 1;
    while (next < order.size()) {
        const Track *t = m_list.playlistTrack(order[next]);
        if (t && !t->isUnplayable)
            break;
        ++next;
    }
    if (next < order.size()) {
        m_skipRun->row = next;
        openTrack(order[next]);
        return;
    }
    stop();
}

void SessionPlayback::endSkipRun()
{
    if (!m_skipRun)
        return;
    const bool marked = m_skipRun->marked;
    m_skipRun.reset();
    if (marked) {
        m_list.tellTracksEdited();
        m_list.refreshOrder();
    }
}

// ---- pausing, seeking, stopping, the end of a track

void SessionPlayback::togglePlayPause()
{
    if (!m_playingID) {
        if (m_list.selectedID()) {
            play(*m_list.selectedID());
        } else if (const auto first = TrackNavigator::firstPlayable(m_list.tracks(), playbackOrder())) {
            play(m_list.tracks()[*first].url);
        }
        return;
    }
    try {
        m_player->playPause();
    } catch (const AudioEngineError &) {
        // A resume that cannot start the output leaves the track paused, without a message.
    }
    m_listenMeter.interrupt();
    const bool playing = m_player->state() == AudioPlayer::State::playing;
    setIsPlaying(playing);
    setCurrentTime(m_player->currentTime());
    if (playing)
        startTicker();
    else
        cancelTicker();
}

void SessionPlayback::seek(double fraction)
{
    if (!m_playingID)
        return;
    const double f = fraction > 1 ? 1.0 : fraction >= 0 ? fraction : 0.0; // not a number is 0 too
    m_player->seek(f * m_duration);
    setCurrentTime(m_player->currentTime());
    // A seek starts a new skim excerpt where it lands, and is no listening.
    m_skimSnippetStart = m_currentTime;
    m_listenMeter.interrupt();
    updateNowPlaying();
}

void SessionPlayback::skip(double seconds)
{
    if (!m_playingID)
        return;
    m_player->skip(seconds);
    setCurrentTime(m_player->currentTime());
    m_skimSnippetStart = m_currentTime;
    m_listenMeter.interrupt();
    updateNowPlaying();
}

void SessionPlayback::playGroup(const AlbumGrouping::Group &group)
{
    const TrackIndices &order = m_list.order();
    if (group.first > order.size() || group.count > order.size() - group.first)
        return;
    const std::vector<Track> &tracks = m_list.tracks();
    QSet<QUrl> urls;
    for (const TrackIndex i : m_list.tracksOf(group))
        urls.insert(tracks[i].url);
    m_list.setSelectedIDs(std::move(urls));
    for (const TrackIndex i : m_list.tracksOf(group)) {
        if (!tracks[i].isUnplayable) {
            play(tracks[i].url);
            return;
        }
    }
}

void SessionPlayback::stop()
{
    m_openingID.reset();
    endSkipRun();
    m_player->stop();
    cancelTicker();
    if (m_artworkTask.stop_possible())
        m_artworkTask.request_stop();
    setPlayingID(std::nullopt);
    setIsPlaying(false);
    setCurrentTime(0);
    setDuration(0);
    setArtwork(QImage());
    setWaveform(std::nullopt);
}

void SessionPlayback::trackEnded()
{
    // A track asked for meanwhile takes over once its file has opened.
    if (m_openingID)
        return;
    const std::vector<Track> &tracks = m_list.tracks();
    if (const auto next = Playlist::adjacentTrack(m_playingID, tracks, playbackOrder(), +1, m_repeatMode, true)) {
        play(tracks[*next].url);
        return;
    }
    // The end of the list: the track stays loaded, at its end.
    setIsPlaying(false);
    cancelTicker();
    setCurrentTime(m_duration);
}

void SessionPlayback::selectOutput(const std::optional<OutputDevice> &device)
{
    const bool switched = m_player->selectOutput(device);
    if (!switched && device) {
        // Playback stays where it was, and so does the choice.
        m_toasts.show(QStringLiteral("Couldn’t switch the output"), device->name, std::nullopt, false, true);
        return;
    }
    setOutputDevice(device);
    if (device)
        m_defaults.set(K::outputDevice, device->uid);
    else
        m_defaults.remove(K::outputDevice);
}

// ---- skim mode and the ticker

void SessionPlayback::toggleSkim()
{
    setIsSkimming(!m_isSkimming);
    if (!m_isSkimming || !m_playingID)
        return;
    const SkimPlan plan(m_duration, skimLength(m_defaults));
    if (!plan.starts.empty() && plan.starts.front() > m_currentTime) {
        seek(plan.starts.front() / m_duration);
        return;
    }
    // The first excerpt starts where playback is.
    m_skimSnippetStart = m_currentTime;
}

void SessionPlayback::startTicker()
{
    cancelTicker();
    const TimerHandle ticker = m_clock.repeating(tickInterval, this, [this] { tick(); });
    m_ticker = ticker;
    m_clock.singleShot(0, this, [this, ticker] {
        if (!ticker->isCancelled())
            tick();
    });
}

void SessionPlayback::cancelTicker()
{
    if (m_ticker) {
        m_ticker->cancel();
        m_ticker.reset();
    }
}

void SessionPlayback::tick()
{
    setCurrentTime(m_player->currentTime());
    countListening();
    skimStep();
}

void SessionPlayback::countListening()
{
    if (!m_isPlaying)
        return;
    m_listenMeter.advance(m_currentTime, largestListeningStep);
    if (!m_listenMeter.isHeard() || !m_playingID)
        return;
    const Track *t = m_list.playlistTrack(*m_playingID);
    if (!t)
        return;
    // A track of unknown size has no heard key, so it is never heard.
    const std::optional<QString> key = HeardTracks::trackKey(*t);
    if (key && !m_heard.heardKeys().contains(*key))
        m_heard.markHeard({t->url}, true);
}

void SessionPlayback::skimStep()
{
    // While the next track's file opens, the one before goes on as it is.
    if (!m_isSkimming || !m_isPlaying || !m_playingID || m_openingID)
        return;
    const SkimPlan plan(m_duration, skimLength(m_defaults));
    const SkimPlan::Step step = plan.step(m_currentTime, m_skimSnippetStart);
    switch (step.kind) {
    case SkimPlan::Step::Kind::jump:
        seek(step.to / m_duration);
        break;
    case SkimPlan::Step::Kind::keepPlaying:
        break;
    case SkimPlan::Step::Kind::nextTrack:
        if (const auto next = Playlist::adjacentTrack(m_playingID, m_list.tracks(), playbackOrder(), +1, m_repeatMode, true))
            play(m_list.tracks()[*next].url);
        else
            setIsSkimming(false); // the last track plays on to its end
        break;
    }
}

// ---- the cover and the level

void SessionPlayback::loadArtwork(const QUrl &file, const QUrl &id, bool keepsLightbox)
{
    if (m_artworkTask.stop_possible())
        m_artworkTask.request_stop();
    m_artworkTask = std::stop_source();
    setArtwork(QImage());
    setArtworkData(std::nullopt);
    if (!keepsLightbox)
        m_shell.setIsLightboxShown(false);
    m_coverReads.start([this, file, id, cancelled = m_artworkTask.get_token()](std::stop_token ending) {
        if (ending.stop_requested() || cancelled.stop_requested())
            return;
        const std::optional<QByteArray> bytes = TagReader::artwork(file);
        QImage image;
        if (bytes)
            image = QImage::fromData(*bytes);
        QMetaObject::invokeMethod(
            this,
            [this, id, cancelled, bytes, image] {
                if (cancelled.stop_requested() || m_playingID != id)
                    return;
                setArtwork(image);
                setArtworkData(image.isNull() ? std::nullopt : bytes);
            },
            Qt::QueuedConnection);
    });
}

void SessionPlayback::applyLoudnessGain(bool ramp)
{
    if (!m_defaults.boolean(K::matchLoudness)) {
        m_player->setLevel(1.0f, ramp);
        return;
    }
    // Until the loudness is known the level stays where it is.
    if (m_playingLoudness)
        m_player->setLevel(LoudnessMatch::gain(m_playingLoudness), ramp);
}

void SessionPlayback::noteLoudness(const QUrl &url, double loudness)
{
    m_loudnessByURL.insert(url, loudness);
}

void SessionPlayback::carryLoudness(const QHash<QUrl, QUrl> &moves)
{
    // Everything is taken out under its old URL before anything lands under a new one, so that
    // URLs that trade places trade their loudness too.
    std::vector<std::pair<QUrl, double>> carried;
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        if (it.key() == it.value())
            continue;
        if (const auto found = m_loudnessByURL.constFind(it.key()); found != m_loudnessByURL.cend()) {
            carried.emplace_back(it.value(), *found);
            m_loudnessByURL.erase(found);
        }
    }
    // A loudness the new URL already has was measured on the file now there: it stays.
    for (const auto &[url, value] : carried) {
        if (!m_loudnessByURL.contains(url))
            m_loudnessByURL.insert(url, value);
    }
}

} // namespace moravel
