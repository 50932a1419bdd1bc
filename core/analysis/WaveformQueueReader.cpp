#include "core/analysis/WaveformQueueReader.h"

#include <QMetaObject>

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace moravel {

// What the senders' callbacks share with the reader: the order of the sends not yet drained,
// and whether a drain is already posted. `reader` is cleared, under the lock, before the reader
// goes, so that no callback posts to it afterwards.
struct WaveformQueueReader::Link {
    std::mutex mutex;
    WaveformQueueReader *reader = nullptr;
    std::deque<Stream> order;
    bool posted = false;

    // Under the lock.
    void post()
    {
        if (posted || !reader)
            return;
        posted = true;
        WaveformQueueReader *target = reader;
        QMetaObject::invokeMethod(target, [target] { target->drain(); }, Qt::QueuedConnection);
    }
};

WaveformQueueReader::WaveformQueueReader(WaveformQueue &queue, Receiver &receiver, QObject *parent)
    : WaveformQueueReader(queue.updates(), queue.ready(), queue.activity(), queue.facts(), receiver, parent)
{
}

WaveformQueueReader::WaveformQueueReader(ResultStream<WaveformUpdate> &updates, ResultStream<QUrl> &ready,
                                         ResultStream<std::optional<QUrl>> &activity, ResultStream<TrackFacts> &facts,
                                         Receiver &receiver, QObject *parent)
    : QObject(parent)
    , m_updates(updates)
    , m_ready(ready)
    , m_activity(activity)
    , m_facts(facts)
    , m_receiver(receiver)
    , m_link(std::make_shared<Link>())
{
    m_link->reader = this;
    for (Stream stream : {Stream::updates, Stream::ready, Stream::activity, Stream::facts})
        attach(stream);
    // Whatever was sent before the reader existed has no place in the order: it is taken now and
    // handed on first. (What is sent while this runs may be taken too; it then only comes a
    // little early, and its place in the order finds nothing.)
    takeBacklog(m_updates, &Receiver::waveformUpdated);
    takeBacklog(m_facts, &Receiver::factsArrived);
    takeBacklog(m_ready, &Receiver::fileReady);
    takeBacklog(m_activity, &Receiver::activityChanged);
    if (!m_backlog.empty()) {
        std::lock_guard lock(m_link->mutex);
        m_link->post();
    }
}

WaveformQueueReader::~WaveformQueueReader()
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->reader = nullptr;
    }
    m_updates.setOnSend({});
    m_ready.setOnSend({});
    m_activity.setOnSend({});
    m_facts.setOnSend({});
}

void WaveformQueueReader::attach(Stream stream)
{
    auto sent = [link = m_link, stream] {
        std::lock_guard lock(link->mutex);
        link->order.push_back(stream);
        link->post();
    };
    switch (stream) {
    case Stream::updates: m_updates.setOnSend(std::move(sent)); break;
    case Stream::ready: m_ready.setOnSend(std::move(sent)); break;
    case Stream::activity: m_activity.setOnSend(std::move(sent)); break;
    case Stream::facts: m_facts.setOnSend(std::move(sent)); break;
    }
}

bool WaveformQueueReader::deliver(Stream stream)
{
    switch (stream) {
    case Stream::updates:
        if (auto update = m_updates.tryReceive()) {
            m_receiver.waveformUpdated(*update);
            return true;
        }
        break;
    case Stream::ready:
        if (auto url = m_ready.tryReceive()) {
            m_receiver.fileReady(*url);
            return true;
        }
        break;
    case Stream::activity:
        if (auto url = m_activity.tryReceive()) {
            m_receiver.activityChanged(*url);
            return true;
        }
        break;
    case Stream::facts:
        if (auto facts = m_facts.tryReceive()) {
            m_receiver.factsArrived(*facts);
            return true;
        }
        break;
    }
    return false;
}

void WaveformQueueReader::drain()
{
    // What waited before the reader existed comes first, stream by stream.
    for (std::function<void()> &call : std::exchange(m_backlog, {}))
        call();
    // Only the sends there are now: a flood of sends must not keep the thread in here, and what
    // the receiver sends meanwhile comes with the next drain.
    size_t count;
    {
        std::lock_guard lock(m_link->mutex);
        count = m_link->order.size();
    }
    for (size_t i = 0; i < count; ++i) {
        Stream next;
        {
            std::lock_guard lock(m_link->mutex);
            next = m_link->order.front();
            m_link->order.pop_front();
        }
        // Not under the lock: the receiver may send more.
        deliver(next);
    }
    std::lock_guard lock(m_link->mutex);
    m_link->posted = false;
    if (!m_link->order.empty())
        m_link->post();
}

} // namespace moravel
