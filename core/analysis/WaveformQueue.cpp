/*
 * Turns the wanted files into one analysis job after another, each on its own thread. `schedule`,
 * `forgetSettled`, `setMeasuresMusic` and the end of a job change the shared state under `m_mutex`
 * and then call `pump`, which starts the next job if none is current. The job's thread enters
 * `run`, copies what it needs under the lock, and lets `process` do the slow work without it:
 * fingerprint, cache lookup, analysis, storing, sending. `run` then takes the lock again, and only
 * a job that is still the current one may settle its file and pump again.
 */
#include "core/analysis/WaveformQueue.h"

#include "core/analysis/WaveformAnalyzer.h"
#include "core/analysis/WaveformCache.h"
#include "core/files/Fingerprint.h"
#include "platform/Volumes.h"

#include <QDateTime>

#include <algorithm>
#include <exception>
#include <utility>

namespace moravel {

namespace {

constexpr auto progressInterval = std::chrono::milliseconds(100);

// What `f` gives, or none when it throws: a failed cache lookup counts as a missing row.
template<typename F>
auto attempt(F &&f) -> std::optional<std::decay_t<decltype(f())>>
{
    // When `f` itself returns an optional, the result is nested: the outer one is empty after a
    // throw, the inner one when there is no row. Callers flatten both cases with
    // `value_or(std::nullopt)`.
    try {
        return f();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Runs a cache write; a failed one counts as done.
template<typename F>
void ignoringFailure(F &&f)
{
    try {
        f();
    } catch (const std::exception &) {
    }
}

// A file that cannot be read has no fingerprint: it is analysed, if at all, without the cache.
std::optional<QString> fingerprintOf(const QUrl &url)
{
    return attempt([&] { return Fingerprint::of(url); });
}

int lanesFor(WaveformQueue::Priority priority)
{
    switch (priority) {
    case WaveformQueue::Priority::now:
        return 4;
    case WaveformQueue::Priority::next:
        return 2;
    case WaveformQueue::Priority::background:
        break;
    }
    return 1;
}

// Sleeps for the pause unless the job is stopped first; a stopped job ends its analysis.
std::function<void()> pausing(std::optional<std::chrono::nanoseconds> pause, std::stop_token stop)
{
    if (!pause)
        return {};
    // Nothing notifies `wake` and the predicate is constantly false, so the wait ends only when
    // the pause has run out or a stop is requested. The mutex is local because it guards no data;
    // the wait merely needs one.
    return [pause = *pause, stop] {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, pause, [] { return false; });
        throwIfStopped(stop);
    };
}

} // namespace

// All that a job needs, copied or referenced, so that the static `process` never touches the
// queue's locked members. The stream references stay valid because the queue's destructor joins
// the job threads before its members go.
struct WaveformQueue::Work {
    QUrl url;
    Priority priority;
    std::shared_ptr<WaveformCache> cache;
    std::optional<std::chrono::nanoseconds> pause;
    bool measuresMusic;
    ResultStream<WaveformUpdate> &updates;
    ResultStream<TrackFacts> &facts;
    std::stop_token stop;
};

std::optional<WaveformQueue::Priority> WaveformQueue::priorityFromRawValue(int value)
{
    if (value < 0 || value > 2)
        return std::nullopt;
    return Priority(value);
}

// An empty `volumeOf` falls back to `externalVolume`, so `m_volumeOf` can be called without a
// check.
WaveformQueue::WaveformQueue(std::shared_ptr<WaveformCache> cache, std::chrono::nanoseconds backgroundPause,
                             bool measuresMusic, VolumeLookup volumeOf)
    : m_cache(std::move(cache))
    , m_backgroundPause(backgroundPause)
    , m_volumeOf(volumeOf ? std::move(volumeOf) : VolumeLookup(&WaveformQueue::externalVolume))
    , m_measuresMusic(measuresMusic)
{
}

WaveformQueue::~WaveformQueue()
{
    // The threads are moved out and joined after the lock is released: `run` takes the same lock
    // when its work ends, so joining while holding it would deadlock. `m_closing` keeps a late
    // `pump` from starting another job. Jobs cancelled earlier are still in `m_workers` and are
    // joined here too.
    std::vector<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        if (m_current)
            m_current->stop.request_stop();
        m_current.reset();
        workers = std::move(m_workers);
    }
    for (Worker &worker : workers)
        worker.thread.join();
}

std::optional<QUrl> WaveformQueue::externalVolume(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const auto volume = Volumes::volumeOf(url.toLocalFile());
    // A volume counts as external only when `isInternal` equals false.
    if (!volume || volume->isInternal != false)
        return std::nullopt;
    return QUrl::fromLocalFile(volume->rootPath);
}

void WaveformQueue::schedule(const std::optional<QUrl> &now, const std::vector<QUrl> &next,
                             const std::vector<QUrl> &background, bool easesOnPlayingDrive,
                             const QSet<QUrl> &knownMusic)
{
    // Looking at the drive touches the file system: done before taking the lock.
    const std::optional<QUrl> playingVolume = now ? m_volumeOf(*now) : std::nullopt;

    std::lock_guard lock(m_mutex);
    m_easesOnPlayingDrive = easesOnPlayingDrive;
    m_knownMusic = knownMusic;
    // Scheduling the same playing file again does not deliver it twice, while going from A to B
    // and back to A does deliver A again, even though it is settled by then.
    if (now != m_now)
        m_deliveredNow.reset();
    m_now = now;
    m_next = next;
    m_background = background;
    m_externalPlayingVolume = playingVolume;

    if (m_current) {
        const QUrl &url = m_current->url;
        const bool wanted = url == m_now || std::find(m_next.begin(), m_next.end(), url) != m_next.end()
            || std::find(m_background.begin(), m_background.end(), url) != m_background.end();
        // A job already running on the playing file is left alone, even if it began with a lower
        // priority. If A runs as `background` when it becomes `now`, it finishes as `background`
        // without setting `m_deliveredNow`, and `pump` then starts A once more as a `now` job,
        // which sends its waveform.
        const bool preempted = m_now && *m_now != url && isUnsettled(*m_now, Priority::now);
        if (!wanted || preempted) {
            m_current->stop.request_stop();
            // Clearing `m_current` disowns the job: `run` finds no matching id later and drops the
            // outcome, and `pump` can start the next job without waiting for the old thread.
            m_current.reset();
        }
    }
    pump();
}

void WaveformQueue::forgetSettled(const std::vector<QUrl> &urls)
{
    std::lock_guard lock(m_mutex);
    bool forgot = false;
    for (const QUrl &url : urls) {
        // `remove` has to stand first: the other way round, `||` would skip the removal for each
        // file after the first one found.
        forgot = m_settled.remove(url) || forgot;
        if (m_deliveredNow == url) {
            m_deliveredNow.reset();
            forgot = true;
        }
    }
    if (forgot)
        pump();
}

bool WaveformQueue::measuresMusic() const
{
    std::lock_guard lock(m_mutex);
    return m_measuresMusic;
}

void WaveformQueue::setMeasuresMusic(bool measures)
{
    std::lock_guard lock(m_mutex);
    if (measures == m_measuresMusic)
        return;
    m_measuresMusic = measures;
    // Switching off restarts nothing and keeps the settled files; it affects jobs that have yet to
    // read the flag in `run`.
    if (measures) {
        m_settled.clear();
        m_deliveredNow.reset();
        pump();
    }
}

bool WaveformQueue::isUnsettled(const QUrl &url, Priority priority) const
{
    // The playing file is judged by `m_deliveredNow`, not by `m_settled`, because a file settled
    // in the background never had its waveform sent.
    if (priority == Priority::now)
        return m_deliveredNow != url;
    return !m_settled.contains(url);
}

std::optional<std::pair<QUrl, WaveformQueue::Priority>> WaveformQueue::nextJob() const
{
    if (m_now && isUnsettled(*m_now, Priority::now))
        return std::pair{*m_now, Priority::now};
    for (const QUrl &url : m_next) {
        if (!m_settled.contains(url))
            return std::pair{url, Priority::next};
    }
    for (const QUrl &url : m_background) {
        if (!m_settled.contains(url))
            return std::pair{url, Priority::background};
    }
    return std::nullopt;
}

void WaveformQueue::pump()
{
    // The caller holds `m_mutex`. While a job is current this does nothing; the end of that job
    // pumps again.
    if (m_current || m_closing)
        return;
    // Threads of jobs that have ended are collected here, so they never pile up.
    std::erase_if(m_workers, [](Worker &worker) {
        // The flag is set after `run` has returned, so the join waits only for a thread that no
        // longer needs the lock held here. When `pump` is called from a job's own thread, that
        // job's flag is still false, so a thread never joins itself.
        if (!worker.finished->load())
            return false;
        worker.thread.join();
        return true;
    });
    const auto job = nextJob();
    if (!job) {
        m_activity.send(std::nullopt);
        return;
    }
    const auto &[url, priority] = *job;
    m_activity.send(url);
    ++m_jobCount;
    Job current{m_jobCount, url, priority, {}};
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The url and priority are captured by value, since the bindings refer to the local `job`. The
    // new thread blocks on the lock at the top of `run` until the caller of `pump` releases it, so
    // `m_current` is set before the job can look at it.
    std::thread thread([this, id = m_jobCount, url = url, priority = priority, stop = current.stop.get_token(),
                        finished] {
        run(id, url, priority, stop);
        finished->store(true);
    });
    m_workers.push_back({std::move(thread), std::move(finished)});
    m_current = std::move(current);
}

void WaveformQueue::run(int id, QUrl url, Priority priority, std::stop_token stop)
{
    bool eases = false;
    std::optional<QUrl> playingVolume;
    bool measures = false;
    {
        std::lock_guard lock(m_mutex);
        eases = priority == Priority::background && m_easesOnPlayingDrive && m_externalPlayingVolume;
        playingVolume = m_externalPlayingVolume;
        measures = m_measuresMusic && !m_knownMusic.contains(url);
    }
    std::optional<std::chrono::nanoseconds> pause;
    // The lookup is made outside the lock. `eases` implies that a playing volume is known, so two
    // empty results can never pass for the same drive.
    if (eases && m_volumeOf(url) == playingVolume)
        pause = m_backgroundPause;

    const Outcome outcome = process({url, priority, m_cache, pause, measures, m_updates, m_facts, stop});

    std::lock_guard lock(m_mutex);
    if (!m_current || m_current->id != id)
        return; // cancelled or replaced: its result is not wanted
    m_current.reset();
    // A failed file is settled as well, so it is not tried over and over; `forgetSettled` or
    // switching on the music measuring makes it eligible again.
    if (outcome != Outcome::cancelled) {
        m_settled.insert(url);
        if (priority == Priority::now)
            m_deliveredNow = url;
        m_ready.send(url);
    }
    pump();
}

WaveformQueue::Outcome WaveformQueue::process(const Work &work)
{
    const QUrl &url = work.url;
    const std::optional<QString> fingerprint = fingerprintOf(url);
    WaveformCache *cache = work.cache.get();
    const bool cached = fingerprint && cache;

    std::optional<MusicFacts> cachedMusic;
    bool musicOnly = false;
    bool measures = false;
    WaveformCache::Levels cachedLevels;
    if (cached) {
        cachedMusic = attempt([&] { return cache->music(*fingerprint); }).value_or(std::nullopt);
        if (work.priority == Priority::now)
            ignoringFailure([&] { cache->touch(*fingerprint, QDateTime::currentDateTimeUtc()); });
        bool found = false;
        // A background job reads only the levels and sends no waveform; the other priorities load
        // the stored waveform and send it at once.
        if (work.priority != Priority::background) {
            if (auto waveform = attempt([&] { return cache->waveform(*fingerprint); }).value_or(std::nullopt)) {
                found = true;
                cachedLevels = {waveform->loudness, waveform->cutoff};
                work.updates.send({url, std::move(*waveform)});
            }
        } else if (auto levels = attempt([&] { return cache->levels(*fingerprint); }).value_or(std::nullopt)) {
            found = true;
            cachedLevels = *levels;
        }
        if (found) {
            // Sent before any measuring, so a file with cached levels but no cached music gives
            // its facts twice: now without music, and again after the analysis.
            work.facts.send({url, cachedLevels.loudness, cachedLevels.cutoff, cachedMusic});
            if (!work.measuresMusic || cachedMusic)
                return Outcome::done;
            musicOnly = true;
        }
        measures = musicOnly || (work.measuresMusic && !cachedMusic);
    }

    WaveformAnalyzer::Options options;
    options.lanes = lanesFor(work.priority);
    options.measuresMusic = measures;
    options.progressInterval = progressInterval;
    options.pace = pausing(work.pause, work.stop);
    options.stop = work.stop;
    // In a music-only pass the complete waveform has already been sent or is not wanted, and
    // partial ones would follow it.
    if (work.priority == Priority::now && !musicOnly) {
        options.onProgress = [&work](const Waveform &partial) { work.updates.send({work.url, partial}); };
    }
    Waveform waveform;
    try {
        waveform = WaveformAnalyzer::analyze(url, options);
    } catch (const Cancelled &) {
        return Outcome::cancelled;
    } catch (const std::exception &) {
        // An error that comes after a stop request counts as cancelled, so that it does not settle
        // the file as failed.
        return work.stop.stop_requested() ? Outcome::cancelled : Outcome::failed;
    }
    if (work.stop.stop_requested())
        return Outcome::cancelled;

    std::optional<MusicFacts> music;
    if (cached) {
        if (!musicOnly && waveform.isComplete())
            ignoringFailure([&] { cache->store(waveform, *fingerprint, QDateTime::currentDateTimeUtc()); });
        if (measures) {
            // Stored even when nothing was found, so that the file is not measured again.
            music = waveform.music.value_or(MusicFacts{});
            ignoringFailure([&] { cache->storeMusic(*fingerprint, *music); });
        } else {
            music = cachedMusic;
        }
    }
    TrackFacts facts{url, waveform.loudness, waveform.cutoff, music};
    if (musicOnly) {
        // Cached levels win, each on its own. With a cached loudness of -9.5 and no cached cutoff,
        // a pass that measures -9.4 and 16000 gives -9.5 and 16000.
        facts.loudness = cachedLevels.loudness ? cachedLevels.loudness : waveform.loudness;
        facts.cutoff = cachedLevels.cutoff ? cachedLevels.cutoff : waveform.cutoff;
    } else if (work.priority != Priority::background) {
        // The waveform is moved away here, which is why `facts` took its loudness and cutoff
        // beforehand.
        work.updates.send({url, std::move(waveform)});
    }
    work.facts.send(std::move(facts));
    return Outcome::done;
}

std::optional<MusicFacts> WaveformQueue::analyzeAndStore(const QUrl &url, WaveformCache *cache, std::stop_token stop)
{
    const std::optional<QString> fingerprint = fingerprintOf(url);
    const bool cached = fingerprint && cache;
    if (cached) {
        if (auto music = attempt([&] { return cache->music(*fingerprint); }).value_or(std::nullopt))
            return music;
    }
    WaveformAnalyzer::Options options;
    options.lanes = 1;
    options.measuresMusic = true;
    options.progressInterval = progressInterval;
    options.stop = stop;
    Waveform waveform;
    try {
        waveform = WaveformAnalyzer::analyze(url, options);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    if (stop.stop_requested())
        return std::nullopt;
    MusicFacts music = waveform.music.value_or(MusicFacts{});
    if (cached) {
        // Only a definite "not there" leads to a store. A failed lookup gives an empty optional,
        // which does not equal false, and an existing row keeps its waveform and its time of last
        // play.
        if (waveform.isComplete() && attempt([&] { return cache->contains(*fingerprint); }) == std::optional<bool>(false))
            ignoringFailure([&] { cache->store(waveform, *fingerprint, QDateTime::currentDateTimeUtc()); });
        ignoringFailure([&] { cache->storeMusic(*fingerprint, music); });
    }
    return music;
}

} // namespace moravel
