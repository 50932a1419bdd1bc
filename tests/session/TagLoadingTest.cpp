#include "session/TagLoading.h"

#include "tests/support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <deque>
#include <memory>

using namespace moravel;

namespace {

// Reads that wait until the test runs them, on the test's thread; a reading comes back with
// the next turn of the event loop.
struct ManualReads {
    test::VirtualClock clock;
    QObject context;
    std::deque<ReadPool::Work> waiting;
    std::vector<QUrl> read;
    std::vector<std::vector<TagReading>> batches;
    // The batches applied when the load told it had ended, once per telling.
    std::vector<size_t> endedAfter;
    std::stop_source stop;

    void start(std::vector<QUrl> urls)
    {
        TagLoading::start(
            std::move(urls),
            {
                .read = [this](const QUrl &url) {
                    read.push_back(url);
                    TrackTags tags;
                    tags.title = url.fileName();
                    return tags;
                },
                .run = [this](ReadPool::Work work) { waiting.push_back(std::move(work)); },
                .clock = clock,
                .context = &context,
                .ended = [this] { endedAfter.push_back(batches.size()); },
            },
            [this](std::vector<TagReading> batch) { batches.push_back(std::move(batch)); }, stop.get_token());
    }

    // Runs the oldest waiting read and hands its reading over.
    void finishOne()
    {
        ASSERT_FALSE(waiting.empty());
        ReadPool::Work work = std::move(waiting.front());
        waiting.pop_front();
        work(ReadPool::Job::direct());
        QCoreApplication::processEvents();
    }

    std::vector<size_t> batchSizes() const
    {
        std::vector<size_t> sizes;
        for (const auto &batch : batches)
            sizes.push_back(batch.size());
        return sizes;
    }
};

std::vector<QUrl> files(int count)
{
    std::vector<QUrl> urls;
    for (int i = 0; i < count; ++i)
        urls.push_back(QUrl::fromLocalFile(QString("/music/%1.flac").arg(i)));
    return urls;
}

} // namespace

TEST(TagLoading, anEmptyListReadsAndAppliesNothing)
{
    ManualReads reads;
    reads.start({});
    EXPECT_TRUE(reads.waiting.empty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(reads.batches.empty());
}

TEST(TagLoading, upToEightReadsRunAtOnceAndEachReadingStartsTheNext)
{
    ManualReads five;
    five.start(files(5));
    EXPECT_EQ(five.waiting.size(), 5u) << "all five start at once";

    ManualReads reads;
    const std::vector<QUrl> urls = files(20);
    reads.start(urls);
    EXPECT_EQ(reads.waiting.size(), 8u);
    for (int i = 0; i < 12; ++i) {
        reads.finishOne();
        EXPECT_EQ(reads.waiting.size(), 8u);
    }
    while (!reads.waiting.empty())
        reads.finishOne();
    EXPECT_EQ(reads.read, urls) << "started in list order";
    ASSERT_EQ(reads.batchSizes(), std::vector<size_t>{20});
    EXPECT_EQ(reads.batches[0][3].url, urls[3]);
    EXPECT_EQ(reads.batches[0][3].tags.title, "3.flac");
}

// A read starts the next as it ends, without waiting for the context's thread: a main thread
// busy merging or painting does not hold the readers up.
TEST(TagLoading, aReadStartsTheNextWithoutTheContextsThread)
{
    ManualReads reads;
    const std::vector<QUrl> urls = files(20);
    reads.start(urls);
    for (int i = 0; i < 12; ++i) {
        ReadPool::Work work = std::move(reads.waiting.front());
        reads.waiting.pop_front();
        work(ReadPool::Job::direct());
        EXPECT_EQ(reads.waiting.size(), 8u);
    }
    EXPECT_TRUE(reads.batches.empty()) << "nothing was handed over yet";
    while (!reads.waiting.empty())
        reads.finishOne();
    EXPECT_EQ(reads.read, urls);
}

TEST(TagLoading, readingsAreMergedByTimeHoweverManyArriveMeanwhile)
{
    // Readings finished between clock steps, and the batches the steps close.
    const struct {
        const char *name;
        std::vector<int> finishedPerStep;
        std::vector<size_t> batches;
    } cases[] = {
        {"a fast reader: one batch a quarter second, whatever its size", {400, 900, 5}, {401, 900, 4}},
        {"the clock standing still: one batch at the end of the list", {1305}, {1305}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManualReads reads;
        int total = 0;
        for (int n : c.finishedPerStep)
            total += n;
        reads.start(files(total));
        for (int n : c.finishedPerStep) {
            for (int i = 0; i < n; ++i)
                reads.finishOne();
            reads.clock.advance(0.3);
        }
        EXPECT_TRUE(reads.waiting.empty());
        EXPECT_EQ(reads.batchSizes(), c.batches);
    }
}

// Readings finished while the context's thread is busy are taken in one go, however many: not
// one call on that thread per file.
TEST(TagLoading, readingsFinishedMeanwhileAreTakenTogether)
{
    ManualReads reads;
    reads.start(files(20));
    for (int i = 0; i < 8; ++i) {
        ReadPool::Work work = std::move(reads.waiting.front());
        reads.waiting.pop_front();
        work(ReadPool::Job::direct());
    }
    reads.clock.advance(0.3);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads.batchSizes(), std::vector<size_t>{8});
    while (!reads.waiting.empty())
        reads.finishOne();
    EXPECT_EQ(reads.batchSizes(), (std::vector<size_t>{8, 12}));
    EXPECT_EQ(reads.endedAfter, std::vector<size_t>{2});
}

TEST(TagLoading, aReadingMoreThanAQuarterSecondAfterTheLastCloseClosesTheBatch)
{
    ManualReads reads;
    reads.start(files(12));
    // Slow files: each one after its own wait is merged by itself.
    for (int i = 0; i < 3; ++i) {
        reads.clock.advance(0.3);
        reads.finishOne();
    }
    EXPECT_EQ(reads.batchSizes(), (std::vector<size_t>{1, 1, 1}));
    // Within a quarter second of the last close the batch stays open.
    reads.clock.advance(0.2);
    reads.finishOne();
    reads.finishOne();
    EXPECT_EQ(reads.batches.size(), 3u);
    reads.clock.advance(0.1);
    reads.finishOne();
    EXPECT_EQ(reads.batchSizes(), (std::vector<size_t>{1, 1, 1, 3}));
    // No timer of its own: a partial batch waits for the next reading or the end of the list.
    reads.finishOne();
    reads.clock.advance(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads.batches.size(), 4u);
    while (!reads.waiting.empty())
        reads.finishOne();
    EXPECT_EQ(reads.batchSizes(), (std::vector<size_t>{1, 1, 1, 3, 2, 4}));
    // The end is told once, after the last batch.
    EXPECT_EQ(reads.endedAfter, std::vector<size_t>{6});
}

TEST(TagLoading, stoppingDropsThePendingBatchAndStartsNoFurtherReads)
{
    ManualReads reads;
    reads.start(files(300));
    for (int i = 0; i < 99; ++i)
        reads.finishOne();
    reads.clock.advance(0.3);
    reads.finishOne();
    ASSERT_EQ(reads.batchSizes(), std::vector<size_t>{100});
    for (int i = 0; i < 30; ++i)
        reads.finishOne();

    reads.stop.request_stop();
    const size_t readBefore = reads.read.size();
    // The reads under way end without reading; their readings, if any came, change nothing.
    reads.clock.advance(0.3);
    while (!reads.waiting.empty())
        reads.finishOne();
    EXPECT_EQ(reads.read.size(), readBefore);
    EXPECT_EQ(reads.batchSizes(), std::vector<size_t>{100}) << "the 30 pending readings are not applied";
    EXPECT_TRUE(reads.endedAfter.empty()) << "a stopped load has not ended";
}

TEST(TagLoading, aReadingThatArrivesAfterTheStopEndsTheLoad)
{
    ManualReads reads;
    reads.start(files(20));
    // A read already past its start when the load is stopped still hands its reading over.
    ReadPool::Work first = std::move(reads.waiting.front());
    reads.waiting.pop_front();
    first(ReadPool::Job::direct());
    reads.stop.request_stop();
    QCoreApplication::processEvents();
    while (!reads.waiting.empty())
        reads.finishOne();
    EXPECT_EQ(reads.read.size(), 1u) << "no file is read after the stop";
    EXPECT_TRUE(reads.batches.empty());
}

TEST(TagLoading, nothingIsAppliedOnceTheContextIsGone)
{
    test::VirtualClock clock;
    std::deque<ReadPool::Work> waiting;
    int applied = 0;
    auto context = std::make_unique<QObject>();
    TagLoading::start(
        files(3),
        {
            .read = [](const QUrl &) { return TrackTags(); },
            .run = [&](ReadPool::Work work) { waiting.push_back(std::move(work)); },
            .clock = clock,
            .context = context.get(),
        },
        [&](std::vector<TagReading>) { ++applied; }, {});
    for (auto &work : waiting)
        work(ReadPool::Job::direct());
    context.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, 0);
}
