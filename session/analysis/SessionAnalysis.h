#pragma once

#include "core/analysis/WaveformCache.h"
#include "core/analysis/WaveformQueue.h"
#include "core/analysis/WaveformQueueReader.h"
#include "core/base/Clock.h"
#include "core/tracks/TrackIndex.h"
#include "session/AnalysisPlan.h"
#include "session/WorkerPool.h"
#include "session/analysis/CacheTrim.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace moravel {

class SessionList;
struct Track;
class SessionPlayback;
class ToastCenter;
class UserDefaults;

// The analysis of the session: the waveform cache and the analysis queue over it, the plan of
// what the queue works on (made at every rebuild of the visible order, when a track is loaded
// and when the shuffle order is made anew, and handed to the queue off the main thread in the
// order the plans were made), and the intake of the queue's four streams: the playing track's
// waveform, the files that are ready, the file worked on, and measured facts, which wait in
// `pendingFacts` and are merged into the playlist by one flush `factsFlushDelay` after the
// first of them (loudness and the ready marks apply at once).
//
// Main thread only; the queue's streams reach it through one `WaveformQueueReader`.
class SessionAnalysis : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds analysisBackgroundPause{30};
    // A flush of the facts runs this long after the first fact that found none pending.
    static constexpr double factsFlushDelay = 0.5;

    struct Services {
        // Where the cache lies on disk.
        QUrl cacheLocation;
        // Receives each plan in place of the queue, when given.
        std::function<void(const AnalysisPlan &)> deliverPlan;
        // Runs work nobody waits for (pruning, copies of a cache of this run) off the main thread.
        std::function<void(std::function<void()>)> detach;
    };

    // The cache on disk, in memory when "sessionOnlyCache" is on at start or the disk cache
    // cannot open, else none; the queue over it, measuring key and BPM as "measureMusic"
    // says; the reader of its streams.
    SessionAnalysis(SessionList &list, SessionPlayback &playback, ToastCenter &toasts, UserDefaults &defaults,
                    Clock &clock, Services services, QObject *parent = nullptr);
    ~SessionAnalysis() override;

    WaveformQueue &waveforms() { return *m_waveforms; }
    // On disk, in memory, or none when neither could open.
    WaveformCache *waveformCache() const { return m_waveformCache.get(); }
    // The cache, for work off the main thread that shares it.
    const std::shared_ptr<WaveformCache> &sharedCache() const { return m_waveformCache; }
    // The run began with a cache in memory only ("sessionOnlyCache" at start).
    bool startedSessionOnly() const { return m_startedSessionOnly; }
    // "measureMusic" as last seen; a different value switches the queue's measuring.
    bool measuresMusic() const { return m_measuresMusic; }
    void setMeasuresMusic(bool measures);

    // Tracks whose waveform is in the cache.
    const QSet<QUrl> &readyURLs() const { return m_readyURLs; }
    void setReadyURLs(QSet<QUrl> urls);
    // The playlist's tracks whose waveform is ready, or that cannot be analysed (unplayable);
    // read when `tracks` or `readyURLs` change.
    int readyCount() const;
    // The track the analysis queue works on.
    const std::optional<QUrl> &analyzingURL() const { return m_analyzingURL; }
    void setAnalyzingURL(std::optional<QUrl> url);

    // ---- planning

    // Hands the analysis queue what to work on now, next and while idle (`analysisPlan`), off
    // the main thread and in the order the plans are made.
    void planAnalysis();
    // The same once the event loop turns, for all the calls made until then.
    void planAnalysisSoon();
    // The plan of the session as it is now: the playing track; the next three playable tracks
    // of the playback order after it ("analyseAhead"), never wrapping to the start; every other
    // playable track of that order from its start ("analyseWhileIdle"); "easeOnPlayingDrive";
    // and the playlist's tracks whose loaded tags give both a tempo and a key.
    AnalysisPlan analysisPlan() const;
    // Tracks that came into the playlist, new or again: the queue gives their facts anew.
    void analyseArrivals(const std::vector<QUrl> &urls);
    // Tracks whose tags were merged where they stand (`SessionList::mergeTags`), each position
    // beside its track's value before the merge: the known tempo and key follow those tracks
    // alone, and a plan is made when one of them became playable or not, or known or not.
    void tracksMergedInPlace(const std::vector<std::pair<TrackIndex, Track>> &before);

    // ---- intake

    // Adds a file whose analysis the queue finished to `readyURLs`.
    void markReady(const QUrl &url);
    // One element of the queue's facts stream: loudness at once (ramping the playing track's
    // level), ready at once, the rest into the playlist with the next flush.
    void receiveFacts(const TrackFacts &facts);
    // Merges the pending facts into the playlist's tracks; one list rebuild when any changed.
    void flushFacts();
    // Facts waiting for the flush, the latest per URL.
    const QHash<QUrl, TrackFacts> &pendingFacts() const { return m_pendingFacts; }
    // For files that changed their URL (renamed, replaced by a conversion; old URL first): the
    // measured loudness and the facts still waiting for the flush go to the new URL, so that
    // the track finds them there. Pairs apply all at once; an old URL given twice takes its
    // last pair; what the new URL already has is kept.
    void carryAnalysisResults(const std::vector<std::pair<QUrl, QUrl>> &pairs);

    // ---- the cache

    // Empties the cache on a worker, then takes the ready marks it had when asked and says so
    // ("Cleared the waveform cache"); without a cache only the marks go. A cache that cannot
    // be cleared keeps its waveforms and the marks, and a warning says so. `done` gets whether
    // it was cleared, on the main thread.
    void clearWaveformCache(std::function<void(bool cleared)> done = {});
    // The cache's waveform count and the bytes they take, read on a worker; none without a
    // cache or when it cannot be read. `done` gets them on the main thread.
    void readCacheStats(std::function<void(std::optional<WaveformCache::Stats>)> done);
    // The start-up's prune of the cache, detached: "cacheLimitMB" and "cacheDays" as they are
    // now.
    void startCachePruning();
    // The body of that prune; failures are ignored.
    static void cachePruner(const std::shared_ptr<WaveformCache> &cache, qint64 cacheLimitMB, qint64 cacheDays);
    // Once per run, when the run began session-only and "sessionOnlyCache" is off now: copies
    // the cache of this run into the cache on disk, detached.
    void saveSessionCacheWhenTurnedOff();
    // At the end of the run, when "sessionOnlyCache" is still off: the same copy, at once.
    // Blocks on the disk.
    void saveSessionCacheAtEnd();

signals:
    void readyURLsChanged();
    void analyzingURLChanged();

private:
    // `analysisPlan` with its background by position, resolved where it is delivered.
    AnalysisPlan planByPosition() const;
    class Intake;
    // The playlist's tracks whose loaded tags give a tempo and a key.
    const QSet<QUrl> &knownMusic() const;
    void cacheCleared(bool cleared, const QSet<QUrl> &readyBefore, const std::function<void(bool)> &done);

    SessionList &m_list;
    SessionPlayback &m_playback;
    ToastCenter &m_toasts;
    UserDefaults &m_defaults;
    Clock &m_clock;
    const QUrl m_cacheLocation;
    const std::function<void(std::function<void()>)> m_detach;
    // In place of the queue, when given.
    const std::function<void(const AnalysisPlan &)> m_deliverPlan;

    bool m_startedSessionOnly = false;
    bool m_savedSessionCache = false;
    bool m_measuresMusic = true;
    QSet<QUrl> m_readyURLs;
    std::optional<QUrl> m_analyzingURL;
    QHash<QUrl, TrackFacts> m_pendingFacts;
    TimerHandle m_factsFlush;
    // `knownMusic` as last built; stale after every change of `tracks` but tags merged in place.
    mutable QSet<QUrl> m_knownMusic;
    mutable bool m_knownMusicStale = true;

    // The cache is shared with the queue and with detached pruning and copies.
    std::shared_ptr<WaveformCache> m_waveformCache;
    std::unique_ptr<WaveformQueue> m_waveforms;
    // After the queue, so that they end before it. The reader hands the queue's four streams
    // to the intake on the main thread; the delivery hands plans to the queue off it, in order
    // (made with the first plan).
    std::unique_ptr<WaveformQueueReader::Receiver> m_intake;
    std::unique_ptr<WaveformQueueReader> m_queueReader;
    std::unique_ptr<PlanDelivery> m_planDelivery;
    QTimer m_planDue;
    // Clearing the cache and reading its size; last, so that it ends (and waits) first.
    WorkerPool m_cacheWork{1};
};

} // namespace moravel
