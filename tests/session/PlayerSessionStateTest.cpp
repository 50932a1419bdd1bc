/*
 * Assigns session properties and checks what follows besides the new value: change signals, a
 * rebuilt visible list, the player's volume, now-playing updates, and what reaches the settings. A
 * test acts through the session's setters and then looks at the result through the rig, which
 * holds the settings, the virtual clock and the counters. Tracks, the URL index and the visible
 * order are separate state: setTracks changes the first alone, so rebuildIndex and refreshOrder
 * have to follow it. Several tests leave out one of those calls on purpose, to see which setter
 * rebuilds the list or how a look-up treats an outdated index.
 */
#include "core/analysis/WaveformCache.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "tests/session/SessionRig.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;
using moravel::test::taggedTrack;

namespace {

// The rig has to be declared before the session reference, because members are initialized in that
// order and the reference comes from starting the rig. A test that starts the rig again must go on
// with the newly returned session, not with this one.
struct PlayerSessionState : ::testing::Test {
    SessionRig rig;
    PlayerSession &s = rig.start();

    // Three tracks in the playlist and, rebuilt, in the visible order.
    void load()
    {
        // The number after the path is the folder index and equals the position here, so
        // TrackIndices{1} below means the second track.
        s.setTracks({taggedTrack("/m/A/1.mp3", 0, "Amy", "One", "Alpha"), taggedTrack("/m/A/2.mp3", 1, "Amy", "Two", "Alpha"),
                     taggedTrack("/m/B/3.mp3", 2, "Bob", "Three", "Beta")});
        s.rebuildIndex();
        s.refreshOrder();
    }

    // A key missing from the settings gives an undefined value, which equals none of the strings,
    // numbers or booleans compared here.
    QJsonValue stored(const QString &key) const { return rig.settingsObject().value(key); }
};

} // namespace

// Each property with an effect runs it on every assignment, also of the value it holds; its
// observers hear only of a change.
TEST_F(PlayerSessionState, theEffectsRunOnEveryAssignmentAndObserversHearOnlyOfChanges)
{
    load();

    // isGrouping: the visible list is rebuilt even when the value stays.
    s.setTracks({taggedTrack("/m/C/9.mp3", 0, "Cat", "Nine", "Gamma")});
    s.rebuildIndex();
    QSignalSpy grouping(&s, &PlayerSession::isGroupingChanged);
    // Grouping is already on, as the silent signal shows. No refreshOrder ran after the playlist
    // shrank from three tracks to one, so a visible list of one row can come only from this
    // assignment.
    s.setIsGrouping(true);
    EXPECT_EQ(grouping.count(), 0);
    ASSERT_EQ(s.order().size(), 1u);
    EXPECT_EQ(s.orderRows()[0].url, QUrl::fromLocalFile("/m/C/9.mp3"));

    // filterText: the same text rebuilds nothing.
    s.setTracks({taggedTrack("/m/C/9.mp3", 0, "Cat", "Nine", "Gamma"), taggedTrack("/m/C/8.mp3", 1, "Cat", "Eight", "Gamma")});
    // The playlist now has two tracks but the visible list still has one row. An empty filter
    // would show both, so a size of one proves that nothing was rebuilt.
    s.setFilterText("");
    EXPECT_EQ(s.order().size(), 1u) << "not rebuilt";
    // A changed text does rebuild: "eight" matches only the title at position 1.
    s.setFilterText("eight");
    EXPECT_EQ(s.order(), TrackIndices{1});

    // repeatMode and showsDestinations store their values each time.
    QSignalSpy repeat(&s, &PlayerSession::repeatModeChanged);
    s.setRepeatMode(RepeatMode::off);
    EXPECT_EQ(repeat.count(), 0);
    EXPECT_EQ(stored("repeatMode"), "off");
    s.setRepeatMode(RepeatMode::one);
    EXPECT_EQ(repeat.count(), 1);
    EXPECT_EQ(stored("repeatMode"), "one");
    s.setShowsDestinations(true);
    EXPECT_EQ(stored("showsDestinations"), true);
    s.setShowsDestinations(false);
    EXPECT_EQ(stored("showsDestinations"), false);

    // playingID, isPlaying and artwork tell the now-playing bridge each time.
    const int before = rig.nowPlayingUpdates;
    QSignalSpy playing(&s, &PlayerSession::playingIDChanged);
    // These three assign what the session already holds, so the bridge hears three times while
    // playingIDChanged stays silent.
    s.setPlayingID(std::nullopt);
    s.setIsPlaying(false);
    s.setArtwork(QImage());
    EXPECT_EQ(rig.nowPlayingUpdates, before + 3);
    EXPECT_EQ(playing.count(), 0);
    QImage cover(2, 2, QImage::Format_RGB32);
    QSignalSpy artwork(&s, &PlayerSession::artworkChanged);
    // The first assignment replaces the null image and signals; the second compares equal and does
    // not. Both reach the bridge, which makes 3 + 2 = 5 updates.
    s.setArtwork(cover);
    s.setArtwork(cover);
    EXPECT_EQ(artwork.count(), 1) << "the same picture again";
    EXPECT_EQ(rig.nowPlayingUpdates, before + 5);
}

TEST_F(PlayerSessionState, shuffleStoresItselfAndBuildsAnOrderWithThePlayingTrackFirst)
{
    load();
    // The playing track is the last of the playlist, so finding it in front cannot be a leftover
    // of the folder order.
    s.setPlayingID(QUrl::fromLocalFile("/m/B/3.mp3"));
    s.setIsShuffling(true);
    EXPECT_EQ(stored("shuffle"), true);
    ASSERT_EQ(s.shuffledIDs().size(), 3u);
    EXPECT_EQ(s.shuffledIDs().front(), QUrl::fromLocalFile("/m/B/3.mp3"));
    // The order of the rest is random, so it is compared as a set; together with the size of three
    // this also rules out duplicates.
    EXPECT_EQ(QSet<QUrl>(s.shuffledIDs().begin(), s.shuffledIDs().end()),
              (QSet<QUrl>{QUrl::fromLocalFile("/m/A/1.mp3"), QUrl::fromLocalFile("/m/A/2.mp3"), QUrl::fromLocalFile("/m/B/3.mp3")}));

    s.setIsShuffling(false);
    EXPECT_EQ(stored("shuffle"), false);
    EXPECT_TRUE(s.shuffledIDs().empty());
}

TEST_F(PlayerSessionState, volumeAndMute)
{
    QSignalSpy volume(&s, &PlayerSession::volumeChanged);
    // The volumes 0.5 and 0.75 are exact in binary, so the float survives the way into the JSON
    // number and compares equal there.
    s.setVolume(0.5f);
    EXPECT_EQ(volume.count(), 1);
    EXPECT_FLOAT_EQ(s.player().volume(), 0.5f);
    EXPECT_EQ(stored("volume"), 0.5);

    // Mute silences the player alone; the session keeps its volume of 0.5, which the next
    // assignment therefore does not change.
    s.setIsMuted(true);
    EXPECT_EQ(s.player().volume(), 0.0f);
    s.setVolume(0.5f);
    EXPECT_TRUE(s.isMuted()) << "the same volume leaves mute alone";
    EXPECT_EQ(s.player().volume(), 0.0f);
    EXPECT_EQ(volume.count(), 1);

    s.setVolume(0.75f);
    EXPECT_FALSE(s.isMuted()) << "another volume unmutes";
    EXPECT_FLOAT_EQ(s.player().volume(), 0.75f);
    EXPECT_EQ(stored("volume"), 0.75);

    // With the key removed, a write by either mute call would bring it back. The player's return
    // to 0.75 thus comes from the session's own value, not from the settings.
    rig.defaults->remove("volume");
    s.setIsMuted(true);
    s.setIsMuted(false);
    EXPECT_FALSE(rig.defaults->hasStoredValue("volume")) << "muting never writes the volume";
    EXPECT_FLOAT_EQ(s.player().volume(), 0.75f);

    s.setVolume(1.5f);
    EXPECT_EQ(s.volume(), 1.5f) << "kept as given";
    EXPECT_FLOAT_EQ(s.player().volume(), 1.0f) << "the player clamps";
}

TEST_F(PlayerSessionState, newKeyBindingsRebuildTheKeyMapAndAreStoredBeforeTheirVersion)
{
    KeyBindings edited = KeyBindings::defaults();
    const KeyStroke f6{KeyStroke::Key::characterKey("§"), KeyModifiers::control()};
    edited.assign(f6, "filter");
    // Guards the checks below: if the edit left the defaults as they were, a setter that did
    // nothing could pass some of them.
    ASSERT_NE(edited, KeyBindings::defaults());
    s.setKeyBindings(edited);
    EXPECT_EQ(s.commands().command(f6), Command::filter());
    EXPECT_EQ(s.keyBindings(), edited);
    EXPECT_EQ(KeyBindings::readStored(*rig.defaults), edited);
    EXPECT_EQ(stored("keyBindingsVersion"), 3);
}

TEST_F(PlayerSessionState, editedBindingsOverAnUnreadableSettingsFileAreMarkedWithTheirLayout)
{
    // The text is no JSON. Starting must leave it as it is; the first assignment then replaces it
    // with usable settings.
    rig.writeSettings("garbage");
    PlayerSession &fresh = rig.start();
    EXPECT_EQ(rig.settingsText(), "garbage");
    KeyBindings edited = KeyBindings::defaults();
    edited.unbind("filter");
    fresh.setKeyBindings(edited);
    EXPECT_EQ(stored("keyBindingsVersion"), 3) << "else the next start would migrate them as old ones";
    // A further start reads the bindings back from the settings, so the result is taken from the
    // rig's current session instead of the earlier reference.
    rig.start();
    EXPECT_EQ(rig.session->keyBindings(), edited);
}

TEST_F(PlayerSessionState, destinationsAreStoredOnEveryAssignment)
{
    Destinations d;
    d.setSlot(DestinationSlot{"", "/music/Sorted", "Sorted", false, TransferMode::copy}, 4);
    s.setDestinations(d);
    EXPECT_EQ(Destinations::read(*rig.defaults), d);
    // Removing the key makes the second, equal assignment the only thing that can put the value
    // back.
    rig.defaults->remove("destinations");
    s.setDestinations(d);
    EXPECT_EQ(Destinations::read(*rig.defaults), d) << "the same value is stored again";
}

TEST_F(PlayerSessionState, heardTracksAreThoseWhoseNameAndSizeAreHeard)
{
    s.setTracks({taggedTrack("/m/A/1.mp3", 0, "Amy", "One", "Alpha", 1000),
                 taggedTrack("/m/B/1.mp3", 1, "Bob", "One", "Beta", 2000),
                 taggedTrack("/m/C/1.mp3", 2, "Cat", "One", "Gamma", std::nullopt)});
    // A key is the file name, a bar and the size. The tracks share the name 1.mp3, so size alone
    // decides: 1000 matches the first, 2000 has no key, and the key with nothing after the bar
    // must not match the third.
    s.setHeardKeys({"1.mp3|1000", "1.mp3|"});
    EXPECT_EQ(s.heardIDs(), QSet<QUrl>{QUrl::fromLocalFile("/m/A/1.mp3")}) << "a track of unknown size is never heard";
}

TEST_F(PlayerSessionState, theIndexFindsATrackOnlyWhereItStillIs)
{
    s.setTracks({taggedTrack("/m/1.mp3", 0, "", "", ""), taggedTrack("/m/2.mp3", 1, "", "", ""),
                 taggedTrack("/m/1.mp3", 2, "", "", "")});
    s.rebuildIndex();
    ASSERT_TRUE(s.track(QUrl::fromLocalFile("/m/1.mp3")));
    EXPECT_EQ(s.track(QUrl::fromLocalFile("/m/1.mp3"))->folderIndex, 0) << "the first position wins";
    EXPECT_FALSE(s.track(QUrl::fromLocalFile("/m/3.mp3")));

    // The index is now out of date on purpose. A look-up checks the recorded position against the
    // present list, so it finds nothing here although the track does stand at 0; only a rebuild
    // makes it findable again.
    s.setTracks({taggedTrack("/m/2.mp3", 0, "", "", "")});
    EXPECT_FALSE(s.track(QUrl::fromLocalFile("/m/2.mp3"))) << "recorded at 1: beyond the end";
    s.setTracks({taggedTrack("/m/9.mp3", 0, "", "", ""), taggedTrack("/m/8.mp3", 1, "", "", "")});
    EXPECT_FALSE(s.track(QUrl::fromLocalFile("/m/2.mp3"))) << "recorded at 1, which holds another track";
    s.rebuildIndex();
    EXPECT_EQ(s.track(QUrl::fromLocalFile("/m/8.mp3"))->folderIndex, 1);
}

TEST_F(PlayerSessionState, clearingTheCacheEmptiesItAndTheReadyMarksAndSaysSo)
{
    s.waveformCache()->store(Waveform(1), "ab", QDateTime::currentDateTimeUtc());
    s.setReadyURLs({QUrl::fromLocalFile("/m/1.mp3")});
    // Empty until the callback runs, so a clear that reports failure is told apart from one that
    // has not finished.
    std::optional<bool> cleared;
    s.clearWaveformCache([&](bool done) { cleared = done; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return cleared.has_value(); }, 60000)) << "the clear runs on a worker";
    EXPECT_TRUE(*cleared);
    EXPECT_FALSE(s.waveformCache()->contains("ab"));
    EXPECT_TRUE(s.readyURLs().empty());
    ASSERT_EQ(s.toasts().toasts().size(), 1u);
    const Toast &toast = s.toasts().toasts()[0];
    EXPECT_EQ(toast.title, "Cleared the waveform cache");
    EXPECT_EQ(toast.detail, QString("Waveforms are analyzed again as tracks play"));
    EXPECT_FALSE(toast.progress || toast.canUndo || toast.isWarning);
    // The toast leaves by the virtual clock, so no real time has to pass.
    rig.clock.advance(4);
    EXPECT_TRUE(s.toasts().toasts().empty());
}
