/*
 * Checks how a Track turns its path, tags and measured facts into what it shows, and what makes
 * two tracks equal. The path supplies a name and format when there is no usable title, and a
 * tagged key or tempo goes before a measured one. A tag reading arrives as TrackTags through
 * applyTags, which overwrites the tag fields but leaves the file facts and measurements alone. Two
 * small helpers build the inputs, so a test sets just the fields it is about.
 */
#include "core/tracks/Track.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace moravel;

namespace {
// A track with a path, folder index 0, a size of 1234 bytes and a fixed UTC time, its optional
// values left empty. The fixed time keeps the result independent of the clock and the time zone.
Track scanned(const QString &path)
{
    return Track(QUrl::fromLocalFile(path), 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1234,
                 QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC));
}

// The key comes as a UTF-16 literal because QStringView can look at that directly, without a
// conversion.
MusicFacts measuredFacts(std::optional<double> bpm, std::optional<const char16_t *> key)
{
    MusicFacts f;
    f.bpm = bpm;
    // Dereferencing an empty optional is undefined, so without a key the field keeps its initial
    // value.
    if (key)
        f.key = CamelotKey::parse(QStringView(*key));
    return f;
}
} // namespace

TEST(Track, scannedTrackShowsItsFileName)
{
    const Track t = scanned("/music/Some Artist - Song.flac");
    EXPECT_EQ(t.displayTitle(), "Some Artist - Song");
    EXPECT_EQ(t.fileStem(), "Some Artist - Song");
    EXPECT_EQ(t.formatName(), "FLAC");
    // This tests for the absence of a value: an empty text would count as a key here.
    EXPECT_FALSE(t.keyText());
    EXPECT_FALSE(t.tagsLoaded);
    EXPECT_FALSE(t.isUnplayable);
    EXPECT_FALSE(t.isVariableBitrate);
    EXPECT_EQ(t.size, 1234);
}

TEST(Track, derivedTexts)
{
    struct Case {
        // The path goes through a URL, where % and # have special meaning, so the last row shows
        // that they come back unchanged in the name.
        const char *path;
        // A title of spaces gives way to the file name, but a lone newline does not, and a title
        // that is shown keeps its outer blanks: " Lead \t" stays as it is.
        std::optional<QString> title;
        const char *displayTitle;
        // Only the last dot splits off the format, so "a.b.c" gives "a.b" and "C". A leading dot
        // starts a name, not an extension, and leaves the format empty.
        const char *formatName;
    } cases[] = {
        {"/m/track.flac", std::nullopt, "track", "FLAC"},
        {"/m/track.Mp3", QString("   "), "track", "MP3"},
        {"/m/track.mp3", QString(" Lead \t"), " Lead \t", "MP3"},
        {"/m/track.mp3", QString("\n"), "\n", "MP3"},
        {"/m/noextension", std::nullopt, "noextension", ""},
        {"/m/.hidden", std::nullopt, ".hidden", ""},
        {"/m/a.b.c", std::nullopt, "a.b", "C"},
        {"/m/100% pure #1.wav", std::nullopt, "100% pure #1", "WAV"},
    };
    for (const auto &c : cases) {
        Track t = scanned(c.path);
        t.title = c.title;
        EXPECT_EQ(t.displayTitle(), c.displayTitle) << c.path;
        EXPECT_EQ(t.formatName(), c.formatName) << c.path;
    }
}

TEST(Track, keyAndTempoRules)
{
    struct Case {
        std::optional<QString> keyTag;
        std::optional<MusicFacts> measured;
        // A tag that is present wins even when it is unreadable or empty: "weird" beside a
        // measured 5B still shows "weird". A readable one is rewritten, "Am" to "8A".
        std::optional<QString> keyText;
        // Empty when the winning tag cannot be read; the measured key does not step in.
        std::optional<QString> camelot;
        bool keyIsMeasured;
    } cases[] = {
        {QString("Am"), std::nullopt, QString("8A"), QString("8A"), false},
        {QString("weird"), measuredFacts(std::nullopt, u"5B"), QString("weird"), std::nullopt, false},
        {std::nullopt, measuredFacts(std::nullopt, u"11B"), QString("11B"), QString("11B"), true},
        {std::nullopt, measuredFacts(120, std::nullopt), std::nullopt, std::nullopt, false},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
        {QString(""), measuredFacts(std::nullopt, u"3A"), QString(""), std::nullopt, false},
    };
    for (const auto &c : cases) {
        Track t = scanned("/m/x.mp3");
        t.key = c.keyTag;
        t.measured = c.measured;
        EXPECT_EQ(t.keyText(), c.keyText);
        // Turned into an optional text so that one comparison covers both a wrong key and a
        // missing one.
        EXPECT_EQ(t.camelotKey() ? std::optional<QString>(t.camelotKey()->description()) : std::nullopt, c.camelot);
        EXPECT_EQ(t.keyIsMeasured(), c.keyIsMeasured);
    }

    Track t = scanned("/m/x.mp3");
    t.bpm = 124;
    // The measured tempo differs from the tagged 124, so the result tells which of the two was
    // used.
    t.measured = measuredFacts(126, std::nullopt);
    EXPECT_EQ(t.effectiveBPM(), 124);
    EXPECT_FALSE(t.bpmIsMeasured());
    t.bpm.reset();
    EXPECT_EQ(t.effectiveBPM(), 126);
    EXPECT_TRUE(t.bpmIsMeasured());
    // Facts that hold a key but no tempo: having been measured is not enough to make the tempo
    // count as measured.
    t.measured = measuredFacts(std::nullopt, u"1A");
    EXPECT_FALSE(t.effectiveBPM());
    EXPECT_FALSE(t.bpmIsMeasured());
}

TEST(Track, applyTagsReplacesEveryTagFieldAndKeepsTheRest)
{
    Track t = scanned("/m/x.mp3");
    // Set beforehand and left out of the tags below, to show that a missing value clears the old
    // one instead of keeping it.
    t.album = "Old album";
    t.loudness = -9.5;
    t.cutoff = 16000;
    t.measured = measuredFacts(128, u"4A");

    TrackTags tags;
    tags.artist = "Artist";
    tags.title = "Title";
    tags.bpm = 122;
    tags.bpmSource = MusicInfoSource::comment;
    tags.key = "F#m";
    tags.keySource = MusicInfoSource::tag;
    tags.rating = 4;
    tags.bitrate = 320;
    tags.sampleRate = 44100;
    tags.isLossless = false;
    tags.isVariableBitrate = true;
    tags.duration = 183.5;
    t.applyTags(tags);

    EXPECT_EQ(t.artist, "Artist");
    EXPECT_EQ(t.title, "Title");
    EXPECT_FALSE(t.album); // the reading had none
    EXPECT_EQ(t.bpmSource, MusicInfoSource::comment);
    EXPECT_EQ(t.keyText(), "11A");
    EXPECT_TRUE(t.isVariableBitrate);
    EXPECT_TRUE(t.tagsLoaded);
    EXPECT_EQ(t.loudness, -9.5);
    EXPECT_EQ(t.cutoff, 16000);
    EXPECT_EQ(t.size, 1234);
    EXPECT_TRUE(t.measured);

    // Apart from the playable flag this reading holds defaults, so the variable bitrate set by the
    // first reading goes back to false.
    TrackTags unplayable;
    unplayable.isPlayable = false;
    t.applyTags(unplayable);
    EXPECT_TRUE(t.isUnplayable);
    EXPECT_FALSE(t.isVariableBitrate);
    // A new reading counts as playable by default, yet applying it must leave the track marked.
    t.applyTags(TrackTags{});
    EXPECT_TRUE(t.isUnplayable) << "a later reading never clears the mark";
    EXPECT_TRUE(t.tagsLoaded);
}

TEST(Track, identityIsTheUrlButEqualityIsEveryField)
{
    Track a = scanned("/m/x.mp3");
    Track b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.rating = 3;
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    // Equal hashes would be legal for unequal tracks, but here they would mean that the rating is
    // left out of the hash. A track edited while it is a hash key can therefore no longer be
    // found; id() stays the same across edits.
    EXPECT_NE(qHash(a), qHash(b));
    Track c = a;
    // Facts with nothing in them still differ from no facts at all.
    c.measured = MusicFacts{};
    EXPECT_NE(a, c);
}

TEST(TrackTags, newReadingAndSources)
{
    const TrackTags fresh;
    EXPECT_TRUE(fresh.isPlayable);
    EXPECT_FALSE(fresh.artist);
    EXPECT_FALSE(fresh.isVariableBitrate);
    EXPECT_EQ(fresh, TrackTags{});

    EXPECT_EQ(MusicInfoSources::fromRawValue("fileName"), MusicInfoSource::fileName);
    EXPECT_EQ(MusicInfoSources::fromRawValue("tag"), MusicInfoSource::tag);
    // Names match by exact case, and an unknown or empty one gives no source.
    EXPECT_FALSE(MusicInfoSources::fromRawValue("FileName"));
    EXPECT_FALSE(MusicInfoSources::fromRawValue(""));
    EXPECT_EQ(MusicInfoSources::rawValue(MusicInfoSource::comment), "comment");
}

TEST(Track, tracksDifferingInAnyOneFieldAreNotEqual)
{
    Track base(QUrl::fromLocalFile("/music/a.mp3"), 3);
    // One change per field, each to a value base does not hold; a rating of 0 must differ from
    // base's too. A field added to Track needs an entry here, or its absence from the comparison
    // goes unnoticed.
    const std::vector<std::function<void(Track &)>> changes = {
        [](Track &t) { t.url = QUrl::fromLocalFile("/music/b.mp3"); },
        [](Track &t) { t.folderIndex = 4; },
        [](Track &t) { t.artist = "A"; },
        [](Track &t) { t.title = "T"; },
        [](Track &t) { t.album = "Al"; },
        [](Track &t) { t.genre = "G"; },
        [](Track &t) { t.duration = 1; },
        [](Track &t) { t.bpm = 120; },
        [](Track &t) { t.key = "8A"; },
        [](Track &t) { t.bpmSource = MusicInfoSource::title; },
        [](Track &t) { t.keySource = MusicInfoSource::comment; },
        [](Track &t) { t.year = "1999"; },
        [](Track &t) { t.bitrate = 320; },
        [](Track &t) { t.isLossless = false; },
        [](Track &t) { t.isVariableBitrate = true; },
        [](Track &t) { t.bitDepth = 16; },
        [](Track &t) { t.sampleRate = 48'000; },
        [](Track &t) { t.comment = "c"; },
        [](Track &t) { t.rating = 0; },
        [](Track &t) { t.size = 1; },
        [](Track &t) { t.dateAdded = QDateTime::fromSecsSinceEpoch(0); },
        [](Track &t) { t.loudness = -14; },
        [](Track &t) { t.cutoff = 16'000; },
        [](Track &t) { t.measured = MusicFacts{}; },
        [](Track &t) { t.tagsLoaded = true; },
        [](Track &t) { t.isUnplayable = true; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        // A fresh copy each round keeps the changes from piling up, so a difference comes from one
        // field alone.
        Track changed = base;
        EXPECT_EQ(changed, base);
        changes[i](changed);
        // The index counts from 0 in the list above: change 3 is the title.
        EXPECT_NE(changed, base) << "change " << i;
    }
    // The same URL made twice (not shared) is still the same URL.
    Track again = base;
    again.url = QUrl::fromLocalFile("/music/a.mp3");
    EXPECT_EQ(again, base);
}
