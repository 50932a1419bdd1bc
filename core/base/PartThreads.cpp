#include "core/base/PartThreads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <pthread.h>

namespace moravel::PartThreads {

namespace {

// One call's parts, shared by the caller and the threads that come to help.
struct Job {
    int parts = 0;
    void (*call)(void *, int) = nullptr;
    void *context = nullptr;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};

    std::mutex lock;
    std::condition_variable idle;
    // Helpers at work; once the caller is done with its own parts, no more join.
    int helping = 0;
    bool closed = false;
    std::exception_ptr failure;

    // Takes parts until none is left.
    void work()
    {
        for (;;) {
            const int part = next.fetch_add(1);
            if (part >= parts || failed.load())
                return;
            try {
                call(context, part);
            } catch (...) {
                std::lock_guard guard(lock);
                if (!failure)
                    failure = std::current_exception();
                failed.store(true);
            }
        }
    }

    // A kept thread's turn: it joins unless the caller has finished already, which also means
    // the work it would call may be gone.
    void help()
    {
        {
            std::lock_guard guard(lock);
            if (closed)
                return;
            ++helping;
        }
        work();
        std::lock_guard guard(lock);
        if (--helping == 0 && closed)
            idle.notify_all();
    }

    // The caller's turn, after which no helper joins; returns once the helpers are done.
    void finish()
    {
        work();
        std::unique_lock guard(lock);
        closed = true;
        idle.wait(guard, [this] { return helping == 0; });
    }
};

class Threads {
public:
    static Threads &shared()
    {
        // Never destroyed: its threads wait for work until the process ends, and a caller that
        // outlives static destruction still finds them.
        static Threads *threads = new Threads;
        return *threads;
    }

    int count() const { return m_count; }

    // Asks up to `helpers` kept threads to join the job.
    void offer(const std::shared_ptr<Job> &job, int helpers)
    {
        {
            std::lock_guard guard(m_lock);
            for (int i = 0; i < helpers; ++i)
                m_queue.push_back(job);
        }
        if (helpers == 1)
            m_wake.notify_one();
        else
            m_wake.notify_all();
    }

private:
    Threads()
    {
        const int wanted = int(std::max(2u, std::thread::hardware_concurrency())) - 1;
        for (int i = 0; i < wanted; ++i) {
            try {
                std::thread([this] { serve(); }).detach();
                ++m_count;
            } catch (const std::system_error &) {
                break; // the threads there are do the work
            }
        }
    }

    void serve()
    {
        pthread_setname_np(pthread_self(), "moravel-parts");
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock guard(m_lock);
                m_wake.wait(guard, [this] { return !m_queue.empty(); });
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            job->help();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    // Jobs offered and not taken yet; a job already finished is dropped when taken.
    std::deque<std::shared_ptr<Job>> m_queue;
    int m_count = 0;
};

} // namespace

int threads()
{
    return Threads::shared().count() + 1;
}

void runParts(int parts, void (*call)(void *context, int part), void *context)
{
    if (parts <= 0)
        return;
    if (parts == 1) {
        call(context, 0);
        return;
    }
    auto job = std::make_shared<Job>();
    job->parts = parts;
    job->call = call;
    job->context = context;
    Threads &threads = Threads::shared();
    threads.offer(job, std::min(parts - 1, threads.count()));
    job->finish();
    if (job->failure)
        std::rethrow_exception(job->failure);
}

} // namespace moravel::PartThreads
