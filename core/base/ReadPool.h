#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace moravel {

// Threads for reading files (tags, covers, audio) that the end of their owner does not wait
// for. A read of a file on a drive that stopped answering may not end for minutes, and the
// program's end must never wait for it: when the pool goes it asks the work under way to
// stop, drops what has not started and returns at once. The work under way ends on its own
// (at the process's end at the latest), and nothing it hands back is delivered any more.
//
// Work runs in the order of its priority (higher first), then in the order it was started.
// The pool's own functions belong to one thread; a job's may be called from its work.
class ReadPool {
public:
    struct Shared;

    // What a piece of work is given.
    class Job {
    public:
        explicit Job(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
        // A job of no pool, for work run in place: never stopped, always delivering.
        static Job direct();
        // Stopped when the pool goes.
        std::stop_token stop() const;
        // Runs `reply` on `context`'s thread, from its event loop; never once the pool has
        // gone (and never after `context` has gone, as every queued call).
        void deliver(QObject *context, std::function<void()> reply) const;

    private:
        std::shared_ptr<Shared> m_shared;
    };

    using Work = std::function<void(const Job &)>;

    // At most `threads` pieces of work at a time, on threads named `name` (at most 15 bytes),
    // so that a look at the process's threads tells what each is for.
    ReadPool(int threads, const char *name);
    ~ReadPool();
    ReadPool(const ReadPool &) = delete;
    ReadPool &operator=(const ReadPool &) = delete;

    void start(Work work, int priority = 0);
    // `start` for any thread, the pool's own work included, for as long as the pool lives:
    // once it has gone, what is started is dropped.
    std::function<void(Work)> starter() const;
    // Drops the work not started yet.
    void clear();
    // Whether no work waits or runs, waiting up to `timeout` for that (for tests).
    bool waitForIdle(std::chrono::milliseconds timeout) const;

private:
    static void startOn(const std::shared_ptr<Shared> &shared, Work work, int priority);

    std::shared_ptr<Shared> m_shared;
};

} // namespace moravel
