// The track list's cover cache: one load per key at a time, retries and giving up, pictures
// that outlive their entry's invalidation, the cost of what is held, and covers read from real
// files.
#include "app/tracklist/CoverCache.h"
#include "app/tracklist/CoverThumbnail.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualClock.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace moravel;

namespace {

constexpr int safetyNetMs = 30'000;

// Covers by the first source's file name; loads can be held until the test lets them go.
class FakeCovers {
public:
    QHash<QString, QSize> sizes;
    std::atomic<int> loads{0};

    CoverCache::Loader loader()
    {
        return [this](const std::vector<QUrl> &sources, int pixels, std::stop_token) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_held; });
            }
            ++loads;
            const QSize size = sources.empty() ? QSize() : sizes.value(sources.front().fileName());
            if (!size.isValid())
                return QImage();
            QImage image(CoverThumbnail::thumbnailSize(size, pixels), QImage::Format_RGB32);
            image.fill(Qt::red);
            return image;
        };
    }

    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
};

std::vector<QUrl> files(std::initializer_list<const char *> names)
{
    std::vector<QUrl> urls;
    for (const char *name : names)
        urls.push_back(QUrl::fromLocalFile(QStringLiteral("/music/") + QLatin1String(name)));
    return urls;
}

class CoverCacheTest : public ::testing::Test {
protected:
    test::VirtualClock clock;
    FakeCovers covers;
    std::unique_ptr<CoverCache> cache = std::make_unique<CoverCache>(clock, covers.loader());
    int changes = 0;

    std::optional<QImage> request(const QString &key, const std::vector<QUrl> &sources, int pixels = 240)
    {
        return cache->request(key, sources, pixels, [this] { ++changes; });
    }

    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return cache->loadsRunning() == 0; }, safetyNetMs));
    }
};

TEST_F(CoverCacheTest, twoRequestsDuringOneLoadStartOneLoadAndOneChange)
{
    covers.sizes["a1.mp3"] = {1200, 1200};
    covers.hold();
    EXPECT_FALSE(request("A", files({"a1.mp3", "a2.mp3"})));
    EXPECT_FALSE(request("A", files({"a1.mp3", "a2.mp3"})));
    EXPECT_EQ(cache->loadsRunning(), 1);
    covers.release();
    settle();
    EXPECT_EQ(covers.loads, 1);
    EXPECT_EQ(changes, 1);

    // The picture is held at the size asked for, 4 bytes a pixel, and starts no further load.
    const std::optional<QImage> image = request("A", files({"a1.mp3", "a2.mp3"}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(240, 240));
    EXPECT_EQ(cache->images().totalCost(), 240 * 240 * 4);
    EXPECT_EQ(cache->loadsRunning(), 0);
}

TEST_F(CoverCacheTest, aLargerSizeLoadsAgainWhileTheSmallerShows)
{
    covers.sizes["a1.mp3"] = {1200, 1200};
    request("A", files({"a1.mp3"}), 160);
    settle();
    covers.hold();
    const std::optional<QImage> meanwhile = request("A", files({"a1.mp3"}), 240);
    ASSERT_TRUE(meanwhile);
    EXPECT_EQ(meanwhile->width(), 160);
    EXPECT_EQ(cache->loadsRunning(), 1);
    covers.release();
    settle();
    EXPECT_EQ(request("A", files({"a1.mp3"}), 240)->width(), 240);
    // A smaller size is served by the larger picture.
    EXPECT_EQ(request("A", files({"a1.mp3"}), 80)->width(), 240);
    EXPECT_EQ(cache->loadsRunning(), 0);
}

TEST_F(CoverCacheTest, aMissingCoverIsAskedForThreeTimesTwoSecondsApartThenNoMore)
{
    const auto sources = files({"none.mp3"});
    for (int attempt = 1; attempt <= 2; ++attempt) {
        EXPECT_FALSE(request("N", sources));
        settle();
        EXPECT_EQ(changes, attempt - 1) << "a miss asks again only after a while";
        clock.advance(1.9);
        EXPECT_EQ(changes, attempt - 1);
        clock.advance(0.1);
        EXPECT_EQ(changes, attempt);
    }
    EXPECT_FALSE(request("N", sources));
    settle();
    EXPECT_EQ(changes, 3) << "giving up tells at once";
    EXPECT_FALSE(request("N", sources));
    EXPECT_EQ(cache->loadsRunning(), 0);
    EXPECT_EQ(covers.loads, 3);

    // Other files for the key are looked at again.
    request("N", files({"other.mp3"}));
    EXPECT_EQ(cache->loadsRunning(), 1);
    settle();
}

TEST_F(CoverCacheTest, anInvalidatedCoverShowsUntilItsNextLoadEnds)
{
    covers.sizes["a1.mp3"] = {600, 600};
    request("A", files({"a1.mp3", "a2.mp3"}));
    settle();
    cache->invalidate({files({"a2.mp3"}).front()});
    covers.sizes["a1.mp3"] = {300, 300};
    covers.hold();
    const std::optional<QImage> old = request("A", files({"a1.mp3", "a2.mp3"}));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->width(), 240);
    EXPECT_EQ(cache->loadsRunning(), 1);
    covers.release();
    settle();
    EXPECT_EQ(request("A", files({"a1.mp3", "a2.mp3"}))->width(), 240);
    EXPECT_EQ(covers.loads, 2);

    // Invalidating files of no entry changes nothing.
    cache->invalidate({files({"elsewhere.mp3"}).front()});
    request("A", files({"a1.mp3", "a2.mp3"}));
    EXPECT_EQ(cache->loadsRunning(), 0);
}

TEST_F(CoverCacheTest, aLoadThatEndsAfterInvalidationStoresNothing)
{
    covers.sizes["a1.mp3"] = {600, 600};
    covers.hold();
    request("A", files({"a1.mp3"}));
    cache->invalidateAll();
    covers.release();
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(cache->images().count(), 0);
    // The next request loads again.
    request("A", files({"a1.mp3"}));
    settle();
    EXPECT_TRUE(request("A", files({"a1.mp3"})));
}

TEST_F(CoverCacheTest, theLeastRecentlyUsedPicturesGoBeyondTheCostLimit)
{
    // 1024 × 1024 pictures cost 4 MiB each: sixteen fit in 64 MiB.
    for (int i = 0; i < 17; ++i) {
        const QString name = QStringLiteral("f%1.mp3").arg(i);
        covers.sizes[name] = {1024, 1024};
        cache->request(name, std::vector<QUrl>{QUrl::fromLocalFile("/music/" + name)}, 1024, [] {});
        settle();
        if (i == 0)
            continue;
        // The first picture is kept in use.
        EXPECT_TRUE(cache->request("f0.mp3", std::vector<QUrl>{QUrl::fromLocalFile("/music/f0.mp3")}, 1024, [] {}));
    }
    EXPECT_EQ(cache->images().count(), 16);
    EXPECT_LE(cache->images().totalCost(), CoverCache::costLimit);
    EXPECT_FALSE(cache->images().items().contains("f1.mp3"));
    EXPECT_TRUE(cache->images().items().contains("f0.mp3"));
}

// A load that does not end (a parse of a file on a drive that stopped answering) does not hold
// up the cache's end: it is asked to stop, and what it finds afterwards goes nowhere.
TEST_F(CoverCacheTest, goingAwayStopsItsLoadsWaitsForNoneAndCallsNothing)
{
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> cacheGone{false};
    cache = std::make_unique<CoverCache>(clock, [&](const std::vector<QUrl> &, int, std::stop_token stop) {
        started = true;
        // Ends only once the cache has gone (or after the safety net).
        for (int i = 0; i < safetyNetMs / 10 && !cacheGone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped = stop.stop_requested();
        ended = true;
        return QImage(10, 10, QImage::Format_RGB32);
    });
    request("A", files({"a1.mp3"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, safetyNetMs));
    cache.reset();
    EXPECT_FALSE(ended);
    cacheGone = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, safetyNetMs));
    EXPECT_TRUE(stopped);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
}

// A cover embedded in an MP3, found by the real lookup and decoded: a square 1200-pixel JPEG
// asked for at 240 pixels is held at 240 × 240.
TEST(CoverCacheFilesTest, readsTheCoverEmbeddedInAnMp3)
{
    test::TempFolder folder;
    const QString path = test::taggableFile(folder, test::AudioFormat::mp3, "one");
    QImage art(1200, 1200, QImage::Format_RGB32);
    art.fill(QColor(20, 160, 90));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(art));
    test::addPicture(path, {jpeg, "image/jpeg", 3});

    test::VirtualClock clock;
    CoverCache cache(clock, &CoverCache::standardLoad);
    bool changed = false;
    const std::vector<QUrl> sources{QUrl::fromLocalFile(path)};
    EXPECT_FALSE(cache.request("album", sources, 240, [&] { changed = true; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed; }, safetyNetMs));
    const std::optional<QImage> image = cache.request("album", sources, 240, [] {});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(240, 240));
    EXPECT_NEAR(image->pixelColor(120, 120).green(), 160, 8);
}

} // namespace
