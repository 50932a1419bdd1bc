// The spectrum's loading task with builds the test holds and lets go: the settle delay, a new
// key stopping the old build, and results and errors of a stopped build never shown.
#include "app/properties/SpectrumLoader.h"

#include "platform/AudioFileReader.h"
#include "tests/support/VirtualClock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <deque>

using namespace moravel;
using Phase = SpectrumLoader::Phase;

namespace {

// The tests drive the loader by hand: time passes only through the virtual clock, and started
// builds wait in a queue. setKey() starts the settle delay, advancing the clock past it puts a job
// into pending, and runNext() runs the job and lets its outcome reach the loader. The job looks up
// its file in answers, which returns a spectrogram or throws. Between these steps a test can
// change the key or destroy the loader, which makes the order of a switch and a late result exact.
Spectrogram spectrogramOf(int columns, double sampleRate)
{
    Spectrogram s;
    s.columns = columns;
    s.sampleRate = sampleRate;
    s.duration = 10;
    // Four bytes for each point, so 700 columns of height 512 take 700 × 512 × 4 = 1433600 bytes.
    // The cast keeps the product out of int.
    s.pixels.assign(size_t(columns) * Spectrogram::height * 4, 255);
    return s;
}

class SpectrumLoaderTest : public ::testing::Test {
protected:
    // A build asked for: its file and its stop token; the test runs it when it likes.
    struct Asked {
        QUrl url;
        std::stop_token stop;
        std::function<void()> work;
    };

    SpectrumLoader loader{clock,
                          [this](const QUrl &url, std::stop_token stop) {
                              // Noted before the lookup, so builds that fail are counted too.
                              built.push_back(url);
                              if (const auto it = answers.find(url); it != answers.end())
                                  return it->second(stop);
                              // A file without an answer fails like one that can't be opened.
                              throw AudioFileError(AudioFileError::Kind::cannotOpen, url.toLocalFile());
                          },
                          [this](std::function<void()> work) { pending.push_back({std::move(work)}); }};

    // Runs the oldest build that was started and hands its outcome back.
    void runNext()
    {
        ASSERT_FALSE(pending.empty());
        // Moved out before the entry is removed, so the queue is already in order when the work
        // runs.
        auto work = std::move(pending.front().work);
        pending.pop_front();
        work();
        // Handles the events the work has posted, so that the phase can be checked right after
        // this call.
        QCoreApplication::processEvents();
    }

    // The number stands for the file's saves: the same name with another number is a different
    // key.
    static SpectrumLoader::Key key(const char *name, int saved = 0)
    {
        return {QUrl::fromLocalFile(QStringLiteral("/music/") + name), saved};
    }

    test::VirtualClock clock;
    // An answer receives the stop token, so it can look at a stop request or ignore it.
    std::map<QUrl, std::function<Spectrogram(std::stop_token)>> answers;
    std::vector<QUrl> built;
    struct Pending {
        std::function<void()> work;
    };
    std::deque<Pending> pending;
};

} // namespace

TEST_F(SpectrumLoaderTest, buildsAfterTheSettleDelayAndShowsTheImage)
{
    answers[key("a.flac").url] = [](std::stop_token) { return spectrogramOf(700, 44100); };
    loader.setKey(key("a.flac"));
    EXPECT_EQ(loader.phase(), Phase::loading);
    clock.advance(0.14);
    EXPECT_TRUE(pending.empty()) << "nothing starts within 0.15 s";
    // 0.14 + 0.01 reaches the delay of 0.15 s exactly.
    clock.advance(0.01);
    ASSERT_EQ(pending.size(), 1u);
    runNext();
    ASSERT_EQ(loader.phase(), Phase::ready);
    EXPECT_EQ(loader.ready()->image.size(), QSize(700, 512));
    EXPECT_EQ(loader.ready()->spectrogram.columns, 700);
}

TEST_F(SpectrumLoaderTest, aSelectionPassingOverTracksBuildsOnlyTheLastOne)
{
    answers[key("c.flac").url] = [](std::stop_token) { return spectrogramOf(10, 44100); };
    loader.setKey(key("a.flac"));
    clock.advance(0.1);
    loader.setKey(key("b.flac"));
    clock.advance(0.1);
    loader.setKey(key("c.flac"));
    // Each key starts the delay anew. The keys come at 0, 0.1 and 0.2 s, so the first two are
    // replaced after 0.1 s, and only the third gets its full 0.15 s.
    clock.advance(0.2);
    ASSERT_EQ(pending.size(), 1u);
    runNext();
    EXPECT_EQ(built, std::vector<QUrl>{key("c.flac").url});
    EXPECT_EQ(loader.phase(), Phase::ready);
}

TEST_F(SpectrumLoaderTest, switchingTracksMidBuildShowsOnlyTheSecond)
{
    bool firstAskedToStop = false;
    answers[key("first.flac").url] = [&](std::stop_token stop) {
        firstAskedToStop = stop.stop_requested();
        return spectrogramOf(1024, 44100); // a build that ignores the request and finishes
    };
    answers[key("second.flac").url] = [](std::stop_token) { return spectrogramOf(20, 48000); };
    loader.setKey(key("first.flac"));
    // Past the delay, so the first build is already queued when the key changes. The switch can
    // only ask it to stop, which is why two jobs are pending below.
    clock.advance(0.2);
    loader.setKey(key("second.flac"));
    clock.advance(0.2);
    ASSERT_EQ(pending.size(), 2u);

    // Made after the switch, so it counts only what the late first build causes.
    QSignalSpy changes(&loader, &SpectrumLoader::phaseChanged);
    runNext(); // the first build ends after the switch
    EXPECT_TRUE(firstAskedToStop);
    EXPECT_EQ(loader.phase(), Phase::loading) << "the first track's spectrum is never shown";
    EXPECT_EQ(changes.count(), 0);
    runNext();
    ASSERT_EQ(loader.phase(), Phase::ready);
    // The sample rates differ so that this tells the second spectrum from the first.
    EXPECT_EQ(loader.ready()->spectrogram.sampleRate, 48000);
}

TEST_F(SpectrumLoaderTest, anErrorAfterTheSwitchIsNotShownEither)
{
    // No answer for "first.flac": its build fails as an unreadable file.
    answers[key("second.flac").url] = [](std::stop_token) { return spectrogramOf(20, 44100); };
    loader.setKey(key("first.flac"));
    clock.advance(0.2);
    loader.setKey(key("second.flac"));
    clock.advance(0.2);
    runNext();
    // The error belongs to the first key, so the phase stays at loading and doesn't turn to
    // failed.
    EXPECT_EQ(loader.phase(), Phase::loading);
    runNext();
    EXPECT_EQ(loader.phase(), Phase::ready);
}

TEST_F(SpectrumLoaderTest, aFileWithoutAudioFailsAndACancelledBuildNever)
{
    answers[key("empty.wav").url] = [](std::stop_token) -> Spectrogram { throw Spectrogram::Error(Spectrogram::Failure::empty); };
    answers[key("stopped.wav").url] = [](std::stop_token) -> Spectrogram { throw Cancelled(); };
    answers[key("noimage.wav").url] = [](std::stop_token) {
        Spectrogram s = spectrogramOf(4, 44100);
        // Four columns need 4 × 512 × 4 = 8192 bytes, so no image can be made from 8. The build
        // itself succeeds and the failure comes after it.
        s.pixels.resize(8);
        return s;
    };
    loader.setKey(key("empty.wav"));
    clock.advance(0.2);
    runNext();
    EXPECT_EQ(loader.phase(), Phase::failed);

    loader.setKey(key("stopped.wav"));
    EXPECT_EQ(loader.phase(), Phase::loading) << "a new key shows loading again first";
    clock.advance(0.2);
    runNext();
    // The key is still the current one here, so the phase stays because of the kind of exception,
    // not because of a switch.
    EXPECT_EQ(loader.phase(), Phase::loading) << "a cancellation leaves the phase alone";

    loader.setKey(key("noimage.wav"));
    clock.advance(0.2);
    runNext();
    EXPECT_EQ(loader.phase(), Phase::failed) << "no image, no spectrum";
}

TEST_F(SpectrumLoaderTest, aRewriteOfTheFileBuildsAgainAndTheSameKeyDoesNot)
{
    answers[key("a.flac").url] = [](std::stop_token) { return spectrogramOf(5, 44100); };
    loader.setKey(key("a.flac"));
    clock.advance(0.2);
    runNext();
    ASSERT_EQ(loader.phase(), Phase::ready);

    loader.setKey(key("a.flac"));
    // Far longer than the delay, so a build would have been queued if the same key had started
    // one.
    clock.advance(1);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(loader.phase(), Phase::ready);

    loader.setKey(key("a.flac", 1));
    EXPECT_EQ(loader.phase(), Phase::loading) << "the spinner returns";
    clock.advance(0.2);
    runNext();
    EXPECT_EQ(loader.phase(), Phase::ready);
    // One build for the first key and one for the rewrite; the repeated key added none.
    EXPECT_EQ(built.size(), 2u);

    // Without a key the task stops, and a key given again starts afresh.
    loader.setKey(std::nullopt);
    EXPECT_EQ(loader.phase(), Phase::loading);
    // The same key as before, but it no longer counts as repeated once there was none in between,
    // so a third build runs.
    loader.setKey(key("a.flac", 1));
    clock.advance(0.2);
    runNext();
    EXPECT_EQ(built.size(), 3u);
}

TEST_F(SpectrumLoaderTest, aLoaderThatGoesStopsItsBuildAndIsNotCalledBack)
{
    // A copy of the token keeps the stop state alive after the loader is gone. It starts without
    // one and reports no stop, so the last check also proves that the build ran.
    std::stop_token seen;
    answers[key("a.flac").url] = [&](std::stop_token stop) {
        seen = stop;
        return spectrogramOf(5, 44100);
    };
    // A loader of the test's own, because it has to be destroyed while its build is still queued.
    auto own = std::make_unique<SpectrumLoader>(
        clock, [&](const QUrl &url, std::stop_token stop) { return answers[url](stop); },
        [this](std::function<void()> work) { pending.push_back({std::move(work)}); });
    own->setKey(key("a.flac"));
    clock.advance(0.2);
    ASSERT_EQ(pending.size(), 1u);
    own.reset();
    runNext(); // must not touch the loader that is gone
    EXPECT_TRUE(seen.stop_requested());
}
