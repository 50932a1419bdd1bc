/*
 * Runs the analysis queue on small generated files and reads the outcome from its result streams
 * and the cache. A test hands over a plan with schedule, waits for files to be reported ready,
 * then drains updates and facts without waiting. That order matters, because a drain sees only
 * what was sent before it. Where a test claims that no further file is ready, it first awaits a
 * report on the activity stream. Several tests use two queues in turn on one cache, to see what
 * the second takes from the work of the first.
 */
#include "core/analysis/WaveformQueue.h"

#include "core/analysis/WaveformCache.h"
#include "core/files/Fingerprint.h"
#include "tests/support/FloatWav.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UtcMoment.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <chrono>
#include <cmath>

using namespace moravel;
using test::utcMoment;
using moravel::test::TempFolder;
using namespace std::chrono_literals;

namespace {

// The longest a single wait may last before the test fails; in nextReady each file gets the full
// time anew.
constexpr auto patience = 20s;

// A short stereo tone whose level makes its bytes, and so its fingerprint, its own.
QUrl tone(TempFolder &dir, const QString &name, float level)
{
    // Two tones of one level would have the same bytes and share a cache entry, so files used
    // together in a test need different levels.
    return QUrl::fromLocalFile(test::writeFloatWav(dir.path(name), 8000, 2, 4000, [level](std::int64_t f, int) {
        return level * float(std::sin(double(f) * 0.3));
    }));
}

// Throws when patience runs out, so callers can use the result unchecked and a missing report ends
// the test.
template<typename T>
T next(ResultStream<T> &stream)
{
    auto value = stream.receive(patience);
    if (!value)
        throw std::runtime_error("nothing arrived");
    return std::move(*value);
}

// Takes exactly count reports in order of arrival; a surplus one stays in the stream for a later
// check.
std::vector<QUrl> nextReady(WaveformQueue &queue, int count)
{
    std::vector<QUrl> urls;
    for (int i = 0; i < count; ++i)
        urls.push_back(next(queue.ready()));
    return urls;
}

// Waits until the queue reports work on `url` (or idleness, for none).
void awaitActivity(WaveformQueue &queue, const std::optional<QUrl> &url)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        // The outer optional says whether a report came within 100 ms, the inner one names the
        // file or idleness. Testing the outer one first keeps a timeout from passing for idleness.
        // Reports on other files are taken out and lost.
        if (auto value = queue.activity().receive(100ms); value && *value == url)
            return;
    }
    throw std::runtime_error("the queue never got there");
}

// Never waits, so it tells something only after a ready or activity report has shown that the
// values were sent.
template<typename T>
std::vector<T> drain(ResultStream<T> &stream)
{
    std::vector<T> values;
    while (auto value = stream.tryReceive())
        values.push_back(std::move(*value));
    return values;
}

// Partial waveforms are dropped, so the result does not depend on how many a file sends while it
// is decoded. The stream is empty afterwards.
std::vector<QUrl> completeUpdateUrls(WaveformQueue &queue)
{
    std::vector<QUrl> urls;
    for (const WaveformUpdate &update : drain(queue.updates())) {
        if (update.waveform.isComplete())
            urls.push_back(update.url);
    }
    return urls;
}

std::vector<QUrl> factUrls(WaveformQueue &queue)
{
    std::vector<QUrl> urls;
    for (const TrackFacts &facts : drain(queue.facts()))
        urls.push_back(facts.url);
    return urls;
}

double lastPlayed(WaveformCache &cache, const QString &fingerprint)
{
    return cache.database().read([&](SQLite::Database &db) {
        SQLite::Statement q(db, "SELECT lastPlayed FROM waveform WHERE fingerprint = ?");
        q.bind(1, fingerprint.toStdString());
        // A missing row gives -1 and a null column reads as 0, so neither can pass the checks for
        // a value above 1e9.
        return q.executeStep() ? q.getColumn(0).getDouble() : -1.0;
    });
}

// Every file on one external drive, so background work on it waits its pause.
std::optional<QUrl> oneExternalDrive(const QUrl &) { return QUrl::fromLocalFile("/media/me/Drive"); }

} // namespace

TEST(WaveformQueue, priorityHasRawValues)
{
    EXPECT_EQ(WaveformQueue::priorityFromRawValue(0), WaveformQueue::Priority::background);
    EXPECT_EQ(WaveformQueue::priorityFromRawValue(2), WaveformQueue::Priority::now);
    // A number outside the range gives nothing rather than some priority.
    EXPECT_FALSE(WaveformQueue::priorityFromRawValue(3));
    EXPECT_LT(WaveformQueue::Priority::next, WaveformQueue::Priority::now);
}

TEST(WaveformQueue, playingTrackFirstThenTheNextOnesThenTheRest)
{
    TempFolder dir;
    const QUrl a = tone(dir, "a.wav", 0.1f), b = tone(dir, "b.wav", 0.2f), c = tone(dir, "c.wav", 0.3f),
               d = tone(dir, "d.wav", 0.4f), e = tone(dir, "e.wav", 0.5f);
    auto cache = std::make_shared<WaveformCache>(QUrl::fromLocalFile(dir.path("cache/waveforms.sqlite")));
    // The 30 ms are the pause of background work on an external drive; false leaves music
    // measuring off.
    WaveformQueue queue(cache, 30ms, false);
    // The arguments are the playing file, the next ones, the background ones, whether background
    // work is eased, and the files whose music is already known from their tags.
    queue.schedule(a, {b, c}, {d, e}, true, {});

    EXPECT_EQ(nextReady(queue, 5), (std::vector<QUrl>{a, b, c, d, e}));
    // Idleness has to come before the drains, so that the results of the last file are in as well.
    awaitActivity(queue, std::nullopt);
    EXPECT_EQ(completeUpdateUrls(queue), (std::vector<QUrl>{a, b, c})) << "background work sends no waveforms";
    EXPECT_EQ(factUrls(queue), (std::vector<QUrl>{a, b, c, d, e}));
    EXPECT_EQ(cache->stats().count, 5);
    const auto stored = cache->waveform(Fingerprint::of(b));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->loudness);
    EXPECT_FALSE(cache->music(Fingerprint::of(b))) << "music measuring is off";
}

TEST(WaveformQueue, aCachedTrackIsServedWithoutDecoding)
{
    TempFolder dir;
    // Not audio at all: whatever arrives for it comes from the cache.
    const QUrl file = QUrl::fromLocalFile(dir.write("cached.mp3", QByteArray(70000, 'q')));
    const QString fingerprint = Fingerprint::of(file);
    auto cache = std::make_shared<WaveformCache>();
    Waveform waveform(2);
    waveform.filled.assign(Waveform::columnCount, true);
    waveform.maxs[0][5] = 0.5f;
    waveform.loudness = -11;
    waveform.cutoff = 19000;
    const MusicFacts music{124, 0.8, CamelotKey{5, CamelotKey::Mode::b}, 0.7, {}};
    cache->store(waveform, fingerprint, utcMoment(100));
    cache->storeMusic(fingerprint, music);

    WaveformQueue queue(cache, 30ms, true);
    queue.schedule(file, {}, {}, true, {});
    EXPECT_EQ(next(queue.ready()), file);
    const auto updates = drain(queue.updates());
    ASSERT_EQ(updates.size(), 1u);
    // Compared with what the cache gives back, not with the waveform built above: the stored form
    // is normalised to its peak, so the values may differ.
    EXPECT_EQ(updates[0].waveform, *cache->waveform(fingerprint));
    const auto facts = drain(queue.facts());
    ASSERT_EQ(facts.size(), 1u);
    // Loudness, cutoff and music are all cached, so they come together in one record.
    EXPECT_EQ(facts[0], (TrackFacts{file, -11, 19000, music}));
    // The row was stored with moment 100, so only a touch with the present time can bring it above
    // 1e9.
    EXPECT_GT(lastPlayed(*cache, fingerprint), 1e9) << "served as the playing track: touched";
}

TEST(WaveformQueue, backgroundWorkGetsOnlyTheCachedLevels)
{
    TempFolder dir;
    const QUrl a = tone(dir, "a.wav", 0.3f);
    auto cache = std::make_shared<WaveformCache>();
    {
        // This queue ends with the block; the cache is all it leaves to the second one.
        WaveformQueue first(cache, 30ms, false);
        first.schedule(std::nullopt, {}, {a}, true, {});
        next(first.ready());
    }
    const auto levels = cache->levels(Fingerprint::of(a));
    ASSERT_TRUE(levels);
    WaveformQueue queue(cache, 30ms, false);
    queue.schedule(std::nullopt, {}, {a}, true, {});
    EXPECT_EQ(next(queue.ready()), a);
    // Even a waveform that lies ready in the cache is not sent for a background file.
    EXPECT_TRUE(drain(queue.updates()).empty());
    EXPECT_EQ(drain(queue.facts()), (std::vector<TrackFacts>{{a, levels->loudness, levels->cutoff, std::nullopt}}));
}

TEST(WaveformQueue, aNewPlayingTrackPreemptsAnyOtherJob)
{
    TempFolder dir;
    const QUrl a = tone(dir, "a.wav", 0.1f), b = tone(dir, "b.wav", 0.2f), slow = tone(dir, "slow.wav", 0.3f);
    auto cache = std::make_shared<WaveformCache>();
    {
        // A background file on the playing track's drive waits its pause after every block:
        // here long enough to be running whenever we look.
        WaveformQueue queue(cache, 1h, false, oneExternalDrive);
        queue.schedule(a, {}, {slow}, true, {});
        EXPECT_EQ(next(queue.ready()), a);
        // Without this wait b could be scheduled before slow has started, and there would be no
        // running job to pre-empt.
        awaitActivity(queue, slow);

        queue.schedule(b, {}, {slow}, true, {});
        EXPECT_EQ(next(queue.ready()), b) << "the new playing track did not wait for the background job";
        // Work on slow is seen again, which shows that the queue went back to it after b.
        awaitActivity(queue, slow);
        EXPECT_FALSE(queue.ready().tryReceive()) << "the pre-empted job is taken again, not reported";
        // Leaving ends the paused job at once.
    }
    // The job was cut short twice, by b and by the end of the queue, and neither time was a
    // partial result stored.
    EXPECT_FALSE(cache->contains(Fingerprint::of(slow)));

    WaveformQueue eased(cache, 1h, false, oneExternalDrive);
    eased.schedule(a, {}, {slow}, false, {});
    // With a pause of an hour and a patience of 20 seconds, slow can arrive in time only if it is
    // not paused at all.
    EXPECT_EQ(nextReady(eased, 2), (std::vector<QUrl>{a, slow})) << "no pause while easing is off";

    WaveformQueue internal(cache, 1h, false, [](const QUrl &) { return std::optional<QUrl>(); });
    internal.schedule(b, {}, {slow}, true, {});
    EXPECT_EQ(nextReady(internal, 2), (std::vector<QUrl>{b, slow})) << "no pause on an internal drive";
}

TEST(WaveformQueue, aFileThatCannotBeAnalysedIsSettledAndNotRetried)
{
    TempFolder dir;
    const QUrl broken = QUrl::fromLocalFile(dir.write("broken.flac", QByteArray(3000, 'x')));
    // The two failures differ: broken can be read but holds no audio, while missing has no bytes
    // to read.
    const QUrl missing = QUrl::fromLocalFile(dir.path("gone.wav"));
    const QUrl good = tone(dir, "good.wav", 0.2f);
    auto cache = std::make_shared<WaveformCache>();
    WaveformQueue queue(cache, 30ms, false);

    queue.schedule(broken, {missing}, {}, true, {});
    // Failed files are reported too, so ready means that the queue is done with a file, not that a
    // waveform exists.
    EXPECT_EQ(nextReady(queue, 2), (std::vector<QUrl>{broken, missing}));
    awaitActivity(queue, std::nullopt);
    EXPECT_TRUE(drain(queue.updates()).empty());
    EXPECT_TRUE(drain(queue.facts()).empty());
    EXPECT_EQ(cache->stats().count, 0);

    // Asked for again, they are not worked on: the next file reported is the new one.
    queue.schedule(broken, {missing}, {good}, true, {});
    EXPECT_EQ(next(queue.ready()), good);
    awaitActivity(queue, std::nullopt);
    EXPECT_FALSE(queue.ready().tryReceive());

    // Switching music measuring on visits every wanted file again.
    queue.setMeasuresMusic(true);
    // The plan last given is still in force, so the reports follow its order: playing, next,
    // background.
    EXPECT_EQ(nextReady(queue, 3), (std::vector<QUrl>{broken, missing, good}));
}

TEST(WaveformQueue, aPlayingTrackComesBackFromTheCache)
{
    TempFolder dir;
    const QUrl a = tone(dir, "a.wav", 0.1f), b = tone(dir, "b.wav", 0.2f), z = tone(dir, "z.wav", 0.3f);
    auto cache = std::make_shared<WaveformCache>();
    WaveformQueue queue(cache, 30ms, false);
    queue.schedule(a, {}, {}, true, {});
    EXPECT_EQ(next(queue.ready()), a);
    const QString fingerprint = Fingerprint::of(a);
    // Sets the time back, so that the check after the return to a can tell a new touch from the
    // first one.
    cache->touch(fingerprint, utcMoment(100));

    queue.schedule(b, {}, {}, true, {});
    EXPECT_EQ(next(queue.ready()), b);
    // Discards what a and b have sent so far, so the single update counted below belongs to the
    // return of a.
    drain(queue.updates());
    queue.schedule(a, {}, {}, true, {});
    EXPECT_EQ(next(queue.ready()), a);
    const auto updates = drain(queue.updates());
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].waveform, *cache->waveform(fingerprint));
    EXPECT_GT(lastPlayed(*cache, fingerprint), 1e9);

    // The same playing track again, already delivered: nothing to do for it.
    queue.schedule(a, {}, {z}, true, {});
    // The playing track goes first, so if a were served again it would be reported before z.
    EXPECT_EQ(next(queue.ready()), z);
    // Nor for a file finished in the background that later comes next.
    queue.schedule(a, {z, b}, {}, true, {});
    // z was settled in the background and b as an earlier playing track; moving into the next ones
    // reopens neither.
    awaitActivity(queue, std::nullopt);
    EXPECT_FALSE(queue.ready().tryReceive());
}

// A file that left the playlist and came back is served again, from the cache, under the plan
// in force: no new plan is needed, and files not forgotten stay settled.
TEST(WaveformQueue, aForgottenFileIsServedAgainFromTheCache)
{
    TempFolder dir;
    const QUrl a = tone(dir, "a.wav", 0.1f), b = tone(dir, "b.wav", 0.2f), playing = tone(dir, "p.wav", 0.3f);
    auto cache = std::make_shared<WaveformCache>();
    WaveformQueue queue(cache, 30ms, false);
    queue.schedule(playing, {a}, {b}, true, {});
    EXPECT_EQ(nextReady(queue, 3), (std::vector<QUrl>{playing, a, b}));
    awaitActivity(queue, std::nullopt);
    const auto levels = cache->levels(Fingerprint::of(b));
    ASSERT_TRUE(levels);
    // Emptied so that the facts counted below come from the forgotten files alone.
    drain(queue.facts());
    drain(queue.updates());

    queue.forgetSettled({b, playing});
    // The order is that of the plan, not of the list passed to forgetSettled: the playing track
    // comes before the background file b.
    EXPECT_EQ(nextReady(queue, 2), (std::vector<QUrl>{playing, b}));
    awaitActivity(queue, std::nullopt);
    const std::vector<TrackFacts> facts = drain(queue.facts());
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[1], (TrackFacts{b, levels->loudness, levels->cutoff, std::nullopt}));
    EXPECT_FALSE(queue.ready().tryReceive()) << "a file not forgotten stays settled";

    // Forgetting what no plan wants starts nothing.
    queue.schedule(std::nullopt, {}, {}, true, {});
    queue.forgetSettled({a});
    awaitActivity(queue, std::nullopt);
    EXPECT_FALSE(queue.ready().tryReceive());
}

TEST(WaveformQueue, measuresMissingMusicOfACachedWaveformWithoutRewritingIt)
{
    TempFolder dir;
    const QUrl a = tone(dir, "a.wav", 0.4f);
    const QString fingerprint = Fingerprint::of(a);
    auto cache = std::make_shared<WaveformCache>();
    {
        WaveformQueue unmeasured(cache, 30ms, false);
        // Measuring is off here, which leaves a cached waveform without music for the second queue
        // to complete.
        unmeasured.schedule(a, {}, {}, true, {});
        next(unmeasured.ready());
    }
    // A marker: a row written anew would carry another time, so finding 5 at the end shows that it
    // was left alone.
    cache->database().write([&](SQLite::Database &db) { db.exec("UPDATE waveform SET created = 5"); });
    const auto cached = cache->waveform(fingerprint);
    ASSERT_TRUE(cached);
    ASSERT_FALSE(cache->music(fingerprint));

    WaveformQueue queue(cache, 30ms, true);
    queue.schedule(a, {}, {}, true, {});
    EXPECT_EQ(next(queue.ready()), a);
    const auto updates = drain(queue.updates());
    ASSERT_EQ(updates.size(), 1u) << "only the cached waveform";
    EXPECT_EQ(updates[0].waveform, *cached);
    const auto facts = drain(queue.facts());
    // The cached levels are sent first, without waiting for the measuring; the second record
    // repeats them and adds the music.
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0], (TrackFacts{a, cached->loudness, cached->cutoff, std::nullopt}));
    EXPECT_EQ(facts[1].loudness, cached->loudness);
    ASSERT_TRUE(facts[1].music);
    // Four of the five music fields are compared with what was sent; the fifth is expected to come
    // back from the cache empty.
    EXPECT_EQ(cache->music(fingerprint), (MusicFacts{facts[1].music->bpm, facts[1].music->bpmConfidence,
                                                     facts[1].music->key, facts[1].music->keyConfidence, {}}));
    EXPECT_EQ(cache->database().read([](SQLite::Database &db) { return db.execAndGet("SELECT created FROM waveform").getDouble(); }),
              5) << "the waveform row is not rewritten";

    // Known from the tags: not measured.
    const QUrl b = tone(dir, "b.wav", 0.5f);
    queue.schedule(b, {}, {}, true, {b});
    EXPECT_EQ(next(queue.ready()), b);
    EXPECT_FALSE(cache->music(Fingerprint::of(b)));
}

TEST(WaveformQueue, withoutACacheEveryJobAnalysesAndNothingIsMeasured)
{
    TempFolder dir;
    const QUrl a = tone(dir, "a.wav", 0.1f), b = tone(dir, "b.wav", 0.2f);
    // A null cache is allowed: files are decoded and their loudness reported, but music stays
    // empty although measuring is on.
    WaveformQueue queue(nullptr, 30ms, true);
    queue.schedule(a, {b}, {}, true, {});
    EXPECT_EQ(nextReady(queue, 2), (std::vector<QUrl>{a, b}));
    EXPECT_EQ(completeUpdateUrls(queue), (std::vector<QUrl>{a, b}));
    for (const TrackFacts &facts : drain(queue.facts())) {
        EXPECT_TRUE(facts.loudness);
        EXPECT_FALSE(facts.music);
    }
}

TEST(WaveformQueue, resultStreamsKeepWhatTheirBufferingSays)
{
    ResultStream<int> newest(2);
    for (int i = 0; i < 5; ++i)
        newest.send(i);
    // Five sends into room for two: 0, 1 and 2 make way, and the rest keep their order.
    EXPECT_EQ(drain(newest), (std::vector<int>{3, 4}));

    // Without a number the stream has no limit, so all 100 values wait until they are read.
    ResultStream<int> every;
    int notified = 0;
    every.setOnSend([&] { ++notified; });
    for (int i = 0; i < 100; ++i)
        every.send(i);
    EXPECT_EQ(drain(every).size(), 100u);
    // The callback runs once for each send, even while nobody is receiving.
    EXPECT_EQ(notified, 100);
    // On an empty stream receive gives up after its timeout and returns nothing.
    EXPECT_FALSE(every.receive(1ms));
}

TEST(WaveformQueue, analyzeAndStoreMeasuresOnceAndRemembers)
{
    TempFolder dir;
    const QUrl a = tone(dir, "a.wav", 0.3f);
    WaveformCache cache;
    const auto measured = WaveformQueue::analyzeAndStore(a, &cache);
    ASSERT_TRUE(measured);
    const QString fingerprint = Fingerprint::of(a);
    EXPECT_TRUE(cache.contains(fingerprint));
    EXPECT_TRUE(cache.music(fingerprint));
    // Replaces the measured record, so a result of 99 from the next call can only have been read
    // from the cache.
    cache.storeMusic(fingerprint, MusicFacts{99, 1, std::nullopt, 0, {}});
    EXPECT_EQ(WaveformQueue::analyzeAndStore(a, &cache), (MusicFacts{99, 1, std::nullopt, 0, {}})) << "from the cache";

    // Without a cache the music is still measured and returned.
    EXPECT_TRUE(WaveformQueue::analyzeAndStore(a, nullptr));
    EXPECT_FALSE(WaveformQueue::analyzeAndStore(QUrl::fromLocalFile(dir.write("x.wav", "RIFF")), &cache));
    std::stop_source stop;
    stop.request_stop();
    // The stop is requested before the call, and b.wav is not cached yet, so the call would have
    // to decode it; it returns nothing instead.
    EXPECT_FALSE(WaveformQueue::analyzeAndStore(tone(dir, "b.wav", 0.2f), &cache, stop.get_token()));
}
