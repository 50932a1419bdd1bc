/*
 * These tests check the rules behind the now-playing widgets without making a widget: plain values
 * go in, and the texts, symbols and states to show come out. Most are tables of cases that sit on
 * the edges, such as empty tags, a position that is not a number or a volume at a threshold. The
 * faces of two toolbar switches are checked here as well, since they have the same shape.
 */
#include "app/nowplaying/NowPlayingRules.h"
#include "app/toolbar/ToolbarRules.h"
#include "core/tracks/TrackTags.h"
#include "platform/LocalPath.h"

#include <gtest/gtest.h>

using namespace moravel;

namespace {

// Builds a track with exactly the given values. A missing value and an empty string are kept
// apart, because the subtitle cases test both.
Track loaded(const QString &path, std::optional<QString> artist, std::optional<QString> album, std::optional<QString> year,
             std::optional<QString> title = {})
{
    Track t(QUrl::fromLocalFile(path), 0);
    TrackTags tags;
    tags.title = title;
    // Applied before the fields below are set, so that tags holding nothing but a title cannot
    // undo the artist, album and year asked for.
    t.applyTags(tags);
    t.artist = artist;
    t.album = album;
    t.year = year;
    return t;
}

} // namespace

// Without a title tag the file name serves as title, less its extension but with its leading
// number: "01 Intro.mp3" gives "01 Intro".
TEST(NowPlayingRules, titleIsTheLoadedTracksOrNothingPlaying)
{
    EXPECT_EQ(NowPlayingRules::title(std::nullopt), "Nothing playing");
    EXPECT_EQ(NowPlayingRules::title(loaded("/m/Crates/01 Intro.mp3", {}, {}, {})), "01 Intro");
    EXPECT_EQ(NowPlayingRules::title(loaded("/m/a.mp3", {}, {}, {}, QStringLiteral("Intro (Extended Mix)"))), "Intro (Extended Mix)");
}

// With a track loaded, the subtitle joins artist, album and year in that order and leaves out what
// is missing or empty.
TEST(NowPlayingRules, subtitles)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    struct Case {
        std::optional<Track> track;
        // The count matters only while no track is loaded. The rows with a track pass 3, and it
        // shows up in none of their lines.
        std::size_t count;
        QString line;
    } cases[] = {
        {std::nullopt, 0, "Open a folder or audio files to start"},
        {std::nullopt, 1, "1 track in the playlist. Space plays"},
        {std::nullopt, 250, "250 tracks in the playlist. Space plays"},
        {loaded("/m/x/a.mp3", "A", std::nullopt, "2021"), 3, "A" + dot + "2021"},
        {loaded("/m/x/a.mp3", "A", "B", "2021"), 3, "A" + dot + "B" + dot + "2021"},
        {loaded("/m/x/a.mp3", std::nullopt, "B", std::nullopt), 3, "B"},
        // Empty values go; with nothing left, the folder that holds the file.
        {loaded("/m/New Tracks/a.mp3", "", std::nullopt, std::nullopt), 3, "New Tracks"},
        {loaded("/m/New Tracks/a.mp3", "", "", ""), 3, "New Tracks"},
        // A folder name that is not UTF-8 keeps its one byte (drawn as one replacement character).
        {loaded(LocalPath::decode("/m/Caf\xe9 del Mar/a.mp3"), std::nullopt, std::nullopt, std::nullopt), 3,
         LocalPath::decode("Caf\xe9 del Mar")},
        // A value of spaces is not empty, and tag text stays as it is.
        {loaded("/m/x/a.mp3", " ", std::nullopt, std::nullopt), 3, " "},
        {loaded("/m/x/a.mp3", "<b>A</b> & B", std::nullopt, std::nullopt), 3, "<b>A</b> & B"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NowPlayingRules::subtitle(c.track, c.count), c.line) << c.line.toStdString();
}

// This line is the artist or nothing. Unlike the subtitle, it does not fall back to the album or
// the folder: a track with only album "B" gives an empty text.
TEST(NowPlayingRules, artistLineOfTheCompactPlayer)
{
    EXPECT_EQ(NowPlayingRules::artistLine(std::nullopt), "");
    EXPECT_EQ(NowPlayingRules::artistLine(loaded("/m/a.mp3", std::nullopt, "B", {})), "");
    EXPECT_EQ(NowPlayingRules::artistLine(loaded("/m/a.mp3", "A", "B", {})), "A");
}

TEST(NowPlayingRules, timeReadouts)
{
    // Seconds are cut, not rounded: 599.99 reads 9:59. Hours appear from 3600 seconds on, and then
    // the minutes take two digits, so 3723 reads 1:02:03. A negative position and a length that is
    // not a number both read 0:00.
    struct Case {
        double position;
        double length;
        const char *text;
    } cases[] = {
        {0, 0, "0:00 / 0:00"},
        {65.9, 272, "1:05 / 4:32"},
        {599.99, 3599.9, "9:59 / 59:59"},
        {3723, 4200, "1:02:03 / 1:10:00"},
        {59, 36000, "0:59 / 10:00:00"},
        {-3, std::numeric_limits<double>::quiet_NaN(), "0:00 / 0:00"},
    };
    for (const Case &c : cases) {
        const NowPlayingRules::TimeTexts texts = NowPlayingRules::time(c.position, c.length);
        EXPECT_EQ(texts.whole(), c.text);
        // The text comes in two pieces, and the separator belongs to the second: "1:05" and " /
        // 4:32". Whoever shows the pieces side by side must not add another one.
        EXPECT_FALSE(texts.position.contains('/')) << c.text;
        EXPECT_TRUE(texts.rest.startsWith(" / ")) << c.text;
    }
}

// A face is a symbol, a label and whether the switch is on. The symbol changes only for repeating
// one track; the other switches keep theirs and show their state through the label or the on flag.
TEST(NowPlayingRules, switchFaces)
{
    using F = NowPlayingRules::SwitchFace;
    EXPECT_EQ(NowPlayingRules::repeatSwitch(RepeatMode::off), (F{"repeat", "Repeat is off (R)", false}));
    EXPECT_EQ(NowPlayingRules::repeatSwitch(RepeatMode::all), (F{"repeat", "Repeating all (R)", true}));
    EXPECT_EQ(NowPlayingRules::repeatSwitch(RepeatMode::one), (F{"repeat.1", "Repeating this track (R)", true}));
    EXPECT_EQ(NowPlayingRules::skimSwitch(false), (F{"forward", "Skim (K)", false}));
    EXPECT_EQ(NowPlayingRules::skimSwitch(true), (F{"forward", "Skimming (K)", true}));
    EXPECT_EQ(NowPlayingRules::shuffleSwitch(true), (F{"shuffle", "Shuffle (S)", true}));
    EXPECT_EQ(NowPlayingRules::shuffleSwitch(false), (F{"shuffle", "Shuffle (S)", false}));
    EXPECT_EQ(ToolbarRules::groupingSwitch(true), (F{"square.stack", "Grouped by album", true}));
    EXPECT_EQ(ToolbarRules::groupingSwitch(false), (F{"square.stack", "Group by album", false}));
    // This label names what a click will do, so it says "Hide" while the switch is on. The repeat
    // and skim labels name the present state instead.
    EXPECT_EQ(ToolbarRules::destinationsSwitch(true), (F{"sidebar.right", QString::fromUtf16(u"Hide destinations (Ctrl+Shift+D)"), true}));
    EXPECT_EQ(ToolbarRules::destinationsSwitch(false), (F{"sidebar.right", QString::fromUtf16(u"Show destinations (Ctrl+Shift+D)"), false}));
}

// Muting wins over the level: 0.8 and 0.3 are both crossed out when muted. Otherwise 0 is crossed
// out, anything above it and below 0.5 has one wave, and 0.5 and up has two.
TEST(NowPlayingRules, speakerSymbols)
{
    struct Case {
        float volume;
        bool muted;
        const char *symbol;
    } cases[] = {
        {0.0f, false, "speaker.slash"}, {0.01f, false, "speaker.wave.1"}, {0.49f, false, "speaker.wave.1"},
        {0.5f, false, "speaker.wave.2"}, {1.0f, false, "speaker.wave.2"}, {0.8f, true, "speaker.slash"},
        {0.3f, true, "speaker.slash"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NowPlayingRules::speakerSymbol(c.volume, c.muted), c.symbol) << c.volume << " " << c.muted;
    EXPECT_EQ(NowPlayingRules::speakerLabel(true), "Unmute");
    EXPECT_EQ(NowPlayingRules::speakerLabel(false), "Mute");
    EXPECT_EQ(NowPlayingRules::sliderOpacity(true), 0.5);
    EXPECT_EQ(NowPlayingRules::sliderOpacity(false), 1.0);
}

// A click needs both conditions to hold, but the tooltip and the accessible name take a single
// flag, so they cannot vary with the other one.
TEST(NowPlayingRules, coverTextsDependOnThePictureAlone)
{
    EXPECT_TRUE(NowPlayingRules::coverEnabled(true, true));
    EXPECT_FALSE(NowPlayingRules::coverEnabled(true, false));
    EXPECT_FALSE(NowPlayingRules::coverEnabled(false, true));
    EXPECT_EQ(NowPlayingRules::coverHelp(true), "Click for a large view");
    EXPECT_EQ(NowPlayingRules::coverHelp(false), "");
    EXPECT_EQ(NowPlayingRules::coverAccessibleName(true), "Cover art. Click for a large view");
    EXPECT_EQ(NowPlayingRules::coverAccessibleName(false), "No cover art");
}
