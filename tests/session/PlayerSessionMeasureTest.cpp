// Measuring key and tempo of chosen tracks: results into the tracks and the cache, files that
// give none, an empty request, and a stop that ends the measuring under way.
#include "core/analysis/WaveformCache.h"
#include "core/files/Fingerprint.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionFiles.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <stop_token>

using namespace moravel;
using namespace moravel::test;

namespace {

struct PlayerSessionMeasure : ::testing::Test {
    SessionRig rig;
    PlayerSession *session = nullptr;

    PlayerSession &s() { return *session; }

    std::vector<QUrl> start(const QStringList &names)
    {
        rig.deliverPlan = [](const AnalysisPlan &) {};
        session = &rig.start();
        QStringList paths;
        for (const QString &name : names)
            paths << rig.dir.path("Inbox/" + name + ".wav");
        std::vector<Track> tracks = audioTracks(paths);
        std::vector<QUrl> urls;
        for (const Track &t : tracks)
            urls.push_back(t.url);
        loadTracks(s(), std::move(tracks));
        return urls;
    }
};

} // namespace

TEST_F(PlayerSessionMeasure, resultsGoIntoTheTracksAndTheCacheAndFailuresAreNoted)
{
    std::vector<QUrl> urls = start({"a", "b", "c", "d", "e"});
    rig.dir.write("Inbox/d.wav", QByteArray(4096, 'x')); // no audio any more
    int done = 0;
    s().analyzeKeyAndBPM(urls, {}, [&] { ++done; });
    ASSERT_TRUE(waitFor([&] { return done > 0; }));
    EXPECT_EQ(done, 1);
    for (const QUrl &url : urls) {
        SCOPED_TRACE(url.fileName().toStdString());
        const bool readable = !url.fileName().startsWith('d');
        EXPECT_EQ(s().track(url)->measured.has_value(), readable);
        EXPECT_EQ(s().failedMeasures().contains(url), !readable);
        if (readable) {
            // Stored on the way (the cache keeps tempo and key, not the pitch classes).
            const std::optional<MusicFacts> stored = s().waveformCache()->music(Fingerprint::of(url));
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->bpm, s().track(url)->measured->bpm);
            EXPECT_EQ(stored->key, s().track(url)->measured->key);
        }
    }

    // An empty request ends at once.
    done = 0;
    s().analyzeKeyAndBPM({}, {}, [&] { ++done; });
    EXPECT_EQ(done, 1);
}

TEST_F(PlayerSessionMeasure, aStopIsNoticedAtTheNextResultAndNothingFurtherStarts)
{
    const std::vector<QUrl> urls = start({"a", "b", "c", "d", "e", "f"});
    std::stop_source cancel;
    cancel.request_stop();
    bool done = false;
    s().analyzeKeyAndBPM(urls, cancel.get_token(), [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The first four had started; the last two never do, and nothing counts as failed.
    EXPECT_FALSE(s().track(urls[4])->measured);
    EXPECT_FALSE(s().track(urls[5])->measured);
    EXPECT_TRUE(s().failedMeasures().isEmpty());
}

TEST_F(PlayerSessionMeasure, aStopEndsTheMeasurementsUnderWayWithoutWaitingForThem)
{
    rig.deliverPlan = [](const AnalysisPlan &) {};
    session = &rig.start();
    // Long enough that measuring it takes far longer than the stop takes to come.
    const QString path = rig.dir.path("Inbox/long.wav");
    makeAudioFile(path, AudioFormat::wav, 240.0, 44100, 1);
    std::vector<Track> tracks = {fileTrack(path, 0)};
    const QUrl url = tracks[0].url;
    loadTracks(s(), std::move(tracks));

    std::stop_source cancel;
    bool done = false;
    s().analyzeKeyAndBPM({url}, cancel.get_token(), [&] { done = true; });
    cancel.request_stop();
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(s().track(url)->measured) << "stopped, not measured to the end";
    EXPECT_TRUE(s().failedMeasures().isEmpty()) << "a stop is no failure";
}
