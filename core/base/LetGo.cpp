/*
 * Runs one background thread that destroys what others hand it. Callers queue objects under the
 * lock and wake serve(), which takes the whole queue at once and empties it with the lock
 * released. The queue and m_busy together tell a waiter whether anything is left.
 */
#include "core/base/LetGo.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace moravel::LetGo {

namespace {

class Thread {
public:
    static Thread &shared()
    {
        // Never destroyed: what is handed over at the process's end goes with the process.
        static Thread *thread = new Thread;
        return *thread;
    }

    void hand(std::unique_ptr<Held> held)
    {
        // Needs no lock: it is set only in the constructor, before shared() returns the object.
        if (!m_running) {
            held.reset(); // no thread to hand it to: the caller lets go of it
            return;
        }
        {
            std::lock_guard guard(m_lock);
            m_queue.push_back(std::move(held));
        }
        m_wake.notify_one();
    }

    void waitUntilDone()
    {
        // Calling this from a held object's destructor would wait forever, as m_busy is then true.
        std::unique_lock guard(m_lock);
        m_done.wait(guard, [this] { return m_queue.empty() && !m_busy; });
    }

private:
    Thread()
    {
        try {
            std::thread([this] { serve(); }).detach();
            m_running = true;
        } catch (const std::system_error &) {
        }
    }

    void serve()
    {
        pthread_setname_np(pthread_self(), "moravel-letgo");
        std::unique_lock guard(m_lock);
        for (;;) {
            m_wake.wait(guard, [this] { return !m_queue.empty(); });
            std::deque<std::unique_ptr<Held>> batch;
            batch.swap(m_queue);
            // Set under the same lock as the swap, or a waiter would take the emptied queue for
            // finished work.
            m_busy = true;
            // Destructors run unlocked, so they may hand over more, and callers are not held up
            // meanwhile.
            guard.unlock();
            while (!batch.empty())
                batch.pop_front(); // in the order handed over
            guard.lock();
            m_busy = false;
            if (m_queue.empty())
                m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::unique_ptr<Held>> m_queue;
    bool m_busy = false;
    bool m_running = false;
};

} // namespace

void hand(std::unique_ptr<Held> held)
{
    Thread::shared().hand(std::move(held));
}

void waitUntilDone()
{
    Thread::shared().waitUntilDone();
}

} // namespace moravel::LetGo
