#include "core/base/ParallelParts.h"

#include <chrono>
#include <condition_variable>

#include <pthread.h>
#include <unistd.h>

namespace moravel::ParallelParts::Kept {

namespace {

class Helpers {
public:
    static Helpers &shared()
    {
        // Never destroyed: the threads wait until the process ends.
        static Helpers *helpers = new Helpers;
        return *helpers;
    }

    bool lend(int count, void (*job)(void *), void *context)
    {
        // A child forked from this process has none of its threads, and perhaps a lock one of
        // them held.
        if (getpid() != m_process)
            return false;
        std::unique_lock guard(m_lock);
        if (m_lent)
            return false;
        // Started when first asked for, so that a process that never runs parts in parallel
        // has none.
        for (int i = m_threads; i < processors() - 1; ++i) {
            try {
                std::thread([this] { serve(); }).detach();
                ++m_threads;
            } catch (const std::system_error &) {
                break;
            }
        }
        if (m_threads == 0)
            return false;
        m_lent = true;
        m_job = job;
        m_context = context;
        m_wanted = std::min(count, m_threads);
        guard.unlock();
        m_wake.notify_all();
        return true;
    }

    void setPause(std::chrono::milliseconds pause)
    {
        std::lock_guard guard(m_lock);
        m_pause = pause;
    }

    void takeBack()
    {
        std::unique_lock guard(m_lock);
        m_wanted = 0;
        m_done.wait(guard, [this] { return m_inJob == 0; });
        m_lent = false;
    }

private:
    void serve()
    {
        pthread_setname_np(pthread_self(), "moravel-parts");
        std::unique_lock guard(m_lock);
        for (;;) {
            // Kept while work comes in bursts (the runs of one grouping, keys typed into the
            // filter); after a pause the thread ends, and its pool goes back to the others.
            if (!m_wake.wait_for(guard, m_pause, [this] { return m_wanted > 0; })) {
                --m_threads;
                return;
            }
            --m_wanted;
            ++m_inJob;
            void (*job)(void *) = m_job;
            void *context = m_context;
            guard.unlock();
            job(context);
            guard.lock();
            if (--m_inJob == 0)
                m_done.notify_all();
        }
    }

    const pid_t m_process = getpid();
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::chrono::milliseconds m_pause{250};
    int m_threads = 0;
    bool m_lent = false;
    void (*m_job)(void *) = nullptr;
    void *m_context = nullptr;
    int m_wanted = 0; // threads the job still asks for
    int m_inJob = 0;  // threads in the job now
};

} // namespace

bool lend(int helpers, void (*job)(void *), void *context)
{
    return Helpers::shared().lend(helpers, job, context);
}

void takeBack()
{
    Helpers::shared().takeBack();
}

void setPause(std::chrono::milliseconds pause)
{
    Helpers::shared().setPause(pause);
}

} // namespace moravel::ParallelParts::Kept
