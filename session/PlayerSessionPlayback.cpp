// The transport: loading, playing, pausing, seeking and the end of a track; skim mode, the
// position ticker, listening and heard marks, the cover and the loudness level.
#include "session/PlayerSession.h"

#include "core/dsp/LoudnessMatch.h"
#include "core/tags/TagReader.h"
#include "core/tracks/HeardTracks.h"
#include "core/tracks/Playlist.h"
#include "core/tracks/SkimPlan.h"
#include "core/tracks/StartPoint.h"
#include "core/tracks/TrackNavigator.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/NowPlayingSink.h"
#include "session/SettingsDefaults.h"

#include <QDateTime>

#include <cmath>
#include <exception>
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

} // namespace

// ---- the playback order and the tracks in it

const Track *PlayerSession::playlistTrack(const QUrl &url) const
{
    const std::optional<TrackIndex> position = playlistPosition(url);
    return position ? &m_tracks[*position] : nullptr;
}

TrackIndices PlayerSession::playbackOrder() const
{
    if (!m_isShuffling)
        return m_order;
    TrackIndices order;
    order.reserve(m_shuffledIDs.size());
    for (const QUrl &url : m_shuffledIDs) {
        if (const Track *t = playlistTrack(url))
            order.push_back(TrackIndex(t - m_tracks.data()));
    }
    return order;
}

// ---- starting a track

void PlayerSession::play(const QUrl &url)
{
    if (!playlistTrack(url))
        return;
    // A track asked for ends a run of skipped files.
    endSkipRun();
    openTrack(url);
}

void PlayerSession::openTrack(const QUrl &url)
{
    // The file opens on the player's worker; until then the track before plays on.
    m_openingID = url;
    m_player->load(url);
}

void PlayerSession::trackOpened(const QUrl &url)
{
    if (m_openingID != url)
        return;
    m_openingID.reset();
    endSkipRun();
    // It left the playlist while its file opened.
    if (!playlistTrack(url)) {
        stop();
        return;
    }

    if (m_playingID != url)
        setWaveform(std::nullopt);
    setPlayingID(url);
    scheduleSave();
    planAnalysis();
    // Playing a track of a multi-selection keeps the selection.
    if (m_selectedIDs.contains(url))
        setSelectedID(url);
    else
        select(url);
    setDuration(m_player->duration());
    startAtSkimOrStartPoint();
    setCurrentTime(m_player->currentTime());
    m_skimSnippetStart = m_currentTime;
    m_listenMeter = ListenMeter();
    loadArtwork(url, url, false);
    if (const auto measured = m_loudnessByURL.constFind(url); measured != m_loudnessByURL.cend()) {
        setPlayingLoudness(*measured);
    } else {
        const Track *t = playlistTrack(url);
        setPlayingLoudness(t ? t->loudness : std::nullopt);
    }
    applyLoudnessGain(false);

    try {
        m_player->play();
    } catch (const AudioEngineError &) {
        // The track stays loaded; a later play tries the output again.
        setIsPlaying(false);
        setMessage(QStringLiteral("Couldn’t start the audio output"));
        return;
    }
    setIsPlaying(true);
    startTicker();
}

void PlayerSession::startAtSkimOrStartPoint()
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
void PlayerSession::trackFailed(const QUrl &url)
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
            run.order.push_back(m_tracks[i].url);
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
    if (const Track *t = playlistTrack(url); t && !t->isUnplayable) {
        m_tracks[size_t(t - m_tracks.data())].isUnplayable = true;
        m_tracksChangedSinceOrder = true;
        m_skipRun->marked = true;
    }

    // The next playable track after it, without coming round; the first when it is not in
    // the order.
    const std::vector<QUrl> &order = m_skipRun->order;
    size_t next = m_skipRun->row == notFound ? 0 : m_skipRun->row + 1;
    while (next < order.size()) {
        const Track *t = playlistTrack(order[next]);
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

void PlayerSession::endSkipRun()
{
    if (!m_skipRun)
        return;
    const bool marked = m_skipRun->marked;
    m_skipRun.reset();
    if (marked) {
        emit tracksChanged();
        scheduleSave();
        refreshOrder();
    }
}

// ---- pausing, seeking, stopping, the end of a track

void PlayerSession::togglePlayPause()
{
    if (!m_playingID) {
        if (m_selectedID) {
            play(*m_selectedID);
        } else if (const auto first = TrackNavigator::firstPlayable(m_tracks, playbackOrder())) {
            play(m_tracks[*first].url);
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

void PlayerSession::seek(double fraction)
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

void PlayerSession::playGroup(const AlbumGrouping::Group &group)
{
    if (group.first > m_order.size() || group.count > m_order.size() - group.first)
        return;
    QSet<QUrl> urls;
    for (const TrackIndex i : tracksOf(group))
        urls.insert(m_tracks[i].url);
    setSelectedIDs(std::move(urls));
    for (const TrackIndex i : tracksOf(group)) {
        if (!m_tracks[i].isUnplayable) {
            play(m_tracks[i].url);
            return;
        }
    }
}

void PlayerSession::stop()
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

void PlayerSession::trackEnded()
{
    // A track asked for meanwhile takes over once its file has opened.
    if (m_openingID)
        return;
    if (const auto next = Playlist::adjacentTrack(m_playingID, m_tracks, playbackOrder(), +1, m_repeatMode, true)) {
        play(m_tracks[*next].url);
        return;
    }
    // The end of the list: the track stays loaded, at its end.
    setIsPlaying(false);
    cancelTicker();
    setCurrentTime(m_duration);
}

// ---- skim mode and the ticker

void PlayerSession::toggleSkim()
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

void PlayerSession::startTicker()
{
    cancelTicker();
    const TimerHandle ticker = m_clock.repeating(tickInterval, this, [this] { tick(); });
    m_ticker = ticker;
    m_clock.singleShot(0, this, [this, ticker] {
        if (!ticker->isCancelled())
            tick();
    });
}

void PlayerSession::cancelTicker()
{
    if (m_ticker) {
        m_ticker->cancel();
        m_ticker.reset();
    }
}

void PlayerSession::tick()
{
    setCurrentTime(m_player->currentTime());
    countListening();
    skimStep();
}

void PlayerSession::countListening()
{
    if (!m_isPlaying)
        return;
    m_listenMeter.advance(m_currentTime, largestListeningStep);
    if (!m_listenMeter.isHeard() || !m_playingID)
        return;
    const Track *t = playlistTrack(*m_playingID);
    if (!t)
        return;
    // A track of unknown size has no heard key, so it is never heard.
    const std::optional<QString> key = HeardTracks::trackKey(*t);
    if (key && !m_heardKeys.contains(*key))
        markHeard({t->url}, true);
}

void PlayerSession::skimStep()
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
        if (const auto next = Playlist::adjacentTrack(m_playingID, m_tracks, playbackOrder(), +1, m_repeatMode, true))
            play(m_tracks[*next].url);
        else
            setIsSkimming(false); // the last track plays on to its end
        break;
    }
}

// ---- heard marks

void PlayerSession::markHeard(const std::vector<QUrl> &urls, bool heard)
{
    std::vector<QString> keys;
    for (const QUrl &url : urls) {
        if (const Track *t = playlistTrack(url)) {
            if (std::optional<QString> key = HeardTracks::trackKey(*t))
                keys.push_back(std::move(*key));
        }
    }
    if (keys.empty())
        return;
    storeHeardMarks(keys, heard);
    changeHeardKeys(keys, heard);
}

// `heardKeys` and `heardIDs` as `setHeardKeys` leaves them, but looking only at the tracks
// that can have one of the keys: those of the same size. The rest of a long playlist is not
// keyed again, so that a track becoming heard is no pause in playback.
void PlayerSession::changeHeardKeys(const std::vector<QString> &keys, bool heard)
{
    QSet<QString> marks = m_heardKeys;
    QSet<QString> changed;
    QSet<qint64> sizes;
    for (const QString &key : keys) {
        if (heard)
            marks.insert(key);
        else
            marks.remove(key);
        changed.insert(key);
        sizes.insert(QStringView(key).mid(key.lastIndexOf(u'|') + 1).toLongLong());
    }
    QSet<QUrl> ids = m_heardIDs;
    for (const Track &t : m_tracks) {
        if (!t.size || !sizes.contains(*t.size))
            continue;
        if (const std::optional<QString> key = HeardTracks::trackKey(t); key && changed.contains(*key)) {
            if (heard)
                ids.insert(t.url);
            else
                ids.remove(t.url);
        }
    }
    if (assign(m_heardKeys, std::move(marks)))
        emit heardKeysChanged();
    setHeardIDs(std::move(ids));
}

// The store is written behind, one write after another, so that a mark and an unmark of one
// key land in the order given; a failed write is dropped and the marks stay for this run.
void PlayerSession::storeHeardMarks(const std::vector<QString> &keys, bool heard)
{
    HeardTracks *store = m_heardStore.get();
    if (!store)
        return;
    m_heardWrites.start([store, keys, heard, date = QDateTime::currentDateTimeUtc()](std::stop_token) {
        try {
            if (heard)
                store->mark(keys, date);
            else
                store->unmark(keys);
        } catch (const std::exception &) {
        }
    });
}

// Queued behind the marks already on their way, so that none of them lands after the clear.
void PlayerSession::forgetHeardTracks()
{
    HeardTracks *store = m_heardStore.get();
    if (!store) {
        setHeardKeys({});
        return;
    }
    m_heardWrites.start([this, store](std::stop_token) {
        bool cleared = true;
        try {
            store->clear();
        } catch (const std::exception &) {
            cleared = false;
        }
        QMetaObject::invokeMethod(
            this,
            [this, cleared] {
                if (cleared)
                    setHeardKeys({});
                else
                    m_toasts->show(QStringLiteral("Couldn’t forget the heard tracks"),
                                   QStringLiteral("The heard marks stay as they are."), std::nullopt, false, true);
            },
            Qt::QueuedConnection);
    });
}

// Decided here from `heardKeys`, which holds what the store holds: the new key becomes heard
// when the old one is and the new one is not yet; the store follows behind.
void PlayerSession::carryHeardMark(const QString &oldKey, const QString &newKey)
{
    HeardTracks *store = m_heardStore.get();
    if (!store || oldKey == newKey || !m_heardKeys.contains(oldKey) || m_heardKeys.contains(newKey))
        return;
    m_heardWrites.start([store, oldKey, newKey](std::stop_token) {
        try {
            store->carryOver(oldKey, newKey);
        } catch (const std::exception &) {
        }
    });
    changeHeardKeys({newKey}, true);
}

// ---- the cover and the level

void PlayerSession::loadArtwork(const QUrl &file, const QUrl &id, bool keepsLightbox)
{
    if (m_artworkTask.stop_possible())
        m_artworkTask.request_stop();
    m_artworkTask = std::stop_source();
    setArtwork(QImage());
    setArtworkData(std::nullopt);
    if (!keepsLightbox)
        setIsLightboxShown(false);
    m_workers.start([this, file, id, cancelled = m_artworkTask.get_token()](std::stop_token ending) {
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

void PlayerSession::applyLoudnessGain(bool ramp)
{
    if (!m_defaults.boolean(K::matchLoudness)) {
        m_player->setLevel(1.0f, ramp);
        return;
    }
    // Until the loudness is known the level stays where it is.
    if (m_playingLoudness)
        m_player->setLevel(LoudnessMatch::gain(m_playingLoudness), ramp);
}

} // namespace moravel
