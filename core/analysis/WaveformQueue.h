#pragma once

#include "core/analysis/Waveform.h"
#include "core/music/MusicFacts.h"

#include <QSet>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace moravel {

class WaveformCache;

// A stream of results from the analysis threads to their readers. Any thread may send and
// receive. With a limit, only the newest `limit` elements not yet received are kept (older
// ones are dropped as new ones arrive), so a slow reader never holds more than that; without
// one every element is kept. The stream is never finished.
template<typename T>
class ResultStream {
public:
    // 0 keeps every element.
    explicit ResultStream(std::size_t limit = 0) : m_limit(limit) {}

    // The sending end.
    void send(T value)
    {
        std::function<void()> notify;
        {
            std::lock_guard lock(m_mutex);
            m_buffer.push_back(std::move(value));
            if (m_limit > 0 && m_buffer.size() > m_limit)
                m_buffer.pop_front();
            notify = m_onSend;
        }
        m_arrived.notify_all();
        if (notify)
            notify();
    }

    // The oldest element kept, without waiting.
    std::optional<T> tryReceive()
    {
        std::lock_guard lock(m_mutex);
        return takeFirst();
    }

    // The oldest element kept, waiting up to `timeout` for one.
    std::optional<T> receive(std::chrono::nanoseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, timeout, [this] { return !m_buffer.empty(); });
        return takeFirst();
    }

    // Called on the sending thread after every element, outside the stream's lock: a reader
    // on an event loop posts itself a call from here and drains the stream with `tryReceive`.
    void setOnSend(std::function<void()> callback)
    {
        std::lock_guard lock(m_mutex);
        m_onSend = std::move(callback);
    }

private:
    std::optional<T> takeFirst()
    {
        if (m_buffer.empty())
            return std::nullopt;
        std::optional<T> first(std::move(m_buffer.front()));
        m_buffer.pop_front();
        return first;
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<T> m_buffer;
    std::size_t m_limit;
    std::function<void()> m_onSend;
};

// A waveform for a file: partial while the playing track is being analysed, complete otherwise.
struct WaveformUpdate {
    QUrl url;
    Waveform waveform;

    friend bool operator==(const WaveformUpdate &, const WaveformUpdate &) = default;
};

// What the analysis (or the cache) knows of a file's levels, tempo and key.
struct TrackFacts {
    QUrl url;
    std::optional<double> loudness; // LUFS
    std::optional<double> cutoff;   // Hz
    std::optional<MusicFacts> music;

    friend bool operator==(const TrackFacts &, const TrackFacts &) = default;
};

// Decides which file is analysed next and delivers the results: one job at a time, the
// playing track first (`now`), then the tracks that come next (`next`), then the rest of the
// playlist while idle (`background`). A job fingerprints its file, serves what the cache
// holds and analyses the file in one pass when something is missing, stores the result and
// publishes it on four streams.
//
// Threads: the queue's own state is behind one lock, so its methods run one at a time and
// may be called from any thread; none of them waits for analysis. Each job runs on a thread of
// its own (the analyser adds its lanes). A `now` job pre-empts any other job at once; a
// cancelled job may still be ending while the next one starts, and anything it sent before
// it noticed may still reach the streams. A stream's `setOnSend` callback may run while the
// queue holds its lock: it should only post a call elsewhere, never call back into the queue.
class WaveformQueue {
public:
    enum class Priority { background = 0, next = 1, now = 2 };
    static std::optional<Priority> priorityFromRawValue(int value);

    // The folder of the external drive a file lies on; none for an internal drive or when it
    // cannot be told.
    using VolumeLookup = std::function<std::optional<QUrl>(const QUrl &)>;

    // `cache` may be null: every job then analyses in full and nothing is stored.
    // `volumeOf` stands in for `externalVolume` (tests use it to place files on a drive).
    WaveformQueue(std::shared_ptr<WaveformCache> cache, std::chrono::nanoseconds backgroundPause, bool measuresMusic,
                  VolumeLookup volumeOf = &WaveformQueue::externalVolume);
    // Cancels the running job and waits for every job thread to end.
    ~WaveformQueue();
    WaveformQueue(const WaveformQueue &) = delete;
    WaveformQueue &operator=(const WaveformQueue &) = delete;

    // Replaces the wanted work. A running job goes on while its file is still wanted, unless a
    // new, unsettled `now` file pre-empts it.
    void schedule(const std::optional<QUrl> &now, const std::vector<QUrl> &next, const std::vector<QUrl> &background,
                  bool easesOnPlayingDrive, const QSet<QUrl> &knownMusic);
    // Forgets that these files were finished with, so that a plan that wants them works on them
    // again: a file that left the playlist and came back has its facts served anew (from the
    // cache when it holds them), as a fresh run would.
    void forgetSettled(const std::vector<QUrl> &urls);
    // Switching on visits every wanted file again (cached ones only get their missing tempo
    // and key measured).
    void setMeasuresMusic(bool measures);
    bool measuresMusic() const;

    // Waveforms: the newest 16 not yet received.
    ResultStream<WaveformUpdate> &updates() { return m_updates; }
    // Files the queue has finished with: analysed, served from the cache, or failed. Every one.
    ResultStream<QUrl> &ready() { return m_ready; }
    // The file a job has just started on, or none when the queue went idle: only the newest.
    ResultStream<std::optional<QUrl>> &activity() { return m_activity; }
    // Measured or cached loudness, cutoff, tempo and key. Every one.
    ResultStream<TrackFacts> &facts() { return m_facts; }

    static std::optional<QUrl> externalVolume(const QUrl &url);

    // Tempo and key of one file, outside the queue: from the cache when it has them, else
    // measured (one lane) and stored. None when the file cannot be analysed or `stop` is
    // requested. Nothing goes to any stream.
    static std::optional<MusicFacts> analyzeAndStore(const QUrl &url, WaveformCache *cache, std::stop_token stop = {});

private:
    struct Job {
        int id = 0;
        QUrl url;
        Priority priority = Priority::background;
        std::stop_source stop;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    enum class Outcome { done, failed, cancelled };
    struct Work;

    bool isUnsettled(const QUrl &url, Priority priority) const;
    void pump();
    std::optional<std::pair<QUrl, Priority>> nextJob() const;
    void run(int id, QUrl url, Priority priority, std::stop_token stop);
    static Outcome process(const Work &work);

    ResultStream<WaveformUpdate> m_updates{16};
    ResultStream<QUrl> m_ready;
    ResultStream<std::optional<QUrl>> m_activity{1};
    ResultStream<TrackFacts> m_facts;

    mutable std::mutex m_mutex;
    const std::shared_ptr<WaveformCache> m_cache;
    const std::chrono::nanoseconds m_backgroundPause;
    const VolumeLookup m_volumeOf;
    std::optional<QUrl> m_now;
    std::vector<QUrl> m_next;
    std::vector<QUrl> m_background;
    QSet<QUrl> m_settled;
    std::optional<QUrl> m_deliveredNow;
    std::optional<Job> m_current;
    int m_jobCount = 0;
    std::optional<QUrl> m_externalPlayingVolume;
    bool m_easesOnPlayingDrive = true;
    bool m_measuresMusic;
    QSet<QUrl> m_knownMusic;
    std::vector<Worker> m_workers;
    bool m_closing = false;
};

} // namespace moravel
