/*
 * Runs queued work on a private thread pool.
 */
#include "session/WorkerPool.h"

namespace moravel {

WorkerPool::WorkerPool(int threads)
{
    m_pool.setMaxThreadCount(threads);
}

WorkerPool::~WorkerPool()
{
    // Requested before the wait, so work polling its token ends early.
    m_stop.request_stop();
    m_pool.waitForDone();
}

void WorkerPool::start(std::function<void(std::stop_token)> work)
{
    m_pool.start([work = std::move(work), stop = m_stop.get_token()] { work(stop); });
}

} // namespace moravel
