#pragma once

#include <QThreadPool>

#include <functional>
#include <stop_token>

namespace moravel {

// Threads of the session for work it waits for the result of (folder scans, cover reads,
// heard-store writes). Each piece of work gets the pool's stop token; when the pool goes it
// asks the work to stop and waits until every piece started has run, so that no work
// outlives the session it reports to. Work that need not finish (a scan) looks at the token;
// work that must (a heard mark) ignores it. Results go back by queued calls.
class WorkerPool {
public:
    // `threads` at a time; with one thread the work runs in the order it was started.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void start(std::function<void(std::stop_token)> work);

private:
    std::stop_source m_stop;
    QThreadPool m_pool;
};

} // namespace moravel
