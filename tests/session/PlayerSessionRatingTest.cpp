// Star ratings: the playlist changes at once and the files follow one write after another,
// read back through the tag library; a file that cannot take the rating gets its old one back.
#include "tests/session/SessionRig.h"

#include "core/tags/TagFile.h"
#include "core/tags/TrackRating.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TagFixtures.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;

namespace {

// The writes run on a worker; they take far less than this.
constexpr int ratingPatienceMs = 60'000;

void open(PlayerSession &session, const std::vector<QUrl> &urls)
{
    std::vector<Track> tracks;
    for (const QUrl &url : urls) {
        Track t(url, int(tracks.size()));
        t.tagsLoaded = true;
        tracks.push_back(std::move(t));
    }
    session.setTracks(std::move(tracks));
    session.rebuildIndex();
    session.refreshOrder();
}

std::optional<int> listed(const PlayerSession &session, const QUrl &url)
{
    return session.track(url)->rating;
}

} // namespace

TEST(PlayerSessionRating, aStarCountReachesTheFileAndZeroClearsIt)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const QString mp3 = test::taggableFile(rig.dir, test::AudioFormat::mp3, "a");
    const QString flac = test::taggableFile(rig.dir, test::AudioFormat::flac, "b");
    const QUrl a = QUrl::fromLocalFile(mp3);
    const QUrl b = QUrl::fromLocalFile(flac);
    open(session, {a, b});

    session.rate({a, b}, 3);
    EXPECT_EQ(listed(session, a), 3); // in the list at once
    EXPECT_EQ(listed(session, b), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return TagFile::rating(b) == 3; }, ratingPatienceMs));
    EXPECT_EQ(TagFile::rating(a), 3);
    // The tag library's own reading of the MP3: our popularimeter frame at three stars.
    const std::vector<test::PopmFrame> frames = test::popmFrames(mp3);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].owner, QString(TrackRating::popmOwner));
    EXPECT_EQ(frames[0].rating, TrackRating::popmValue(3));

    // Several changes in a row reach the file in the order they were made.
    session.rate({a}, 5);
    session.rate({a}, 1);
    session.rate({a}, 0);
    EXPECT_EQ(listed(session, a), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TagFile::rating(a); }, ratingPatienceMs));
    QTest::qWait(50);
    EXPECT_EQ(TagFile::rating(a), std::nullopt);
    EXPECT_TRUE(test::popmFrames(mp3).empty() || test::popmFrames(mp3)[0].rating == 0);
    EXPECT_EQ(listed(session, b), 3);
}

TEST(PlayerSessionRating, theSameRatingOrAnUnknownTrackChangesNothing)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const QUrl a = QUrl::fromLocalFile(test::taggableFile(rig.dir, test::AudioFormat::flac, "a"));
    open(session, {a});
    QSignalSpy changes(&session, &PlayerSession::tracksChanged);
    session.rate({a}, 0); // unrated already
    session.rate({a}, 9); // counts as none too
    session.rate({QUrl::fromLocalFile(rig.dir.path("elsewhere.flac"))}, 4);
    EXPECT_EQ(changes.count(), 0);
}

TEST(PlayerSessionRating, aFileThatCannotTakeItGetsItsOldRatingBack)
{
    SessionRig rig;
    PlayerSession &session = rig.start();
    const QUrl good = QUrl::fromLocalFile(test::taggableFile(rig.dir, test::AudioFormat::flac, "good"));
    const QUrl gone = QUrl::fromLocalFile(rig.dir.path("gone.flac"));
    open(session, {good, gone});
    session.rate({gone, good}, 4);
    EXPECT_EQ(listed(session, gone), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listed(session, gone); }, ratingPatienceMs));
    EXPECT_EQ(listed(session, good), 4);
    EXPECT_EQ(TagFile::rating(good), 4);
}
