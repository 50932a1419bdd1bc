#include "core/base/ReadPool.h"

#include <QMetaObject>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace moravel {

struct ReadPool::Shared {
    struct Entry {
        int priority;
        std::uint64_t order;
        Work work;
    };

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Entry> waiting;
    std::uint64_t started = 0;
    int threads = 0;  // alive
    int idle = 0;     // of them, waiting for work
    int running = 0;  // of them, running work
    int most = 1;
    const char *name = nullptr;
    bool open = true; // false once the pool has gone
    std::stop_source stop;

    // The work to run next, highest priority first, then the earliest; false when the pool
    // has gone.
    bool next(Work &work)
    {
        std::unique_lock guard(lock);
        ++idle;
        changed.wait(guard, [this] { return !open || !waiting.empty(); });
        --idle;
        if (!open) {
            --threads;
            changed.notify_all();
            return false;
        }
        const auto first = std::max_element(waiting.begin(), waiting.end(), [](const Entry &a, const Entry &b) {
            return a.priority < b.priority || (a.priority == b.priority && a.order > b.order);
        });
        work = std::move(first->work);
        waiting.erase(first);
        ++running;
        return true;
    }

    void finished()
    {
        std::lock_guard guard(lock);
        --running;
        changed.notify_all();
    }
};

ReadPool::Job ReadPool::Job::direct()
{
    return Job(std::make_shared<Shared>());
}

std::stop_token ReadPool::Job::stop() const
{
    return m_shared->stop.get_token();
}

void ReadPool::Job::deliver(QObject *context, std::function<void()> reply) const
{
    // Under the lock the pool's end takes: once it has returned, nothing is posted.
    std::lock_guard guard(m_shared->lock);
    if (m_shared->open)
        QMetaObject::invokeMethod(context, std::move(reply), Qt::QueuedConnection);
}

ReadPool::ReadPool(int threads, const char *name)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->most = std::max(1, threads);
    m_shared->name = name;
}

ReadPool::~ReadPool()
{
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->open = false;
        m_shared->waiting.clear();
    }
    m_shared->stop.request_stop();
    m_shared->changed.notify_all();
}

void ReadPool::start(Work work, int priority)
{
    startOn(m_shared, std::move(work), priority);
}

std::function<void(ReadPool::Work)> ReadPool::starter() const
{
    return [shared = m_shared](Work work) { startOn(shared, std::move(work), 0); };
}

void ReadPool::startOn(const std::shared_ptr<Shared> &shared, Work work, int priority)
{
    bool another = false;
    {
        std::lock_guard guard(shared->lock);
        if (!shared->open)
            return;
        shared->waiting.push_back({priority, shared->started++, std::move(work)});
        // A thread more while none is free and the most are not yet running.
        another = shared->idle < int(shared->waiting.size()) && shared->threads < shared->most;
        if (another)
            ++shared->threads;
    }
    if (another) {
        // Detached: nobody waits for it; it ends when the pool has gone and its work is done.
        std::thread([shared] {
            pthread_setname_np(pthread_self(), shared->name);
            Work work;
            while (shared->next(work)) {
                try {
                    work(Job(shared));
                } catch (...) {
                    // Work hands back what it found; what it throws has nowhere to go.
                }
                work = nullptr;
                shared->finished();
            }
        }).detach();
    }
    shared->changed.notify_all();
}

void ReadPool::clear()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->waiting.clear();
}

bool ReadPool::waitForIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_shared->lock);
    return m_shared->changed.wait_for(guard, timeout,
                                      [this] { return m_shared->waiting.empty() && m_shared->running == 0; });
}

} // namespace moravel
