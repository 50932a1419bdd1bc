// What the analysis queue works on, what comes back from it, and the cache it fills.
#include "session/analysis/SessionAnalysis.h"

#include "core/files/Fingerprint.h"
#include "platform/UserDefaults.h"
#include "session/Property.h"
#include "session/SettingsDefaults.h"
#include "session/ToastCenter.h"
#include "session/list/SessionList.h"
#include "session/playback/SessionPlayback.h"

#include <QDateTime>
#include <QMetaObject>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <limits>

namespace moravel {

namespace K = SettingKey;

namespace {

std::shared_ptr<WaveformCache> openCache(const QUrl &location, bool sessionOnly)
{
    if (!sessionOnly) {
        try {
            return std::make_shared<WaveformCache>(location);
        } catch (const std::exception &) {
            // On to a cache for this run only.
        }
    }
    try {
        return std::make_shared<WaveformCache>(std::nullopt);
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Copies every row of a cache for this run into the cache on disk; failures leave the run
// with its cache in memory.
void copyIntoDiskCache(const std::shared_ptr<WaveformCache> &cache, const QUrl &location)
{
    if (!cache)
        return;
    try {
        WaveformCache disk(location);
        cache->copyAllInto(disk);
    } catch (const std::exception &) {
        // Nothing more to be done.
    }
}

} // namespace

CacheTrim CacheTrim::of(qint64 cacheLimitMB, qint64 cacheDays)
{
    if (cacheLimitMB < 0)
        cacheLimitMB = 2048;
    if (cacheDays < 0)
        cacheDays = 180;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    const std::int64_t bytes = cacheLimitMB > most / bytesPerCacheMB ? most : cacheLimitMB * bytesPerCacheMB;
    return {bytes, double(cacheDays) * secondsPerCacheDay};
}

// The queue's four streams, handed on by the reader on the main thread, one element at a time
// in the order they were sent.
class SessionAnalysis::Intake final : public WaveformQueueReader::Receiver {
public:
    explicit Intake(SessionAnalysis &analysis) : m_analysis(analysis) {}

    // Waveforms of tracks analysed ahead or in the background are not kept: the cache serves
    // them again when the track plays.
    void waveformUpdated(const WaveformUpdate &update) override
    {
        SessionPlayback &playback = m_analysis.m_playback;
        if (playback.playingID() == update.url && playback.playingURL())
            playback.setWaveform(update.waveform);
    }

    void fileReady(const QUrl &url) override { m_analysis.markReady(url); }

    void activityChanged(const std::optional<QUrl> &url) override { m_analysis.setAnalyzingURL(url); }

    void factsArrived(const TrackFacts &facts) override { m_analysis.receiveFacts(facts); }

private:
    SessionAnalysis &m_analysis;
};

SessionAnalysis::SessionAnalysis(SessionList &list, SessionPlayback &playback, ToastCenter &toasts,
                                 UserDefaults &defaults, Clock &clock, Services services, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_playback(playback)
    , m_toasts(toasts)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_cacheLocation(std::move(services.cacheLocation))
    , m_detach(services.detach ? std::move(services.detach)
                               : [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); })
    , m_deliverPlan(std::move(services.deliverPlan))
    , m_startedSessionOnly(defaults.boolean(K::sessionOnlyCache))
    , m_measuresMusic(defaults.boolean(K::measureMusic))
{
    // The cache: on disk, else in memory, else none; the queue sharing it.
    m_waveformCache = openCache(m_cacheLocation, m_startedSessionOnly);
    m_waveforms = std::make_unique<WaveformQueue>(m_waveformCache, analysisBackgroundPause, m_measuresMusic);

    // The tracks whose tempo and key are known change only with the playlist; tags merged in
    // place bring them up to date themselves (`tracksMergedInPlace`).
    connect(&m_list, &SessionList::tracksChanged, this, [this] {
        if (!m_list.mergedPositions())
            m_knownMusicStale = true;
    });
    // A plan at every rebuild of the visible order, for every track loaded, and for every
    // shuffle order. Each waits for the event loop: typing into the filter rebuilds at every
    // key, and the plan (every shown track) need not hold up the list's paint; a folder that
    // opens rebuilds its list, its shuffle order and loads its first track at once, and one
    // plan serves all three.
    m_planDue.setSingleShot(true);
    m_planDue.setInterval(0);
    connect(&m_planDue, &QTimer::timeout, this, [this] { planAnalysis(); });
    connect(&m_list, &SessionList::orderRebuilt, this, [this] { planAnalysisSoon(); });
    connect(&m_playback, &SessionPlayback::trackLoaded, this, [this] { planAnalysisSoon(); });
    connect(&m_playback, &SessionPlayback::shuffleOrderRebuilt, this, [this] { planAnalysisSoon(); });
    // Files that changed their URL: ready under the new URL as well (the old one stays), and
    // the results still on their way go there.
    connect(&m_list, &SessionList::urlsReplaced, this,
            [this](const QHash<QUrl, QUrl> &map, const std::vector<std::pair<QUrl, QUrl>> &pairs) {
                QSet<QUrl> ready = m_readyURLs;
                for (auto it = map.cbegin(); it != map.cend(); ++it) {
                    if (m_readyURLs.contains(it.key()))
                        ready.insert(it.value());
                }
                setReadyURLs(std::move(ready));
                carryAnalysisResults(pairs);
            });

    // The one reader of all four streams. Nothing reaches the session before the event loop
    // runs, so the start-up's later steps are done by the time the first element is handled.
    m_intake = std::make_unique<Intake>(*this);
    m_queueReader = std::make_unique<WaveformQueueReader>(*m_waveforms, *m_intake);
}

SessionAnalysis::~SessionAnalysis() = default;

void SessionAnalysis::setReadyURLs(QSet<QUrl> urls)
{
    if (assignProperty(m_readyURLs, std::move(urls)))
        emit readyURLsChanged();
}

void SessionAnalysis::setAnalyzingURL(std::optional<QUrl> url)
{
    if (assignProperty(m_analyzingURL, std::move(url)))
        emit analyzingURLChanged();
}

void SessionAnalysis::setMeasuresMusic(bool measures)
{
    if (measures == m_measuresMusic)
        return;
    m_measuresMusic = measures;
    m_waveforms->setMeasuresMusic(measures);
}

int SessionAnalysis::readyCount() const
{
    // A track that cannot be played is never planned for analysis, so it counts as done: were
    // it counted only once the queue had tried it, the count would end short in a run where
    // the tags marked it before the queue came to it, and reach the total in another.
    const std::vector<Track> &tracks = m_list.tracks();
    // Fewer ready files than tracks (the usual case while the analysis runs): each is looked up
    // through the index, when the index can be trusted to find every track.
    if (qsizetype(m_readyURLs.size()) < qsizetype(tracks.size())) {
        if (const std::optional<std::vector<bool>> ready = m_list.markedPositions(m_readyURLs)) {
            int count = 0;
            for (size_t i = 0; i < tracks.size(); ++i)
                count += (*ready)[i] || tracks[i].isUnplayable ? 1 : 0;
            return count;
        }
    }
    int count = 0;
    for (const Track &t : tracks)
        count += t.isUnplayable || m_readyURLs.contains(t.url) ? 1 : 0;
    return count;
}

// ---- planning

AnalysisPlan SessionAnalysis::analysisPlan() const
{
    AnalysisPlan plan = planByPosition();
    plan.resolve();
    return plan;
}

AnalysisPlan SessionAnalysis::planByPosition() const
{
    const std::vector<Track> &tracks = m_list.tracks();
    AnalysisPlan plan;
    // The playing track is analysed now even when it is unplayable or filtered out.
    constexpr TrackIndex none = std::numeric_limits<TrackIndex>::max();
    TrackIndex playing = none;
    if (const std::optional<QUrl> &playingID = m_playback.playingID()) {
        if (const std::optional<TrackIndex> position = m_list.playlistPosition(*playingID)) {
            playing = *position;
            plan.now = playingID;
        }
    }

    // The playback order without its unplayable tracks: the shuffle order while shuffling, else
    // the visible list. Positions throughout, compared as numbers: one pass, no URL compared.
    std::vector<TrackIndex> playable;
    auto consider = [&](TrackIndex position) {
        if (!tracks[position].isUnplayable)
            playable.push_back(position);
    };
    if (m_playback.isShuffling()) {
        playable.reserve(m_playback.shuffledIDs().size());
        for (const QUrl &url : m_playback.shuffledIDs()) {
            if (const std::optional<TrackIndex> position = m_list.playlistPosition(url))
                consider(*position);
        }
    } else {
        playable.reserve(m_list.order().size());
        for (const TrackIndex position : m_list.order()) {
            if (position < tracks.size())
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
            plan.next.push_back(tracks[position].url);
    }
    if (m_defaults.boolean(K::analyseWhileIdle)) {
        plan.backgroundPositions.reserve(playable.size());
        for (const TrackIndex position : playable) {
            if (position == playing || std::find(next.begin(), next.end(), position) != next.end())
                continue;
            plan.backgroundPositions.push_back(position);
        }
        plan.playlistURLs = m_list.sharedURLs();
    }
    plan.easesOnPlayingDrive = m_defaults.boolean(K::easeOnPlayingDrive);

    plan.knownMusic = knownMusic();
    return plan;
}

// Known from the file however the reading found them (tags, comment, title or name); the whole
// playlist counts, whatever the filter. Built again only after the playlist changed: a plan is
// made on every keystroke in the filter, and hashing every URL is most of a plan's cost.
const QSet<QUrl> &SessionAnalysis::knownMusic() const
{
    if (m_knownMusicStale) {
        const std::vector<Track> &tracks = m_list.tracks();
        auto known = [](const Track &track) { return track.tagsLoaded && track.bpm && track.key; };
        QSet<QUrl> urls;
        urls.reserve(qsizetype(std::count_if(tracks.begin(), tracks.end(), known)));
        for (const Track &track : tracks) {
            if (known(track))
                urls.insert(track.url);
        }
        m_knownMusic = std::move(urls);
        m_knownMusicStale = false;
    }
    return m_knownMusic;
}

void SessionAnalysis::planAnalysisSoon()
{
    if (!m_planDue.isActive())
        m_planDue.start();
}

void SessionAnalysis::planAnalysis()
{
    m_planDue.stop(); // this plan is as new as the one waiting
    if (!m_planDelivery) {
        PlanDelivery::Deliver deliver = m_deliverPlan;
        if (!deliver) {
            deliver = [queue = m_waveforms.get()](const AnalysisPlan &plan) {
                queue->schedule(plan.now, plan.next, plan.background, plan.easesOnPlayingDrive, plan.knownMusic);
            };
        }
        m_planDelivery = std::make_unique<PlanDelivery>(std::move(deliver));
    }
    m_planDelivery->post(planByPosition());
}

void SessionAnalysis::tracksMergedInPlace(const std::vector<std::pair<TrackIndex, Track>> &before)
{
    const std::vector<Track> &tracks = m_list.tracks();
    bool replan = false;
    const bool knownKept = !m_knownMusicStale;
    const auto known = [](const Track &track) { return track.tagsLoaded && track.bpm && track.key; };
    for (const auto &[position, old] : before) {
        const Track &now = tracks[position];
        if (old.isUnplayable != now.isUnplayable)
            replan = true;
        if (known(old) != known(now)) {
            replan = true;
            if (knownKept) {
                if (known(now))
                    m_knownMusic.insert(now.url);
                else
                    m_knownMusic.remove(now.url);
            }
        }
    }
    if (replan)
        planAnalysis();
}

// Tracks made anew (by a scan, say) carry no facts, and the queue would not look at a file it
// has finished with again: without this a folder opened a second time in a run stayed without
// its loudness, cutoff, tempo and key.
void SessionAnalysis::analyseArrivals(const std::vector<QUrl> &urls)
{
    m_waveforms->forgetSettled(urls);
}

// ---- intake

void SessionAnalysis::markReady(const QUrl &url)
{
    if (m_readyURLs.contains(url))
        return;
    // Taken out and put back: the set is not copied for one more URL.
    QSet<QUrl> ready = std::exchange(m_readyURLs, {});
    ready.insert(url);
    setReadyURLs(std::move(ready));
}

void SessionAnalysis::receiveFacts(const TrackFacts &facts)
{
    if (facts.loudness)
        m_playback.noteLoudness(facts.url, *facts.loudness);
    // The level glides to the new loudness at once, ahead of the flush; facts without a loudness
    // leave the track unmeasured.
    if (m_playback.playingID() == facts.url && m_playback.playingURL() && facts.loudness != m_playback.playingLoudness()) {
        m_playback.setPlayingLoudness(facts.loudness);
        m_playback.applyLoudnessGain(true);
    }
    markReady(facts.url);
    m_pendingFacts.insert(facts.url, facts);
    // Later facts join the batch and do not put the flush off.
    if (!m_factsFlush)
        m_factsFlush = m_clock.singleShot(factsFlushDelay, this, [this] { flushFacts(); });
}

void SessionAnalysis::flushFacts()
{
    m_factsFlush.reset();
    const QHash<QUrl, TrackFacts> pending = std::exchange(m_pendingFacts, {});
    const std::vector<Track> &tracks = m_list.tracks();
    std::vector<std::pair<TrackIndex, Track>> changed;
    for (const TrackFacts &facts : pending) {
        const std::optional<TrackIndex> position = m_list.playlistPosition(facts.url);
        if (!position)
            continue; // left the playlist meanwhile
        const Track &track = tracks[*position];
        // Facts without key and tempo keep what was measured before.
        const bool sameMusic = !facts.music || track.measured == facts.music;
        if (track.loudness == facts.loudness && track.cutoff == facts.cutoff && sameMusic)
            continue;
        Track merged = track;
        merged.loudness = facts.loudness;
        merged.cutoff = facts.cutoff;
        if (!sameMusic)
            merged.measured = *facts.music;
        changed.emplace_back(*position, std::move(merged));
    }
    // Merged where the tracks stand, as tag readings are: a rebuild of the visible list every
    // half second while a big folder is analysed held the main thread for 20 ms at 50,000
    // tracks, though measured facts move rows only in a list sorted or filtered by them.
    const SessionList::TagMerge merged = m_list.changeInPlace(std::move(changed));
    if (!merged.inPlace.empty())
        tracksMergedInPlace(merged.inPlace);
}

void SessionAnalysis::carryAnalysisResults(const std::vector<std::pair<QUrl, QUrl>> &pairs)
{
    QHash<QUrl, QUrl> moves;
    moves.reserve(qsizetype(pairs.size()));
    for (const auto &[from, to] : pairs)
        moves.insert(from, to); // a later pair of the same URL wins
    m_playback.carryLoudness(moves);
    // Everything is taken out under its old URL before anything lands under a new one, so that
    // URLs that trade places trade their results too.
    std::vector<std::pair<QUrl, TrackFacts>> facts;
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        if (it.key() == it.value())
            continue;
        if (const auto found = m_pendingFacts.constFind(it.key()); found != m_pendingFacts.cend()) {
            TrackFacts moved = *found;
            moved.url = it.value();
            facts.emplace_back(it.value(), std::move(moved));
            m_pendingFacts.erase(found);
        }
    }
    // A result the new URL already has was measured on the file now there: it stays.
    for (auto &[url, value] : facts) {
        if (!m_pendingFacts.contains(url))
            m_pendingFacts.insert(url, std::move(value));
    }
}

// ---- the cache

void SessionAnalysis::clearWaveformCache(std::function<void(bool)> done)
{
    // The marks of files whose waveforms the clear takes; files that become ready meanwhile
    // keep theirs.
    const QSet<QUrl> readyBefore = m_readyURLs;
    if (!m_waveformCache) {
        cacheCleared(true, readyBefore, done);
        return;
    }
    m_cacheWork.start([this, cache = m_waveformCache, readyBefore, done = std::move(done)](std::stop_token) {
        bool cleared = true;
        try {
            cache->clear();
        } catch (const std::exception &) {
            cleared = false;
        }
        QMetaObject::invokeMethod(
            this, [this, cleared, readyBefore, done] { cacheCleared(cleared, readyBefore, done); }, Qt::QueuedConnection);
    });
}

void SessionAnalysis::cacheCleared(bool cleared, const QSet<QUrl> &readyBefore, const std::function<void(bool)> &done)
{
    if (cleared) {
        QSet<QUrl> ready = m_readyURLs;
        ready.subtract(readyBefore);
        setReadyURLs(std::move(ready));
        m_toasts.show(QStringLiteral("Cleared the waveform cache"),
                      QStringLiteral("Waveforms are analyzed again as tracks play"));
    } else {
        m_toasts.show(QStringLiteral("Couldn’t clear the waveform cache"), QStringLiteral("The cache can’t be written"),
                      std::nullopt, false, true);
    }
    if (done)
        done(cleared);
}

void SessionAnalysis::readCacheStats(std::function<void(std::optional<WaveformCache::Stats>)> done)
{
    if (!m_waveformCache) {
        if (done)
            done(std::nullopt);
        return;
    }
    m_cacheWork.start([this, cache = m_waveformCache, done = std::move(done)](std::stop_token) {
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

void SessionAnalysis::startCachePruning()
{
    const qint64 limit = m_defaults.integer(K::cacheLimitMB);
    const qint64 days = m_defaults.integer(K::cacheDays);
    m_detach([cache = m_waveformCache, limit, days] { cachePruner(cache, limit, days); });
}

void SessionAnalysis::cachePruner(const std::shared_ptr<WaveformCache> &cache, qint64 cacheLimitMB, qint64 cacheDays)
{
    if (!cache)
        return;
    const CacheTrim trim = CacheTrim::of(cacheLimitMB, cacheDays);
    try {
        cache->trim(trim.byteBudget, QDateTime::currentDateTimeUtc(), trim.maximumAge);
    } catch (const std::exception &) {
        // A cache that cannot be pruned now is pruned at the next start.
    }
}

void SessionAnalysis::saveSessionCacheWhenTurnedOff()
{
    if (m_startedSessionOnly && !m_defaults.boolean(K::sessionOnlyCache) && !m_savedSessionCache) {
        m_savedSessionCache = true;
        m_detach([cache = m_waveformCache, location = m_cacheLocation] { copyIntoDiskCache(cache, location); });
    }
}

void SessionAnalysis::saveSessionCacheAtEnd()
{
    // The copy comes first, so the disk keeps the rows of tracks trashed in this run; the
    // forgetting then removes them from the in-memory cache only.
    if (m_startedSessionOnly && !m_defaults.boolean(K::sessionOnlyCache))
        copyIntoDiskCache(m_waveformCache, m_cacheLocation);
}

} // namespace moravel
