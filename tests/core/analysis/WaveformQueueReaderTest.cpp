/*
 * Sends files, updates and facts through the four result streams and checks which receiver calls
 * come out, in what order and on which thread. A test sends from its own or a worker thread, and
 * Recorder writes the calls down as short strings to compare. Delivery goes through the main
 * thread's event loop, so tests spin it with awaitCalls; only a direct drain() delivers at once.
 * Streams and recorder are declared before the reader, so they outlive it.
 */
#include "core/analysis/WaveformQueueReader.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace moravel;

namespace {

QUrl file(const char *name)
{
    return QUrl::fromLocalFile(QString("/music/") + name);
}

QString nameOf(const QUrl &url)
{
    return url.fileName();
}

// The streams as the queue makes them: the newest 16 updates, the newest activity, every
// ready file and every fact.
struct Streams {
    ResultStream<WaveformUpdate> updates{16};
    ResultStream<QUrl> ready;
    ResultStream<std::optional<QUrl>> activity{1};
    ResultStream<TrackFacts> facts;
};

// Writes down every call, and whether it came on the main thread.
class Recorder : public WaveformQueueReader::Receiver {
public:
    void waveformUpdated(const WaveformUpdate &update) override { note("update " + nameOf(update.url)); }
    void fileReady(const QUrl &url) override { note("ready " + nameOf(url)); }
    void activityChanged(const std::optional<QUrl> &url) override { note("activity " + (url ? nameOf(*url) : "none")); }
    void factsArrived(const TrackFacts &facts) override { note("facts " + nameOf(facts.url)); }

    QStringList calls;
    // Once true it stays true, so a single call on another thread is enough to fail the test.
    bool offMainThread = false;
    // Runs inside the delivery, after the call is written down, so a test can send while the
    // reader is still handing out values.
    std::function<void(const QString &)> onCall;

private:
    void note(const QString &call)
    {
        offMainThread = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        calls << call;
        if (onCall)
            onCall(call);
    }
};

// Returns as soon as count calls are in and can leave more behind, so callers compare the whole
// list afterwards.
bool awaitCalls(const Recorder &recorder, qsizetype count)
{
    // Generous: only a safety net for a busy machine.
    return QTest::qWaitFor([&] { return recorder.calls.size() >= count; }, 30000);
}

} // namespace

TEST(WaveformQueueReader, bringsEverySendToTheMainThreadInTheOrderOfSending)
{
    Streams s;
    Recorder recorder;
    WaveformQueueReader reader(s.updates, s.ready, s.activity, s.facts, recorder);
    QStringList sent;
    // Twelve rounds stay below the 16 updates the stream keeps, so none is dropped even if nothing
    // is read until the end. Only the worker writes sent, and it is read after the join, so it
    // needs no lock.
    std::thread worker([&] {
        for (int i = 0; i < 12; ++i) {
            const QString name = QString("t%1.mp3").arg(i);
            const QUrl url = QUrl::fromLocalFile("/music/" + name);
            s.updates.send({url, {}});
            s.facts.send({url, std::nullopt, std::nullopt, std::nullopt});
            s.ready.send(url);
            sent << "update " + name << "facts " + name << "ready " + name;
        }
    });
    worker.join();
    ASSERT_TRUE(awaitCalls(recorder, sent.size()));
    // One more turn of the event loop lets a surplus call show up before the lists are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.calls, sent);
    EXPECT_FALSE(recorder.offMainThread);
}

TEST(WaveformQueueReader, aStreamThatKeepsOnlyItsNewestGivesThatOnce)
{
    Streams s;
    Recorder recorder;
    WaveformQueueReader reader(s.updates, s.ready, s.activity, s.facts, recorder);
    s.activity.send(file("a.mp3"));
    s.activity.send(file("b.mp3"));
    s.ready.send(file("a.mp3"));
    // An empty optional is a value here, not an absent one: it replaces b.mp3 and arrives as
    // "activity none".
    s.activity.send(std::nullopt);
    ASSERT_TRUE(awaitCalls(recorder, 2));
    QCoreApplication::processEvents();
    // The first activity's place in the order is taken by the newest, the only one kept.
    EXPECT_EQ(recorder.calls, QStringList({"activity none", "ready a.mp3"}));
}

TEST(WaveformQueueReader, whatTheReceiverSendsComesWithTheNextDrain)
{
    Streams s;
    Recorder recorder;
    WaveformQueueReader reader(s.updates, s.ready, s.activity, s.facts, recorder);
    // As a session does when a finished file makes it plan anew: the queue reports its next job.
    recorder.onCall = [&](const QString &call) {
        if (call == "ready a.mp3")
            s.activity.send(file("b.mp3"));
    };
    s.ready.send(file("a.mp3"));
    s.facts.send({file("a.mp3"), -9.0, std::nullopt, std::nullopt});
    // Called directly, without the event loop. The activity sent from onCall during this drain
    // must wait for a later one, so only two calls are there afterwards.
    reader.drain();
    EXPECT_EQ(recorder.calls, QStringList({"ready a.mp3", "facts a.mp3"}));
    ASSERT_TRUE(awaitCalls(recorder, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.calls, QStringList({"ready a.mp3", "facts a.mp3", "activity b.mp3"})) << "nothing twice";
}

TEST(WaveformQueueReader, deliversWhatWaitedBeforeItWasMade)
{
    Streams s;
    s.ready.send(file("a.mp3"));
    s.ready.send(file("b.mp3"));
    s.activity.send(file("c.mp3"));
    Recorder recorder;
    WaveformQueueReader reader(s.updates, s.ready, s.activity, s.facts, recorder);
    EXPECT_TRUE(recorder.calls.isEmpty()) << "only through the event loop";
    ASSERT_TRUE(awaitCalls(recorder, 3));
    // The order across streams holds even for values sent before the reader existed.
    EXPECT_EQ(recorder.calls, QStringList({"ready a.mp3", "ready b.mp3", "activity c.mp3"}));
}

TEST(WaveformQueueReader, nothingArrivesOnceTheReaderIsGone)
{
    Streams s;
    Recorder recorder;
    // Held by pointer so that it can be destroyed while the worker goes on sending.
    auto reader = std::make_unique<WaveformQueueReader>(s.updates, s.ready, s.activity, s.facts, recorder);
    std::atomic<bool> stop{false};
    std::atomic<int> sends{0};
    std::thread worker([&] {
        while (!stop) {
            s.facts.send({file("x.mp3"), std::nullopt, std::nullopt, std::nullopt});
            ++sends;
        }
    });
    ASSERT_TRUE(awaitCalls(recorder, 100));
    reader.reset();
    const qsizetype received = recorder.calls.size();
    const int sentBefore = sends;
    // Over a thousand more sends, with the event loop running meanwhile, give a late delivery
    // ample chance to be counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sends > sentBefore + 1000; }, 30000));
    QCoreApplication::processEvents();
    stop = true;
    worker.join();
    EXPECT_EQ(recorder.calls.size(), received);
}
