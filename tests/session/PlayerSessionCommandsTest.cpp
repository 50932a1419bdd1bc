// The command dispatcher and key presses.
#include "core/tracks/FolderScanner.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SettingsDefaults.h"
#include "tests/session/SessionRig.h"
#include "tests/support/AudioFixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace moravel;
using moravel::test::SessionRig;
using moravel::test::taggedTrack;

namespace {

namespace K = SettingKey;

// Three tracks of the rig's, nothing loaded.
std::vector<QUrl> threeTracks(SessionRig &rig, PlayerSession &s)
{
    // Each call reads tracks.size() before the push, so the tracks are numbered 0, 1, 2, and the
    // URLs come back in that same order. Tests can therefore treat urls[0] as the first row and
    // urls[2] as the last.
    std::vector<Track> tracks;
    for (const QString name : {"a", "b", "c"})
        tracks.push_back(taggedTrack(rig.dir.path(name + ".mp3"), int(tracks.size()), "Artist", name, "Album"));
    s.setTracks(tracks);
    s.rebuildIndex();
    s.refreshOrder();
    return {tracks[0].url, tracks[1].url, tracks[2].url};
}

// A playing track of two minutes.
QUrl playingTrack(SessionRig &rig, PlayerSession &s)
{
    const QString path = rig.dir.path("long.wav");
    // The 120 seconds are what the callers' figures rest on: seek(0.5) lands on 60 and jump(0.3)
    // on 36. A different length would break those expectations.
    test::makeAudioFile(path, test::AudioFormat::wav, 120, 8000, 1);
    const QUrl url = QUrl::fromLocalFile(path);
    s.setTracks({Track(url, 0)});
    s.rebuildIndex();
    s.refreshOrder();
    s.play(url);
    rig.settle();
    return url;
}

} // namespace

// A step of exactly ten seconds is the user's seek step; other steps are what they say.
TEST(PlayerSessionCommands, seekStepsByTheSeekStepSetting)
{
    struct Case {
        // Empty means that no step is stored, so the session's own default applies.
        std::optional<double> seekStep;
        double by;
        double to;
    };
    // Every case starts at 60 seconds. With a step of 5, a request for 10 moves to 65 and one for
    // -10 to 55, so the sign is kept; 30 is not replaced and gives 90. With nothing stored, 10
    // moves to 70.
    const Case cases[] = {
        {5, 10, 65}, {5, -10, 55}, {5, 30, 90}, {5, -30, 30}, {std::nullopt, 10, 70}, {2.5, -10, 57.5},
    };
    SessionRig rig;
    PlayerSession &s = rig.start();
    playingTrack(rig, s);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.seekStep.value_or(-1) << " by " << c.by);
        // The setting is written straight to the defaults while the session is running, so the
        // cases pass only if the step is read anew for each command.
        if (c.seekStep)
            rig.defaults->set(K::seekStep, *c.seekStep);
        else
            rig.defaults->remove(K::seekStep);
        s.seek(0.5);
        // Without this tick the check on the meter below could hold even if the command left the
        // meter alone.
        s.tick(); // a listening step to be forgotten
        // Taken after the seek and the tick, so that only the update caused by the command is
        // counted.
        const int updates = rig.nowPlayingUpdates;
        s.perform(Command::seek(c.by));
        EXPECT_NEAR(s.currentTime(), c.to, 1e-9);
        EXPECT_NEAR(s.skimSnippetStart(), c.to, 1e-9);
        EXPECT_FALSE(s.listenMeter().last) << "a jump is no listening";
        EXPECT_EQ(rig.nowPlayingUpdates, updates + 1);
    }
}

TEST(PlayerSessionCommands, stepsAndJumpsWithNothingLoadedChangeNothing)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    threeTracks(rig, s);
    // A position other than 0 shows up a command that wrongly goes back to the start as well as
    // one that moves forward.
    s.setCurrentTime(3);
    const int updates = rig.nowPlayingUpdates;
    for (const Command &c : {Command::seek(10), Command::seek(-30), Command::jump(0.5)}) {
        s.perform(c);
        EXPECT_EQ(s.currentTime(), 3) << c.debugText().toStdString();
        EXPECT_FALSE(s.isOpeningTrack()) << c.debugText().toStdString();
    }
    EXPECT_EQ(rig.nowPlayingUpdates, updates);
}

TEST(PlayerSessionCommands, jumpGoesToATenthOfTheTrack)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    playingTrack(rig, s);
    // The argument is a fraction of the length: 0.3 of 120 seconds is 36.
    s.perform(Command::jump(0.3));
    EXPECT_NEAR(s.currentTime(), 36, 1e-9);
}

TEST(PlayerSessionCommands, volumeStepsStayBetweenSilenceAndFull)
{
    struct Case {
        float from;
        float by;
        float to;
    };
    // The first two cases run into the limits: 0.95 plus 0.1 would be 1.05 and is held at 1, and 0
    // minus 0.1 stays at 0. The other two move freely in each direction.
    const Case cases[] = {{0.95f, 0.1f, 1.0f}, {0.0f, -0.1f, 0.0f}, {0.5f, 0.05f, 0.55f}, {0.5f, -0.05f, 0.45f}};
    SessionRig rig;
    PlayerSession &s = rig.start();
    for (const Case &c : cases) {
        s.setVolume(c.from);
        // Muted before every step, so a nonzero player volume afterwards can only mean that the
        // step lifted the mute.
        s.setIsMuted(true);
        s.perform(Command::volume(c.by));
        EXPECT_FLOAT_EQ(s.volume(), c.to);
        EXPECT_FLOAT_EQ(s.player().volume(), c.to == c.from ? 0.0f : c.to) << "a change unmutes";
        // Compared with the widened float and not with a literal, because 0.55f turned into a
        // double is not equal to 0.55.
        EXPECT_EQ(rig.defaults->doubleValue(K::volume), double(s.volume()));
        s.setIsMuted(false);
    }
}

TEST(PlayerSessionCommands, switchesCycleAndAreStored)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    // The expected mode after each press. The list ends on off, so the third press closes the
    // circle.
    const RepeatMode cycle[] = {RepeatMode::all, RepeatMode::one, RepeatMode::off};
    for (const RepeatMode mode : cycle) {
        s.perform(Command::cycleRepeat());
        EXPECT_EQ(s.repeatMode(), mode);
        EXPECT_EQ(rig.defaults->stringValue(K::repeatMode), RepeatModes::rawValue(mode));
    }
    s.perform(Command::toggleShuffle());
    EXPECT_TRUE(s.isShuffling());
    EXPECT_EQ(rig.defaults->boolValue(K::shuffle), true);
    s.perform(Command::toggleDestinations());
    EXPECT_FALSE(s.showsDestinations());
    EXPECT_EQ(rig.defaults->boolValue(K::showsDestinations), false);
    s.perform(Command::toggleSkim());
    EXPECT_TRUE(s.isSkimming());
    s.perform(Command::filter());
    // The request is a counter and not a flag, so a repeated command would still be noticed as a
    // change.
    EXPECT_EQ(s.filterFocusRequest(), 1);
}

TEST(PlayerSessionCommands, moveSelectionStepsThroughTheVisibleListAndStopsAtItsEnds)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    s.perform(Command::moveSelection(1));
    EXPECT_FALSE(s.selectedID()) << "an empty list clears the selection";

    const std::vector<QUrl> urls = threeTracks(rig, s);
    s.perform(Command::moveSelection(1));
    EXPECT_EQ(s.selectedID(), urls[0]) << "no cursor and nothing loaded: the first row";
    EXPECT_EQ(s.selectedIDs(), QSet<QUrl>{urls[0]});
    // Five rows down from the first would pass the end of a list of three, so the selection stops
    // at the last row.
    s.perform(Command::moveSelection(5));
    EXPECT_EQ(s.selectedID(), urls[2]);
    s.perform(Command::moveSelection(-1));
    EXPECT_EQ(s.selectedID(), urls[1]);
    // Clearing the cursor leaves the upward step without a starting row, which is the case where
    // it begins from the bottom.
    s.setSelectedID(std::nullopt);
    s.perform(Command::moveSelection(-1));
    EXPECT_EQ(s.selectedID(), urls[2]) << "no cursor: the last row going up";

    // The three tracks are still in the session, but none is visible. The step goes by the visible
    // list, so it ends like the step on the empty list above, with no selection.
    s.setFilterText("nothing matches this");
    s.perform(Command::moveSelection(1));
    EXPECT_FALSE(s.selectedID());
    EXPECT_TRUE(s.selectedIDs().isEmpty());
}

TEST(PlayerSessionCommands, keysAreLookedUpInTheKeyMapOfTheMoment)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    const KeyStroke escape{KeyStroke::Key::escape(), KeyModifiers::none()};
    const KeyStroke unbound{KeyStroke::Key::characterKey("§"), KeyModifiers::command() | KeyModifiers::control()};
    // Has to hold before going on: it shows that Escape is bound, so the false returned for it
    // below comes from the dismiss command having nothing to close and not from a missing binding.
    ASSERT_EQ(s.commands().command(escape), Command::dismiss());

    EXPECT_FALSE(s.handleKey(unbound));
    EXPECT_FALSE(s.handleKey(escape)) << "Escape is passed on while the lightbox is closed";
    s.setIsLightboxShown(true);
    EXPECT_TRUE(s.handleKey(escape));
    EXPECT_FALSE(s.isLightboxShown());

    // An edited binding takes effect with the next key.
    KeyBindings bindings = s.keyBindings();
    // This replaces all the strokes for the filter command in a local copy; the session sees the
    // edit only through setKeyBindings.
    bindings.keys[QStringLiteral("filter")] = {unbound};
    s.setKeyBindings(bindings);
    EXPECT_TRUE(s.handleKey(unbound));
    EXPECT_EQ(s.filterFocusRequest(), 1);
}

TEST(PlayerSessionCommands, compactModeClosesTheLightboxOnlyOnTheWayIn)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    s.setIsLightboxShown(true);
    s.perform(Command::toggleCompact());
    EXPECT_TRUE(s.isCompact());
    EXPECT_FALSE(s.isLightboxShown());
    // Opened again while compact, so that leaving compact mode has a lightbox it must leave alone.
    s.setIsLightboxShown(true);
    s.perform(Command::toggleCompact());
    EXPECT_FALSE(s.isCompact());
    EXPECT_TRUE(s.isLightboxShown());
    s.perform(Command::dismiss());
    EXPECT_FALSE(s.isLightboxShown());
}

TEST(PlayerSessionCommands, requestsNeedSomethingToWorkOn)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    s.requestAnalyze();
    s.perform(Command::properties());
    s.perform(Command::showPlaying());
    // With an empty list and nothing loaded the three requests are dropped, and their counters
    // stay at 0.
    EXPECT_EQ(s.analyzeRequest(), 0);
    EXPECT_EQ(s.propertiesRequest(), 0);
    EXPECT_EQ(s.scrollRequest(), 0);

    const std::vector<QUrl> urls = threeTracks(rig, s);
    s.requestAnalyze();
    EXPECT_EQ(s.selectedIDs(), QSet<QUrl>(urls.begin(), urls.end())) << "nothing selected: everything shown";
    EXPECT_EQ(s.analyzeRequest(), 1);
    // With one track selected, the request keeps that selection and does not widen it to
    // everything shown.
    s.select(urls[1]);
    s.requestAnalyze();
    EXPECT_EQ(s.selectedIDs(), QSet<QUrl>{urls[1]});
    EXPECT_EQ(s.analyzeRequest(), 2);
    // The same command was dropped at the start of the test; now there is a selection for it to
    // work on.
    s.perform(Command::properties());
    EXPECT_EQ(s.propertiesRequest(), 1);
}

TEST(PlayerSessionCommands, showPlayingSelectsTheLoadedTrackAndScrollsToIt)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    const QUrl url = playingTrack(rig, s);
    // Cleared first, so the selection checked below must come from the command.
    s.select(std::nullopt);
    s.perform(Command::showPlaying());
    EXPECT_EQ(s.selectedID(), url);
    EXPECT_EQ(s.scrollRequest(), 1);
}

TEST(PlayerSessionCommands, revealShowsTheSelectionElseTheLoadedTrack)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    s.perform(Command::revealInFinder());
    EXPECT_TRUE(rig.revealed.empty());

    const QUrl playing = playingTrack(rig, s);
    s.select(std::nullopt);
    s.perform(Command::revealInFinder());
    // An assertion that stops the test, since the next line reads the first element.
    ASSERT_EQ(rig.revealed.size(), 1u);
    EXPECT_EQ(rig.revealed[0], std::vector<QUrl>{playing});

    // The copy already holds the playing track at index 0, so the two added tracks are at 1 and 2.
    std::vector<Track> tracks = s.tracks();
    tracks.push_back(taggedTrack(rig.dir.path("b.mp3"), 1, "A", "b", "B"));
    tracks.push_back(taggedTrack(rig.dir.path("c.mp3"), 2, "A", "c", "B"));
    s.setTracks(tracks);
    s.rebuildIndex();
    s.refreshOrder();
    // The selection names the tracks out of order and includes a URL that is not in the list. What
    // is revealed follows the order of the list and leaves that URL out.
    s.setSelectedIDs({tracks[2].url, tracks[1].url, QUrl::fromLocalFile("/gone.mp3")});
    s.perform(Command::revealInFinder());
    ASSERT_EQ(rig.revealed.size(), 2u);
    EXPECT_EQ(rig.revealed[1], (std::vector<QUrl>{tracks[1].url, tracks[2].url})) << "the loaded track is not among them";
}

TEST(PlayerSessionCommands, revealFileShowsThatOneFileWhateverTheSelection)
{
    SessionRig rig;
    PlayerSession &s = rig.start();
    const QUrl playing = playingTrack(rig, s);
    const QUrl elsewhere = QUrl::fromLocalFile(rig.dir.path("not in the list.flac"));
    s.revealFile(elsewhere);
    s.revealFile(QUrl(QStringLiteral("https://example.org/a.mp3")));
    s.revealFile(playing);
    // Each inner list is one reveal. The web address adds none, while the file outside the list is
    // shown just like the loaded one.
    EXPECT_EQ(rig.revealed, (std::vector<std::vector<QUrl>>{{elsewhere}, {playing}}))
        << "one file each, and only local ones";
}
