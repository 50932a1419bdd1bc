#include "session/TagLoading.h"

#include "core/base/LetGo.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace moravel::TagLoading {

namespace {

// One load. `urls`, `read`, `run`, the stop token, `nextIndex` and the handed-over readings
// are shared with the reads; the rest is touched on the context's thread only.
struct Load : std::enable_shared_from_this<Load> {
    const std::shared_ptr<const std::vector<QUrl>> urls;
    Work work;
    std::function<void(std::vector<TagReading>)> apply;
    std::stop_token stop;
    std::atomic<std::size_t> nextIndex = 0;
    // Readings the reads handed over that the context has not taken yet, and whether the
    // context has been asked to look at them. The reads add to the list and ask only when it has
    // not been asked yet; the context takes the whole list once a batch closes. One call on the
    // context's thread for however many readings finished meanwhile, and no reading moved
    // there: a call per reading (50,000 for a big folder) kept the main thread busy for most of
    // a load, and its queue of calls held it for tens of milliseconds at a time.
    std::mutex handedLock;
    std::vector<TagReading> handed;
    bool asked = false;
    // Readings taken by the context.
    std::size_t received = 0;
    double batchStart = 0;
    bool ended = false;

    Load(std::shared_ptr<const std::vector<QUrl>> urls, Work work, std::function<void(std::vector<TagReading>)> apply, std::stop_token stop)
        : urls(std::move(urls))
        , work(std::move(work))
        , apply(std::move(apply))
        , stop(std::move(stop))
    {
    }

    // Each read starts the next as it ends, on its own thread: the readers never wait for the
    // context's thread, however busy it is merging or painting.
    void startNext()
    {
        const std::size_t index = nextIndex++;
        if (index >= urls->size())
            return;
        work.run([load = shared_from_this(), index](const ReadPool::Job &job) {
            // A load stopped before this read began reads no more.
            if (load->stop.stop_requested() || job.stop().stop_requested())
                return;
            const QUrl &url = (*load->urls)[index];
            TagReading reading{url, load->work.read(url)};
            bool ask = false;
            {
                std::lock_guard guard(load->handedLock);
                load->handed.push_back(std::move(reading));
                ask = !std::exchange(load->asked, true);
            }
            if (ask)
                job.deliver(load->work.context, [load] { load->take(); });
            if (!load->stop.stop_requested() && !job.stop().stop_requested())
                load->startNext();
        });
    }

    // Room for every reading still to come, taken from the system and touched only as readings
    // arrive: a list that grew under the lock moved megabytes of readings while the context
    // waited for it (some 25 ms at 50,000 files).
    void reserveRest() { handed.reserve(urls->size() - received); }

    void take()
    {
        if (ended)
            return;
        const double now = work.clock.now();
        std::vector<TagReading> closing;
        bool done = false;
        {
            std::lock_guard guard(handedLock);
            asked = false;
            if (stop.stop_requested()) {
                ended = true;
                // A stopped load's readings may be a whole folder's: freed elsewhere.
                LetGo::later(std::exchange(handed, {}));
                return;
            }
            const std::size_t count = received + handed.size();
            done = count >= urls->size();
            if (done || now - batchStart > batchSeconds) {
                closing.swap(handed);
                received = count;
                reserveRest();
            }
        }
        if (!closing.empty()) {
            apply(std::move(closing));
            batchStart = now;
        }
        if (done) {
            ended = true;
            if (work.ended)
                work.ended();
        }
    }
};

} // namespace

void start(std::vector<QUrl> urls, Work work, std::function<void(std::vector<TagReading>)> apply, std::stop_token stop)
{
    start(std::make_shared<const std::vector<QUrl>>(std::move(urls)), std::move(work), std::move(apply), std::move(stop));
}

void start(std::shared_ptr<const std::vector<QUrl>> urls, Work work,
           std::function<void(std::vector<TagReading>)> apply, std::stop_token stop)
{
    if (!urls || urls->empty())
        return;
    auto load = std::make_shared<Load>(std::move(urls), std::move(work), std::move(apply), std::move(stop));
    load->batchStart = load->work.clock.now();
    load->reserveRest();
    const std::size_t first = std::min<std::size_t>(readsInFlight, load->urls->size());
    for (std::size_t i = 0; i < first; ++i)
        load->startNext();
}

} // namespace moravel::TagLoading
