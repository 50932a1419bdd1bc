/*
 * Works out which tag fields would be written for a track, from what its tags hold now, what was
 * measured and the chosen mode. The changes come back as a map from field to text, where an absent
 * field means the tag stays as it is. Replace mode goes by the measurement alone and skips values
 * that already agree. Fill-empty mode keeps tags that have text and prefers the track's own
 * readable tempo and key to the measured ones. The mode names used for storage are pinned at the
 * end.
 */
#include "core/tags/MusicTagging.h"

#include "tests/support/LocaleScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace moravel;
using Mode = MusicTagOptions::Mode;

namespace {

// The number alone does not name a key: 8 with a is "Am", while 8 with b is "C".
constexpr auto A = CamelotKey::Mode::a;
constexpr auto B = CamelotKey::Mode::b;

MusicFacts facts(std::optional<double> bpm, double bpmConfidence, std::optional<CamelotKey> key, double keyConfidence)
{
    MusicFacts f;
    f.bpm = bpm;
    f.bpmConfidence = bpmConfidence;
    f.key = key;
    f.keyConfidence = keyConfidence;
    return f;
}

// The track's own bpm and key stay unset, so a written value can come from the measurement alone.
// The default confidence of 0.9 passes both limits, which keeps confidence out of the cases that
// are not about it.
Track measuredTrack(std::optional<double> bpm, std::optional<CamelotKey> key, double bpmConfidence = 0.9,
                    double keyConfidence = 0.9)
{
    Track track(QUrl::fromLocalFile("/music/a.mp3"), 0);
    track.measured = facts(bpm, bpmConfidence, key, keyConfidence);
    return track;
}

MusicTagOptions options(Mode mode, KeyNotation notation = KeyNotation::camelot, bool skipsLowConfidence = false)
{
    return MusicTagOptions{mode, notation, skipsLowConfidence};
}

using TagFieldValues = std::map<TagField, QString>;

} // namespace

TEST(MusicTagging, replaceWritesOnlyWhatDiffersFromTheMeasurement)
{
    // Tags are compared by value and not by spelling. 128.02 lies within 0.05 of 128 and leaves
    // the tag alone, while 128.06 does not and is written with one decimal as 128.1. A tag "Am"
    // already means 8A, so asking for another notation does not rewrite it.
    struct Case {
        const char *what;
        TagFieldValues current;
        std::optional<double> bpm;
        std::optional<CamelotKey> key;
        KeyNotation notation;
        TagFieldValues expected;
    } cases[] = {
        {"same tempo within 0.05", {{TagField::bpm, "128"}}, 128.02, std::nullopt, KeyNotation::camelot, {}},
        {"tempo off by more", {{TagField::bpm, "128"}}, 128.06, std::nullopt, KeyNotation::camelot, {{TagField::bpm, "128.1"}}},
        {"comma decimal counts", {{TagField::bpm, "128,0"}}, 128.0, std::nullopt, KeyNotation::camelot, {}},
        {"leading spaces do not parse", {{TagField::bpm, " 128"}}, 128.0, std::nullopt, KeyNotation::camelot, {{TagField::bpm, "128"}}},
        {"zero counts as no tempo", {{TagField::bpm, "0"}}, 100.0, std::nullopt, KeyNotation::camelot, {{TagField::bpm, "100"}}},
        {"no tempo tag", {}, 127.46, std::nullopt, KeyNotation::camelot, {{TagField::bpm, "127.5"}}},
        {"same key, other notation", {{TagField::key, "Am"}}, std::nullopt, CamelotKey{8, A}, KeyNotation::openKey, {}},
        {"other key", {{TagField::key, "Am"}}, std::nullopt, CamelotKey{8, B}, KeyNotation::openKey, {{TagField::key, "1d"}}},
        {"unreadable key", {{TagField::key, "weird"}}, std::nullopt, CamelotKey{8, B}, KeyNotation::musical, {{TagField::key, "C"}}},
        {"no key tag", {}, std::nullopt, CamelotKey{11, A}, KeyNotation::musical, {{TagField::key, "F#m"}}},
        {"both", {{TagField::bpm, "90"}, {TagField::key, "1A"}}, 120.0, CamelotKey{2, B}, KeyNotation::camelot,
         {{TagField::bpm, "120"}, {TagField::key, "2B"}}},
    };
    for (const Case &c : cases) {
        const TagChanges changes = MusicTagging::changes(measuredTrack(c.bpm, c.key), c.current, options(Mode::replace, c.notation));
        EXPECT_EQ(changes.fields, c.expected) << c.what;
        EXPECT_FALSE(changes.artwork) << c.what;
    }
}

TEST(MusicTagging, fillEmptyKeepsWhatTheTagsSay)
{
    // These values were hinted by the file name and a comment and are not in the tags yet. The key
    // text is parsed and written anew in the chosen notation, which turns "08a" into "8A".
    Track hinted(QUrl::fromLocalFile("/music/Artist - Title 126 BPM.mp3"), 0);
    hinted.bpm = 126;
    hinted.bpmSource = MusicInfoSource::fileName;
    hinted.key = "08a";
    hinted.keySource = MusicInfoSource::comment;

    Track hintedAndMeasured = hinted;
    // The measured 131 and 3B differ from the hinted 126 and 8A, so the result shows which side
    // won.
    hintedAndMeasured.measured = facts(131, 0.9, CamelotKey{3, B}, 0.9);

    Track unparsedKey = measuredTrack(128, CamelotKey{9, A});
    unparsedKey.key = "something";

    // A tag of nothing but white space counts as empty and is filled. A tag with text stays even
    // where the measurement disagrees, as 8A does with the measured 9A.
    struct Case {
        const char *what;
        Track track;
        TagFieldValues current;
        TagFieldValues expected;
    } cases[] = {
        {"hints fill empty tags without a measurement", hinted, {}, {{TagField::bpm, "126"}, {TagField::key, "8A"}}},
        {"the track's own values win over the measurement", hintedAndMeasured, {{TagField::key, " "}, {TagField::bpm, "\t"}},
         {{TagField::bpm, "126"}, {TagField::key, "8A"}}},
        {"a key tag is kept whatever was measured", measuredTrack(128, CamelotKey{9, A}), {{TagField::key, "8A"}},
         {{TagField::bpm, "128"}}},
        {"a tempo tag is kept", measuredTrack(128, std::nullopt), {{TagField::bpm, "120"}}, {}},
        {"an unparsed key of the track gives way to the measurement", unparsedKey, {}, {{TagField::bpm, "128"}, {TagField::key, "9A"}}},
        {"nothing known, nothing written", Track(QUrl::fromLocalFile("/music/b.mp3"), 0), {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MusicTagging::changes(c.track, c.current, options(Mode::fillEmpty)).fields, c.expected) << c.what;
}

TEST(MusicTagging, lowConfidenceMeasurementsAreSkippedOnlyWhenAsked)
{
    // Tempo and key have separate limits. Here 0.2 is too low for the tempo and 0.7 is enough for
    // the key; further down 0.25 is enough for the tempo and 0.59 too low for the key.
    const Track track = measuredTrack(128, CamelotKey{8, A}, 0.2, 0.7);
    EXPECT_EQ(MusicTagging::changes(track, {}, options(Mode::replace, KeyNotation::camelot, true)).fields,
              (TagFieldValues{{TagField::key, "8A"}}));
    EXPECT_EQ(MusicTagging::changes(track, {}, options(Mode::replace, KeyNotation::camelot, false)).fields,
              (TagFieldValues{{TagField::bpm, "128"}, {TagField::key, "8A"}}));

    const Track weakKey = measuredTrack(128, CamelotKey{8, A}, 0.25, 0.59);
    EXPECT_EQ(MusicTagging::changes(weakKey, {}, options(Mode::fillEmpty, KeyNotation::camelot, true)).fields,
              (TagFieldValues{{TagField::bpm, "128"}}));

    // Ordered comparisons with NaN are false, so a check that rejects confidences below the limit
    // would let NaN through. It has to accept those at or above the limit instead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Track unknown = measuredTrack(128, CamelotKey{8, A}, nan, nan);
    EXPECT_TRUE(MusicTagging::changes(unknown, {}, options(Mode::replace, KeyNotation::camelot, true)).isEmpty());
}

TEST(MusicTagging, withoutMeasurementsReplaceChangesNothing)
{
    // The tags are empty and the track knows both values, yet replace mode writes neither, because
    // they were not measured.
    Track track(QUrl::fromLocalFile("/music/8A - 128 - Song.mp3"), 0);
    track.bpm = 128;
    track.key = "8A";
    EXPECT_TRUE(MusicTagging::changes(track, {}, options(Mode::replace)).isEmpty());
}

TEST(MusicTagging, unwritableTemposAreNeverWritten)
{
    // An empty text would erase the tag instead.
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity arrives as a measurement in replace mode and NaN as the track's own value in
    // fill-empty mode, so both ways a tempo can come in are covered.
    EXPECT_TRUE(MusicTagging::changes(measuredTrack(inf, std::nullopt), {}, options(Mode::replace)).isEmpty());
    Track track(QUrl::fromLocalFile("/music/c.mp3"), 0);
    track.bpm = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(MusicTagging::changes(track, {}, options(Mode::fillEmpty)).isEmpty());
}

TEST(MusicTagging, tempoTagsReadTheSameInEveryLocale)
{
    // German uses a decimal comma. Number code that followed the locale could misread the dot in
    // "127.5" or write "127,5" into the tag.
    const test::LocaleScope german("de_DE.UTF-8");
    EXPECT_TRUE(MusicTagging::changes(measuredTrack(127.5, std::nullopt), {{TagField::bpm, "127.5"}}, options(Mode::replace)).isEmpty());
    EXPECT_EQ(MusicTagging::changes(measuredTrack(127.46, std::nullopt), {}, options(Mode::replace)).fields,
              (TagFieldValues{{TagField::bpm, "127.5"}}));
}

TEST(MusicTagOptions, storedModeNames)
{
    EXPECT_EQ(MusicTagOptions::rawValue(Mode::fillEmpty), "fillEmpty");
    EXPECT_EQ(MusicTagOptions::rawValue(Mode::replace), "replace");
    EXPECT_EQ(MusicTagOptions::modeFromRawValue("replace"), Mode::replace);
    EXPECT_EQ(MusicTagOptions::modeFromRawValue("fillEmpty"), Mode::fillEmpty);
    // Stored names match by exact case; an unknown or empty one gives nullopt, not a default mode.
    EXPECT_EQ(MusicTagOptions::modeFromRawValue("Replace"), std::nullopt);
    EXPECT_EQ(MusicTagOptions::modeFromRawValue(""), std::nullopt);
}
