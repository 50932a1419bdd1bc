/*
 * Checks the translation between the program's playing state and MPRIS as plain function calls,
 * with no bus and no event loop. One direction turns a NowPlayingInfo and its state into status,
 * metadata, track id and position in microseconds. The other turns SetPosition and Seek calls into
 * a Request for the program, or into nothing when they do not apply. playingAt() supplies the
 * track, so each case names just the times it depends on.
 */
#include "app/desktop/MprisMapping.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace moravel;
using MprisMapping::Request;

namespace {

// A track with neither artist, album nor cover, so that tests add what they need. The space in the
// folder name makes the URL one that needs encoding.
NowPlayingInfo playingAt(double elapsed = 30, double rate = 1, double duration = 120)
{
    return NowPlayingInfo{.url = QUrl::fromLocalFile("/music/a b/01 Intro.mp3"),
                          .title = "Intro",
                          .duration = duration,
                          .elapsed = elapsed,
                          .rate = rate,
                          .artist = std::nullopt,
                          .album = std::nullopt,
                          .artwork = QImage()};
}

} // namespace

TEST(MprisMapping, statusFollowsTheState)
{
    EXPECT_EQ(MprisMapping::playbackStatus(NowPlayingState::playing), "Playing");
    EXPECT_EQ(MprisMapping::playbackStatus(NowPlayingState::paused), "Paused");
    EXPECT_EQ(MprisMapping::playbackStatus(NowPlayingState::stopped), "Stopped");
}

TEST(MprisMapping, aTrackWithoutArtistAlbumOrCoverShowsItsIdLengthAndTitleOnly)
{
    // A cover URL is passed although the track has no image, and it must be left out. The keys are
    // compared in alphabetical order because QVariantMap sorts them.
    const QVariantMap map = MprisMapping::metadata(playingAt(), QStringLiteral("file:///run/cover.png"));
    EXPECT_EQ(map.keys(), (QStringList{"mpris:length", "mpris:trackid", "xesam:title"}));
    EXPECT_EQ(map.value("xesam:title").toString(), "Intro");
    EXPECT_EQ(map.value("mpris:length").toLongLong(), 120'000'000);
    EXPECT_EQ(map.value("mpris:trackid").value<QDBusObjectPath>(), MprisMapping::trackId(playingAt().url));
    EXPECT_TRUE(MprisMapping::metadata(std::nullopt, {}).isEmpty()) << "nothing loaded shows nothing";
}

TEST(MprisMapping, artistAlbumAndCoverWhenThereAreSome)
{
    NowPlayingInfo info = playingAt();
    info.artist = "Ada & “Co”";
    // An empty text differs from std::nullopt: the album key stays in the map with an empty value,
    // whereas a missing album leaves the key out.
    info.album = "";
    QImage cover(4, 4, QImage::Format_RGB32);
    cover.fill(Qt::red);
    info.artwork = cover;
    const QVariantMap map = MprisMapping::metadata(info, QStringLiteral("file:///run/user/1/moravel/cover-1-1.png"));
    EXPECT_EQ(map.value("xesam:artist").toStringList(), QStringList{"Ada & “Co”"}) << "text as it is";
    EXPECT_EQ(map.value("xesam:album").toString(), "") << "an empty album tag is still a value";
    EXPECT_EQ(map.value("mpris:artUrl").toString(), "file:///run/user/1/moravel/cover-1-1.png");
    // A cover needs both an image in the info and the URL of its file. Here the image is there and
    // the URL is empty.
    EXPECT_FALSE(MprisMapping::metadata(info, {}).contains("mpris:artUrl")) << "until its file is written";
}

TEST(MprisMapping, trackIdsAreValidPathsOfTheirOwnPerFile)
{
    // D-Bus object paths allow only ASCII letters, digits, underscores and slashes, so the
    // umlauts, space and dot of this file path cannot go into an id as they are.
    const QDBusObjectPath a = MprisMapping::trackId(QUrl::fromLocalFile("/m/ä ö/x.mp3"));
    const QDBusObjectPath b = MprisMapping::trackId(QUrl::fromLocalFile("/m/ä ö/y.mp3"));
    EXPECT_FALSE(a.path().isEmpty()) << "QDBusObjectPath empties a path that is not valid";
    EXPECT_TRUE(a.path().startsWith("/org/moravel/Player/track/"));
    EXPECT_NE(a, b);
    // The same file gives the same id every time, which lets a later SetPosition be matched
    // against the track shown.
    EXPECT_EQ(a, MprisMapping::trackId(QUrl::fromLocalFile("/m/ä ö/x.mp3")));
}

TEST(MprisMapping, microseconds)
{
    EXPECT_EQ(MprisMapping::microseconds(1.5), 1'500'000);
    // 0.4 of a microsecond comes out as 0. Negative and not-a-number input also gives 0, so no
    // nonsense length or position reaches the bus.
    EXPECT_EQ(MprisMapping::microseconds(0.0000004), 0);
    EXPECT_EQ(MprisMapping::microseconds(-3), 0);
    EXPECT_EQ(MprisMapping::microseconds(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(MprisMapping, thePositionMovesOnAtThePublishedRateUpToTheEnd)
{
    // The position is elapsed + rate * since, kept within the track: 30 + 1 * 2.5 gives 32.5,
    // while 119 + 1 * 5 would be 124 and stops at 120.
    struct Case {
        double elapsed, rate, since, expected;
    } cases[] = {
        {30, 1, 2.5, 32.5},   // playing
        {30, 0, 2.5, 30},     // paused stays
        {119, 1, 5, 120},     // never past the end
        {30, 1, -1, 30},      // a clock that went back counts as no time
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(MprisMapping::position(playingAt(c.elapsed, c.rate), c.since), c.expected) << c.elapsed << " " << c.since;
    EXPECT_EQ(MprisMapping::position(std::nullopt, 3), 0);
}

TEST(MprisMapping, aJumpIsAnnouncedForTheSameTrackOnly)
{
    // The second argument is where playback had got to, and the new elapsed time is held against
    // it: 60 is 29.8 seconds away and 0 is 30.2 away, both jumps, while 30.3 is 0.1 away and is
    // none.
    EXPECT_TRUE(MprisMapping::jumped(playingAt(30), 30.2, playingAt(60)));
    EXPECT_TRUE(MprisMapping::jumped(playingAt(30), 30.2, playingAt(0)));
    EXPECT_FALSE(MprisMapping::jumped(playingAt(30), 30.2, playingAt(30.3))) << "a pause where the ticker last was";
    NowPlayingInfo other = playingAt(0);
    other.url = QUrl::fromLocalFile("/music/other.mp3");
    EXPECT_FALSE(MprisMapping::jumped(playingAt(30), 30, other)) << "a new track starts where it starts";
    EXPECT_FALSE(MprisMapping::jumped(std::nullopt, 0, playingAt(30)));
    EXPECT_FALSE(MprisMapping::jumped(playingAt(30), 30, std::nullopt));
}

TEST(MprisMapping, setPositionIsForTheTrackShownOnly)
{
    const NowPlayingInfo shown = playingAt();
    EXPECT_EQ(MprisMapping::setPosition(shown, MprisMapping::trackId(shown.url), 30'000'000),
              (Request{RemoteCommand::changePlaybackPosition, 30.0}));
    EXPECT_EQ(MprisMapping::setPosition(shown, MprisMapping::trackId(QUrl::fromLocalFile("/x.mp3")), 30'000'000), std::nullopt);
    // The id that stands for no track matches nothing, even while a track is shown.
    EXPECT_EQ(MprisMapping::setPosition(shown, MprisMapping::noTrack(), 30'000'000), std::nullopt);
    EXPECT_EQ(MprisMapping::setPosition(std::nullopt, MprisMapping::trackId(shown.url), 0), std::nullopt);
    // Beyond the end goes to the bridge, which ignores it.
    EXPECT_EQ(MprisMapping::setPosition(shown, MprisMapping::trackId(shown.url), 200'000'000),
              (Request{RemoteCommand::changePlaybackPosition, 200.0}));
}

TEST(MprisMapping, seekMovesFromThePositionWithinTheTrackOrOnToTheNext)
{
    const NowPlayingInfo shown = playingAt();
    // Each target is position plus offset: 30 + 10 is 40, 30 - 45 is below zero and becomes 0, 110
    // + 10 is exactly the end and still a position, and 110 + 11 is past it and asks for the next
    // track.
    EXPECT_EQ(MprisMapping::seek(shown, 30, 10'000'000), (Request{RemoteCommand::changePlaybackPosition, 40.0}));
    EXPECT_EQ(MprisMapping::seek(shown, 30, -45'000'000), (Request{RemoteCommand::changePlaybackPosition, 0.0}));
    EXPECT_EQ(MprisMapping::seek(shown, 110, 10'000'000), (Request{RemoteCommand::changePlaybackPosition, 120.0}));
    EXPECT_EQ(MprisMapping::seek(shown, 110, 11'000'000), (Request{RemoteCommand::nextTrack, std::nullopt}));
    EXPECT_EQ(MprisMapping::seek(std::nullopt, 0, 1'000'000), std::nullopt);
}
