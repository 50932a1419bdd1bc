// Clearing the waveform cache runs on a worker and says what came of it.
#include "core/analysis/WaveformCache.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"
#include "tests/support/Unprivileged.h"

#include <QDateTime>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;

TEST(SessionCacheClear, aCacheThatCannotBeWrittenKeepsItsWaveformsAndItsReadyMarksAndSaysSo)
{
    SessionRig rig;
    {
        // The scope closes this cache before the permissions change, so the entry is on disk and
        // the session opens the file afresh.
        WaveformCache cache(rig.places.waveformCache);
        cache.store(Waveform(1), "ab", QDateTime::currentDateTimeUtc());
    }
    // A cache the program may read but not write: the file and its folder read-only.
    const QString file = rig.places.waveformCache.toLocalFile();
    const QString folder = rig.dir.path("cache");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // The folder keeps its execute bit, without which the file inside could not be opened; without
    // the write bit no file can be created beside it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    {
        // As root the cache would be written all the same; the session's workers start under this.
        test::FilePermissionsHold permissions;
        PlayerSession &s = rig.start();
        ASSERT_TRUE(s.waveformCache() && s.waveformCache()->contains("ab")) << "the cache on disk, for reading";
        const QSet<QUrl> ready{QUrl::fromLocalFile("/m/1.mp3")};
        s.setReadyURLs(ready);

        // Stays empty until the callback has run, which tells "no answer yet" from the answer
        // false.
        std::optional<bool> cleared;
        s.clearWaveformCache([&](bool done) { cleared = done; });
        // Waiting this way keeps the event loop turning, so an answer from the worker can be
        // delivered; the limit is 60 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return cleared.has_value(); }, 60000));
        EXPECT_FALSE(*cleared);
        EXPECT_TRUE(s.waveformCache()->contains("ab"));
        EXPECT_EQ(s.readyURLs(), ready) << "their waveforms are still in the cache";
        ASSERT_EQ(s.toasts().toasts().size(), 1u);
        const Toast &toast = s.toasts().toasts().front();
        EXPECT_EQ(toast.title, "Couldn’t clear the waveform cache");
        EXPECT_EQ(toast.detail, QString("The cache can’t be written"));
        EXPECT_TRUE(toast.isWarning);
        // The session ends inside the scope, while the permissions hold is still in force.
        rig.session.reset();
    }
    // Write permission is given back so that the folder and the file can be deleted afterwards.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(SessionCacheClear, theSizeComesBackAsTheCacheCountsIt)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    s.waveformCache()->store(Waveform(1), "ab", QDateTime::currentDateTimeUtc());
    // The outer optional says whether the answer has come, the inner one whether it holds any
    // figures.
    std::optional<std::optional<WaveformCache::Stats>> stats;
    s.analysis().readCacheStats([&](std::optional<WaveformCache::Stats> read) { stats = read; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stats.has_value(); }, 60000));
    ASSERT_TRUE(stats->has_value());
    EXPECT_EQ((*stats)->count, 1);
    // The figures read through the analysis part must equal those the cache gives when asked
    // directly.
    EXPECT_EQ(**stats, s.waveformCache()->stats());
}
