#include "tests/session/SessionRig.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <algorithm>

using namespace moravel;
using moravel::test::SessionRig;

namespace {

// Real work on workers is waited for this long at most; it takes far less.
constexpr int patienceMs = 120'000;

// `count` FLAC files, each tagged with its own title and artist by the tag library.
std::vector<QUrl> taggedFiles(SessionRig &rig, int count)
{
    const QString original = test::taggableFile(rig.dir, test::AudioFormat::flac, "original");
    rig.dir.makeFolder("music");
    std::vector<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const QString path = rig.dir.path(QString("music/%1.flac").arg(i, 3, 10, QChar('0')));
        if (!QFile::copy(original, path))
            throw std::runtime_error("cannot copy the fixture");
        test::setPropertyValues(path, "TITLE", {QString("Song %1").arg(i)});
        test::setPropertyValues(path, "ARTIST", {"Band"});
        urls.push_back(QUrl::fromLocalFile(path));
    }
    return urls;
}

// The scanned playlist: tracks that carry only their URL and folder order.
void openUntagged(PlayerSession &session, const std::vector<QUrl> &urls)
{
    std::vector<Track> tracks;
    for (const QUrl &url : urls)
        tracks.emplace_back(url, int(tracks.size()));
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    session.refreshOrder();
}

int loadedCount(const PlayerSession &session)
{
    return int(std::count_if(session.tracks().begin(), session.tracks().end(), [](const Track &t) { return t.tagsLoaded; }));
}

TagReading reading(const QUrl &url, const QString &title)
{
    TrackTags tags;
    tags.title = title;
    return {url, tags};
}

} // namespace

TEST(PlayerSessionTagLoading, tagsOfManyFilesMergeAHundredAtATimeWithOneRebuildEach)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const std::vector<QUrl> urls = taggedFiles(rig, 250);
    openUntagged(session, urls);

    std::vector<int> loadedAtEachChange;
    int rebuilds = 0;
    QObject::connect(&session, &PlayerSession::tracksChanged, [&] { loadedAtEachChange.push_back(loadedCount(session)); });
    QObject::connect(&session, &PlayerSession::orderChanged, [&] { ++rebuilds; });
    session.loadTags(urls);
    EXPECT_TRUE(loadedAtEachChange.empty()) << "nothing is read on the main thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedCount(session) == 250; }, patienceMs));

    // The virtual clock stands still, so only the count closes a batch.
    EXPECT_EQ(loadedAtEachChange, (std::vector<int>{100, 200, 250}));
    EXPECT_EQ(rebuilds, 3);
    for (int i : {0, 137, 249}) {
        const Track &t = session.tracks()[size_t(i)];
        EXPECT_EQ(t.url, urls[size_t(i)]);
        EXPECT_EQ(t.title, QString("Song %1").arg(i));
        EXPECT_EQ(t.artist, "Band");
        EXPECT_TRUE(t.duration && *t.duration > 0);
        EXPECT_EQ(t.folderIndex, i) << "the playlist keeps its order";
    }
    EXPECT_EQ(session.orderRows()[137].title, "Song 137") << "the visible list shows the merged tags";
}

TEST(PlayerSessionTagLoading, twoLoadsAtOnceBothMergeAndAnUnreadableFileCountsAsLoaded)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    std::vector<QUrl> urls = taggedFiles(rig, 12);
    const QUrl broken = QUrl::fromLocalFile(rig.dir.write("music/broken.flac", QByteArray(4000, 'x')));
    urls.push_back(broken);
    openUntagged(session, urls);

    session.loadTags({urls.begin(), urls.begin() + 6});
    session.loadTags({urls.begin() + 6, urls.end()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedCount(session) == 13; }, patienceMs));
    EXPECT_EQ(session.tracks()[3].title, "Song 3");
    EXPECT_EQ(session.tracks()[9].title, "Song 9");
    EXPECT_TRUE(session.tracks()[12].isUnplayable);
    EXPECT_FALSE(session.tracks()[11].isUnplayable);
}

TEST(PlayerSessionTagLoading, readingsOfTracksThatLeftThePlaylistAreSkipped)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const QUrl a = QUrl::fromLocalFile("/music/a.mp3"), b = QUrl::fromLocalFile("/music/b.mp3"),
               c = QUrl::fromLocalFile("/music/c.mp3");
    openUntagged(session, {a, b, c});
    // b is removed while its tags are read.
    session.setTracks({session.tracks()[0], session.tracks()[2]});
    session.rebuildIndex();
    session.refreshOrder();

    int rebuilds = 0;
    QObject::connect(&session, &PlayerSession::orderChanged, [&] { ++rebuilds; });
    session.applyTags({reading(a, "A"), reading(b, "B"), reading(c, "C")});
    ASSERT_EQ(session.tracks().size(), 2u);
    EXPECT_EQ(session.tracks()[0].title, "A");
    EXPECT_EQ(session.tracks()[1].title, "C");
    EXPECT_TRUE(session.tracks()[1].tagsLoaded);
    EXPECT_EQ(rebuilds, 1);

    // An empty batch does nothing at all.
    session.applyTags({});
    EXPECT_EQ(rebuilds, 1);
}

TEST(PlayerSessionTagLoading, aFileReadTwiceInOneBatchEndsWithItsLaterReading)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const QUrl a = QUrl::fromLocalFile("/music/a.mp3");
    openUntagged(session, {a});
    session.applyTags({reading(a, "First"), reading(a, "Second")});
    EXPECT_EQ(session.tracks()[0].title, "Second");

    // The same reading again changes nothing: observers are not told.
    int changes = 0;
    QObject::connect(&session, &PlayerSession::tracksChanged, [&] { ++changes; });
    session.applyTags({reading(a, "Second")});
    EXPECT_EQ(changes, 0);
}
