#pragma once

#include "core/analysis/WaveformQueue.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace moravel {

// Brings the analysis queue's four result streams to the thread the reader lives on (the main
// thread) as queued calls: whenever an element is sent, from whatever thread, a drain is posted
// (one for a whole burst), and the drain hands the elements to one receiver in the order they
// were sent across all four streams. A drain hands on only what had arrived when it began and
// posts the next one for the rest, so a flood of results never holds the thread.
//
// Streams that keep only their newest elements (waveform updates, activity) may drop some before
// the drain comes; a kept element may then arrive a little ahead of its place. Elements that were
// waiting when the reader was made come first, stream by stream.
//
// A stream has one reader: making a second one for the same streams takes them over. Destroying
// the reader detaches it at once: nothing reaches the receiver afterwards, and elements not yet
// drained stay in their streams. The receiver may call the queue (what a `schedule` made from a
// receiver call sends comes with the next drain), but must not destroy the reader.
class WaveformQueueReader : public QObject {
    Q_OBJECT

public:
    // One call per element, on the reader's thread.
    class Receiver {
    public:
        virtual ~Receiver() = default;
        // From `updates`: a partial or complete waveform.
        virtual void waveformUpdated(const WaveformUpdate &update) = 0;
        // From `ready`: a file the queue has finished with.
        virtual void fileReady(const QUrl &url) = 0;
        // From `activity`: the file being worked on, none when the queue went idle.
        virtual void activityChanged(const std::optional<QUrl> &url) = 0;
        // From `facts`: loudness, cutoff, tempo and key of a file.
        virtual void factsArrived(const TrackFacts &facts) = 0;
    };

    // Reads the queue's streams; the queue and the receiver must outlive the reader.
    WaveformQueueReader(WaveformQueue &queue, Receiver &receiver, QObject *parent = nullptr);
    WaveformQueueReader(ResultStream<WaveformUpdate> &updates, ResultStream<QUrl> &ready,
                        ResultStream<std::optional<QUrl>> &activity, ResultStream<TrackFacts> &facts,
                        Receiver &receiver, QObject *parent = nullptr);
    ~WaveformQueueReader() override;

    // Hands on what is waiting now, as the posted drain does.
    void drain();

private:
    enum class Stream { updates, ready, activity, facts };
    struct Link;

    void attach(Stream stream);
    bool deliver(Stream stream);
    template<typename T, typename Call>
    void takeBacklog(ResultStream<T> &stream, Call call)
    {
        while (std::optional<T> value = stream.tryReceive())
            m_backlog.push_back([this, call, value = std::move(*value)] { (m_receiver.*call)(value); });
    }

    ResultStream<WaveformUpdate> &m_updates;
    ResultStream<QUrl> &m_ready;
    ResultStream<std::optional<QUrl>> &m_activity;
    ResultStream<TrackFacts> &m_facts;
    Receiver &m_receiver;
    std::shared_ptr<Link> m_link;
    std::vector<std::function<void()>> m_backlog;
};

} // namespace moravel
