// What the analysis queue works on, and what comes back from it.
#include "session/PlayerSession.h"

#include "platform/UserDefaults.h"
#include "session/SettingsDefaults.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace moravel {

namespace K = SettingKey;

// The queue's four streams, handed on by the reader on the main thread, one element at a time
// in the order they were sent.
class PlayerSession::AnalysisIntake final : public WaveformQueueReader::Receiver {
public:
    explicit AnalysisIntake(PlayerSession &session) : m_session(session) {}

    // Waveforms of tracks analysed ahead or in the background are not kept: the cache serves
    // them again when the track plays.
    void waveformUpdated(const WaveformUpdate &update) override
    {
        if (m_session.m_playingID == update.url && m_session.playingURL())
            m_session.setWaveform(update.waveform);
    }

    void fileReady(const QUrl &url) override { m_session.markReady(url); }

    void activityChanged(const std::optional<QUrl> &url) override { m_session.setAnalyzingURL(url); }

    void factsArrived(const TrackFacts &facts) override { m_session.receiveFacts(facts); }

private:
    PlayerSession &m_session;
};

// ---- planning

AnalysisPlan PlayerSession::analysisPlan() const
{
    AnalysisPlan plan;
    // The playing track is analysed now even when it is unplayable or filtered out.
    constexpr TrackIndex none = std::numeric_limits<TrackIndex>::max();
    TrackIndex playing = none;
    if (m_playingID) {
        if (const std::optional<TrackIndex> position = playlistPosition(*m_playingID)) {
            playing = *position;
            plan.now = m_playingID;
        }
    }

    // The playback order without its unplayable tracks: the shuffle order while shuffling, else
    // the visible list. Positions throughout, compared as numbers: one pass, no URL compared.
    std::vector<TrackIndex> playable;
    auto consider = [&](TrackIndex position) {
        if (!m_tracks[position].isUnplayable)
            playable.push_back(position);
    };
    if (m_isShuffling) {
        playable.reserve(m_shuffledIDs.size());
        for (const QUrl &url : m_shuffledIDs) {
            if (const std::optional<TrackIndex> position = playlistPosition(url))
                consider(*position);
        }
    } else {
        playable.reserve(m_order.size());
        for (const TrackIndex position : m_order) {
            if (position < m_tracks.size())
                consider(position);
        }
    }

    // Just after the playing track; from the start when it is not among them. Never wraps.
    size_t start = 0;
    if (playing != none) {
        const auto found = std::find(playable.begin(), playable.end(), playing);
        if (found != playable.end())
            start = size_t(found - playable.begin()) + 1;
    }
    std::vector<TrackIndex> next;
    if (m_defaults.boolean(K::analyseAhead)) {
        const size_t end = std::min(playable.size(), start + size_t(AnalysisPlan::lookAhead));
        next.assign(playable.begin() + std::ptrdiff_t(start), playable.begin() + std::ptrdiff_t(end));
        for (const TrackIndex position : next)
            plan.next.push_back(m_tracks[position].url);
    }
    if (m_defaults.boolean(K::analyseWhileIdle)) {
        plan.background.reserve(playable.size());
        for (const TrackIndex position : playable) {
            if (position == playing || std::find(next.begin(), next.end(), position) != next.end())
                continue;
            plan.background.push_back(m_tracks[position].url);
        }
    }
    plan.easesOnPlayingDrive = m_defaults.boolean(K::easeOnPlayingDrive);

    plan.knownMusic = knownMusic();
    return plan;
}

// Known from the file however the reading found them (tags, comment, title or name); the whole
// playlist counts, whatever the filter. Built again only after the playlist changed: a plan is
// made on every keystroke in the filter, and hashing every URL is most of a plan's cost.
const QSet<QUrl> &PlayerSession::knownMusic() const
{
    if (m_knownMusicStale) {
        auto known = [](const Track &track) { return track.tagsLoaded && track.bpm && track.key; };
        QSet<QUrl> urls;
        urls.reserve(qsizetype(std::count_if(m_tracks.begin(), m_tracks.end(), known)));
        for (const Track &track : m_tracks) {
            if (known(track))
                urls.insert(track.url);
        }
        m_knownMusic = std::move(urls);
        m_knownMusicStale = false;
    }
    return m_knownMusic;
}

void PlayerSession::planAnalysis()
{
    if (!m_planDelivery) {
        PlanDelivery::Deliver deliver = m_deliverPlan;
        if (!deliver) {
            deliver = [queue = m_waveforms.get()](const AnalysisPlan &plan) {
                queue->schedule(plan.now, plan.next, plan.background, plan.easesOnPlayingDrive, plan.knownMusic);
            };
        }
        m_planDelivery = std::make_unique<PlanDelivery>(std::move(deliver));
    }
    m_planDelivery->post(analysisPlan());
}

// Tracks made anew (by a scan, say) carry no facts, and the queue would not look at a file it
// has finished with again: without this a folder opened a second time in a run stayed without
// its loudness, cutoff, tempo and key.
void PlayerSession::analyseArrivals(const std::vector<QUrl> &urls)
{
    m_waveforms->forgetSettled(urls);
}

// ---- intake

// The one reader of all four streams. Nothing reaches the session before the event loop runs,
// so the start-up's later steps are done by the time the first element is handled.
void PlayerSession::startWaveformAndFactsReaders()
{
    // The tracks whose tempo and key are known change only with the playlist; tags merged in
    // place bring them up to date themselves.
    connect(this, &PlayerSession::tracksChanged, this, [this] {
        if (!m_mergedPositions)
            m_knownMusicStale = true;
    });
    m_analysisIntake = std::make_unique<AnalysisIntake>(*this);
    m_queueReader = std::make_unique<WaveformQueueReader>(*m_waveforms, *m_analysisIntake);
}

// The reader started with the waveform and facts streams reads these two as well.
void PlayerSession::startReadyAndActivityReaders()
{
}

void PlayerSession::markReady(const QUrl &url)
{
    if (m_readyURLs.contains(url))
        return;
    // Taken out and put back: the set is not copied for one more URL.
    QSet<QUrl> ready = std::exchange(m_readyURLs, {});
    ready.insert(url);
    setReadyURLs(std::move(ready));
}

void PlayerSession::receiveFacts(const TrackFacts &facts)
{
    if (facts.loudness)
        m_loudnessByURL.insert(facts.url, *facts.loudness);
    // The level glides to the new loudness at once, ahead of the flush; facts without a loudness
    // leave the track unmeasured.
    if (m_playingID == facts.url && playingURL() && facts.loudness != m_playingLoudness) {
        setPlayingLoudness(facts.loudness);
        applyLoudnessGain(true);
    }
    markReady(facts.url);
    m_pendingFacts.insert(facts.url, facts);
    // Later facts join the batch and do not put the flush off.
    if (!m_factsFlush)
        m_factsFlush = m_clock.singleShot(factsFlushDelay, this, [this] { flushFacts(); });
}

void PlayerSession::flushFacts()
{
    m_factsFlush.reset();
    const QHash<QUrl, TrackFacts> pending = std::exchange(m_pendingFacts, {});
    QHash<TrackIndex, Track> changed;
    for (const TrackFacts &facts : pending) {
        const std::optional<TrackIndex> position = playlistPosition(facts.url);
        if (!position)
            continue; // left the playlist meanwhile
        const Track &track = m_tracks[*position];
        // Facts without key and tempo keep what was measured before.
        const std::optional<MusicFacts> &music = facts.music ? facts.music : track.measured;
        if (track.loudness == facts.loudness && track.cutoff == facts.cutoff && track.measured == music)
            continue;
        Track merged = track;
        merged.loudness = facts.loudness;
        merged.cutoff = facts.cutoff;
        merged.measured = music;
        changed.insert(*position, std::move(merged));
    }
    if (changed.isEmpty())
        return;
    // One change of `tracks` for the whole flush.
    std::vector<Track> tracks = std::exchange(m_tracks, {});
    for (auto it = changed.begin(); it != changed.end(); ++it)
        tracks[it.key()] = std::move(it.value());
    setTracks(std::move(tracks));
    refreshOrder();
}

void PlayerSession::carryAnalysisResults(const std::vector<std::pair<QUrl, QUrl>> &pairs)
{
    QHash<QUrl, QUrl> moves;
    moves.reserve(qsizetype(pairs.size()));
    for (const auto &[from, to] : pairs)
        moves.insert(from, to); // a later pair of the same URL wins
    // Everything is taken out under its old URL before anything lands under a new one, so that
    // URLs that trade places trade their results too.
    std::vector<std::pair<QUrl, double>> loudness;
    std::vector<std::pair<QUrl, TrackFacts>> facts;
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        if (it.key() == it.value())
            continue;
        if (const auto found = m_loudnessByURL.constFind(it.key()); found != m_loudnessByURL.cend()) {
            loudness.emplace_back(it.value(), *found);
            m_loudnessByURL.erase(found);
        }
        if (const auto found = m_pendingFacts.constFind(it.key()); found != m_pendingFacts.cend()) {
            TrackFacts moved = *found;
            moved.url = it.value();
            facts.emplace_back(it.value(), std::move(moved));
            m_pendingFacts.erase(found);
        }
    }
    // A result the new URL already has was measured on the file now there: it stays.
    for (auto &[url, value] : loudness) {
        if (!m_loudnessByURL.contains(url))
            m_loudnessByURL.insert(url, value);
    }
    for (auto &[url, value] : facts) {
        if (!m_pendingFacts.contains(url))
            m_pendingFacts.insert(url, std::move(value));
    }
}

// ---- lookups

std::optional<TrackIndex> PlayerSession::playlistPosition(const QUrl &url) const
{
    const auto found = m_indexByID.constFind(url);
    if (found == m_indexByID.cend())
        return std::nullopt;
    const int i = *found;
    if (i < 0 || size_t(i) >= m_tracks.size() || m_tracks[size_t(i)].url != url)
        return std::nullopt;
    return TrackIndex(i);
}

std::optional<QUrl> PlayerSession::playingURL() const
{
    if (m_playingID && playlistPosition(*m_playingID))
        return m_playingID;
    return std::nullopt;
}

} // namespace moravel
