/*
 * Checks how typed text picks tracks from a list. The text is split at white space, and each word
 * must be found somewhere in a track: folded inside one of its texts, or equal to its rounded
 * tempo. matches() decides for one track, while matching() and apply() give the positions or the
 * tracks of a whole list in its order. narrows() tells whether one text can find only tracks that
 * another finds too, and a Narrowing is fed one typed text after another and must still agree with
 * a fresh matching.
 */
#include "core/tracks/TrackFilter.h"

#include "core/base/TextFolding.h"
#include "tests/support/Readable.h"
#include "tests/support/TrackNames.h"

#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using test::stems;
using test::readable;

namespace {
// The file name is searched as well, so what a test passes here can satisfy a word by itself.
Track named(const QString &file, int index = 0)
{
    return Track(QUrl::fromLocalFile("/music/" + file), index);
}

} // namespace

TEST(TrackFilter, wordsMatchAnyValueIgnoringCaseAndAccents)
{
    // The title set below is a different text, so "opening" and "01 open" can be found in the file
    // name alone, and "flac" in its ending.
    Track t = named("01 Opening.flac");
    t.artist = "Sigur Rós";
    t.title = "Glósóli";
    t.album = "Café Society";
    t.genre = "Post-Rock";
    t.year = "2005";
    t.key = "Am";
    t.comment = "Ripped from vinyl";

    // Words may be spread over different values and come in any order: in "ros glosoli" one is
    // from the artist and one from the title. "8a" is the Camelot form of Am. Text without a word
    // asks for nothing and so matches.
    const char16_t *matching[] = {
        u"cafe", u"CAFÉ", u"ros glosoli", u"glosoli ros", u"post-rock", u"2005", u"am", u"8a", u"8A", u"flac",
        u"opening", u"01 open", u"vinyl", u"  sigur\n\trós ", u"", u"   ", u"CAFE\u0301", u"socie",
    };
    for (const char16_t *text : matching)
        EXPECT_TRUE(TrackFilter::matches(t, QStringView(text))) << QString::fromUtf16(text).toStdString();

    // One missing word is enough to fail, as "latte" does beside "café". A hyphen does not split a
    // word, so "sigur-ros" is looked for as it stands and the artist has a space there.
    const char16_t *failing[] = {
        u"café latte", u"mp3", u"2006", u"9a", u"sigur-ros", u"society café x",
    };
    for (const char16_t *text : failing)
        EXPECT_FALSE(TrackFilter::matches(t, QStringView(text))) << QString::fromUtf16(text).toStdString();
}

TEST(TrackFilter, aWordCanBeTheRoundedTempo)
{
    auto atTempo = [](const char *name, double bpm) {
        Track t = named(QString("%1.mp3").arg(name));
        t.bpm = bpm;
        return t;
    };
    // Halves round up: 123.5 and 124.4 both become 124, 124.5 becomes 125. The names hold no
    // digits, so a number can be found through the tempo alone.
    const std::vector<Track> tracks{atTempo("a", 123.5), atTempo("b", 124.4), atTempo("c", 124.5), atTempo("d", 128)};
    EXPECT_EQ(readable(stems(TrackFilter::apply(tracks, u"124"))), readable(QStringList({"a", "b"})));
    EXPECT_EQ(readable(stems(TrackFilter::apply(tracks, u"125 c"))), readable(QStringList({"c"})));
    // A word that stands in no text and is not the whole tempo finds nothing.
    const Track plain = atTempo("song", 128);
    EXPECT_FALSE(TrackFilter::matches(plain, u"12"));
    EXPECT_TRUE(TrackFilter::matches(plain, u"128"));

    // The measured tempo counts when there is no tag.
    Track measured = named("song.mp3");
    // 127.6 rounds to 128, just as a tagged tempo would.
    measured.measured = MusicFacts{127.6, 0.9, std::nullopt, 0, {}};
    EXPECT_TRUE(TrackFilter::matches(measured, u"128"));

    // Tempos that are not finite numbers make no word; a huge one is written out in full.
    Track broken = named("song.mp3");
    broken.bpm = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(TrackFilter::matches(broken, u"nan"));
    broken.bpm = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(TrackFilter::matches(broken, u"inf"));
    broken.bpm = 1e30;
    // These are the exact digits of the double nearest to 1e30. The number is too large for a
    // 64-bit integer, so the word cannot be made by way of one.
    EXPECT_TRUE(TrackFilter::matches(broken, u"1000000000000000019884624838656"));
    broken.bpm = std::numeric_limits<double>::quiet_NaN();
    broken.measured = MusicFacts{90, 0.9, std::nullopt, 0, {}};
    EXPECT_TRUE(TrackFilter::matches(broken, u"90")); // a tag that is no number counts as no tag
}

TEST(TrackFilter, applyKeepsOrderAndEveryTrackForBlankText)
{
    const std::vector<Track> tracks{named("Beta.mp3", 0), named("alpha.flac", 1), named("Gamma beta.wav", 2)};
    EXPECT_EQ(readable(stems(TrackFilter::apply(tracks, u" \t "))), readable(QStringList({"Beta", "alpha", "Gamma beta"})));
    EXPECT_EQ(readable(stems(TrackFilter::apply(tracks, u"BETA"))), readable(QStringList({"Beta", "Gamma beta"})));
    // "Beta" is left out because it lacks "gamma"; the order of the words plays no part.
    EXPECT_EQ(readable(stems(TrackFilter::apply(tracks, u"beta gamma"))), readable(QStringList({"Gamma beta"})));
    EXPECT_TRUE(TrackFilter::apply(tracks, u"delta").empty());
    EXPECT_TRUE(TrackFilter::apply({}, u"delta").empty());
}

TEST(TrackFilter, keyWordsUseTheTagAndItsCamelotForm)
{
    Track tagged = named("a.mp3");
    // F#m is 11A on the Camelot wheel. The tag as written has to stay findable beside that form.
    tagged.key = "F#m";
    EXPECT_TRUE(TrackFilter::matches(tagged, u"11a"));
    EXPECT_TRUE(TrackFilter::matches(tagged, u"f#m"));

    Track measured = named("b.mp3");
    // There is no key tag here, so the measured key provides the word.
    measured.measured = MusicFacts{std::nullopt, 0, CamelotKey{5, CamelotKey::Mode::b}, 0.8, {}};
    EXPECT_TRUE(TrackFilter::matches(measured, u"5b"));
}

TEST(TextFolding, foldsCaseAccentsAndOptionallyWidth)
{
    // Folding can change the length: "ß" becomes two letters and a ligature is taken apart. A
    // position in the folded text is therefore no position in the original.
    const struct {
        const char16_t *text;
        bool width;
        const char16_t *folded;
    } cases[] = {
        {u"Café", false, u"cafe"},
        {u"CAFE\u0301", false, u"cafe"},
        {u"Straße", false, u"strasse"},
        {u"\uFB01n", false, u"fin"},         // ligature
        {u"\u0130stanbul", false, u"istanbul"},
        {u"\u00C5ngstr\u00F6m", false, u"angstrom"},
        {u"\uFF21\uFF22", false, u"\uFF41\uFF42"}, // full width stays full width …
        {u"\uFF21\uFF22", true, u"ab"},            // … unless asked
        {u"한국", false, u"한국"},
        {u"\U0001D400x", false, u"\U0001D400x"},   // outside the basic plane
        {u"", false, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextFolding::folded(QStringView(c.text), c.width), QString::fromUtf16(c.folded))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(TrackFilter, matchingGivesThePositionsOfTheMatchingTracks)
{
    // Long enough to be worked through in several parts.
    std::vector<Track> tracks;
    // Every seventh file name holds "Café" and every eleventh artist "Cafe", so matches come from
    // two values and lie scattered over the list.
    for (int i = 0; i < 10'000; ++i) {
        Track t = named(QString("%1 %2.mp3").arg(i % 7 == 0 ? "Café" : "Plain").arg(i), i);
        if (i % 11 == 0)
            t.artist = "Cafe Tacvba";
        tracks.push_back(t);
    }
    // Built one track at a time in ascending order, so the comparison below also shows that
    // results from several parts are joined in list order.
    TrackIndices expected;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (TrackFilter::matches(tracks[i], u"CAFE"))
            expected.push_back(TrackIndex(i));
    // 1429 numbers below 10,000 are divisible by 7, 910 by 11 and 130 by both: 1429 + 910 - 130 =
    // 2209.
    ASSERT_EQ(expected.size(), 2209u);
    EXPECT_EQ(TrackFilter::matching(tracks, u"CAFE"), expected);
    EXPECT_EQ(TrackFilter::apply(tracks, u"CAFE"), tracksAt(tracks, expected));
    EXPECT_EQ(TrackFilter::matching(tracks, u" \t"), allTrackIndices(tracks.size()));
    EXPECT_TRUE(TrackFilter::matching(tracks, u"xylophone").empty());
    EXPECT_TRUE(TrackFilter::matching({}, u"").empty());
}

TEST(TrackFilter, aTextNarrowsAnotherWhenEachOfItsWordsHoldsOneOfTheOthers)
{
    // Each word of the broader text must lie inside some word of the narrower one: "riv nig" fits
    // "night river". A blank broader text has no words to place, so any text narrows it.
    const struct {
        const char16_t *text;
        const char16_t *broader;
        bool narrows;
    } cases[] = {
        {u"riv", u"ri", true},
        {u"river", u"river", true},
        {u"river night", u"river", true},
        {u"night river", u"riv nig", true},
        {u"Rivér", u"riv", true}, // folded alike
        {u"ri", u"riv", false},
        {u"river", u"river night", false},
        {u"rive", u"river", false},
        {u"anything", u"   ", true},
        // A tempo is found whole: "12" finds no track at 128 BPM that "128" finds.
        {u"128", u"12", false},
        {u"128", u"128", true},
        {u"128 techno", u"128", true},
        {u"128bpm", u"128", true}, // no tempo: found in a text, as "128" is
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrackFilter::narrows(QStringView(c.text), QStringView(c.broader)), c.narrows)
            << QString::fromUtf16(c.text).toStdString() << " / " << QString::fromUtf16(c.broader).toStdString();
}

// Typing on, taking letters back and starting other words: every result is the one a
// matching of the whole list gives.
TEST(TrackFilter, narrowingGivesWhatMatchingTheWholeListGives)
{
    std::vector<Track> tracks;
    const char *names[] = {"River Song", "Riverside", "Night River", "Nightfall", "Gold 128", "Echo"};
    for (int i = 0; i < 9'000; ++i) {
        Track t = named(QString("%1 %2.mp3").arg(names[i % 6]).arg(i), i);
        // Tempos run from 120 to 131. Track 8, "Night River 8" at 128 BPM, is found by "128" but
        // not by "12".
        t.bpm = 120 + i % 12;
        // "Echo 5" gets this artist and is found up to "rive", then has to drop out at "river".
        if (i % 5 == 0)
            t.artist = "Rivé";
        tracks.push_back(t);
    }
    // Each text meets what the one before it left behind. Going from "12" to "128" is the trap:
    // searching only the earlier result would lose the tracks found by their tempo of 128.
    const char16_t *typed[] = {u"r",   u"ri",  u"riv",  u"rive", u"river", u"river n", u"river ni",
                               u"river n", u"river", u"rive", u"",  u"12",   u"128",  u"12",
                               u"1",   u"n",   u"ni",   u"night", u"night 12", u"night 127", u"gold"};
    // One object serves the whole sequence; a new one for each text would have no earlier result
    // to reuse.
    TrackFilter::Narrowing narrowing;
    for (const char16_t *text : typed)
        EXPECT_EQ(narrowing.matching(tracks, QStringView(text)), TrackFilter::matching(tracks, QStringView(text)))
            << QString::fromUtf16(text).toStdString();
}
