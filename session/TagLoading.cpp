#include "session/TagLoading.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace moravel::TagLoading {

namespace {

// One load. `urls`, `read`, `run`, the stop token and `nextIndex` are shared with the reads;
// the rest is touched on the context's thread only.
struct Load : std::enable_shared_from_this<Load> {
    const std::vector<QUrl> urls;
    Work work;
    std::function<void(std::vector<TagReading>)> apply;
    std::stop_token stop;
    std::atomic<std::size_t> nextIndex = 0;
    std::size_t received = 0;
    std::vector<TagReading> batch;
    double batchStart = 0;
    bool ended = false;

    Load(std::vector<QUrl> urls, Work work, std::function<void(std::vector<TagReading>)> apply, std::stop_token stop)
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
        if (index >= urls.size())
            return;
        work.run([load = shared_from_this(), index](const ReadPool::Job &job) {
            // A load stopped before this read began reads no more.
            if (load->stop.stop_requested() || job.stop().stop_requested())
                return;
            const QUrl &url = load->urls[index];
            TrackTags tags = load->work.read(url);
            job.deliver(load->work.context, [load, reading = TagReading{url, std::move(tags)}]() mutable {
                load->arrived(std::move(reading));
            });
            if (!load->stop.stop_requested() && !job.stop().stop_requested())
                load->startNext();
        });
    }

    void arrived(TagReading reading)
    {
        if (ended)
            return;
        if (stop.stop_requested()) {
            ended = true;
            batch.clear();
            return;
        }
        ++received;
        batch.push_back(std::move(reading));
        const double now = work.clock.now();
        if (now - batchStart > batchSeconds) {
            apply(std::exchange(batch, {}));
            batchStart = now;
        }
        if (received == urls.size()) {
            ended = true;
            if (!batch.empty())
                apply(std::exchange(batch, {}));
            if (work.ended)
                work.ended();
        }
    }
};

} // namespace

void start(std::vector<QUrl> urls, Work work, std::function<void(std::vector<TagReading>)> apply, std::stop_token stop)
{
    if (urls.empty())
        return;
    auto load = std::make_shared<Load>(std::move(urls), std::move(work), std::move(apply), std::move(stop));
    load->batchStart = load->work.clock.now();
    const std::size_t first = std::min<std::size_t>(readsInFlight, load->urls.size());
    for (std::size_t i = 0; i < first; ++i)
        load->startNext();
}

} // namespace moravel::TagLoading
