/*
 * Checks the order in which track lists are sorted. sortValue() turns a track and a key into a
 * number, a text or nothing, compareValues() ranks two such values, and precedes() is the pairwise
 * rule that decides between two tracks. sorted() returns a sorted copy and sort() reorders
 * positions in place; both must give what a stable sort under precedes() gives, also for long
 * lists. Small lists are checked against orders written out by hand, large ones against
 * std::stable_sort on random data from fixed seeds.
 */
#include "core/tracks/TrackSorter.h"

#include "core/base/Text.h"
#include "core/tracks/FolderScanner.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/NonFinite.h"
#include "tests/support/Readable.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TrackNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>

using namespace moravel;
using test::stems;
using test::infinity;
using test::notANumber;
using test::LocaleScope;
using test::TempFolder;
using test::readable;

namespace {

// A folder of real files, scanned into tracks in folder order; `tag` then sets their tags
// the way a tag reading would.
std::vector<Track> scannedTree(TempFolder &folder, const QStringList &files,
                               const std::function<void(Track &)> &tag = {})
{
    for (const QString &f : files)
        folder.write(f);
    // The files must be on disk before the scan, and the tags come after it, so they have no
    // influence on the folder order.
    std::vector<Track> tracks = FolderScanner::scan({folder.url()}, true);
    if (tag)
        for (Track &t : tracks)
            tag(t);
    return tracks;
}

// Tracks are told apart by stem alone, so each file of a test needs a stem of its own.
std::vector<std::string> sortedStems(const std::vector<Track> &tracks, TrackSortKey key, SortDirection direction)
{
    return readable(stems(TrackSorter::sorted(tracks, key, direction)));
}

// Stands in for comparing the tracks themselves, which works only where each track has its own
// URL.
std::vector<std::string> urls(const std::vector<Track> &tracks)
{
    std::vector<std::string> out;
    for (const Track &t : tracks)
        out.push_back(t.url.toString().toStdString());
    return out;
}
} // namespace

TEST(TrackSortKey, rawValues)
{
    const auto &all = TrackSortKeys::allCases();
    // A new key changes this count and must also survive the round trip through its raw value
    // below.
    ASSERT_EQ(all.size(), 19u);
    EXPECT_EQ(all.front(), TrackSortKey::folderOrder);
    EXPECT_EQ(all.back(), TrackSortKey::rating);
    for (TrackSortKey key : all)
        EXPECT_EQ(TrackSortKeys::fromRawValue(TrackSortKeys::rawValue(key)), key);
    EXPECT_EQ(TrackSortKeys::rawValue(TrackSortKey::sampleRate), "sampleRate");
    EXPECT_EQ(TrackSortKeys::fromRawValue(u"rating"), TrackSortKey::rating);
    // Raw values are matched exactly, case included. An unknown name gives nothing rather than a
    // default key.
    EXPECT_EQ(TrackSortKeys::fromRawValue(u"Rating"), std::nullopt);
    EXPECT_EQ(TrackSortKeys::fromRawValue(u"duration"), std::nullopt);
    EXPECT_EQ(TrackSortKeys::fromRawValue(u""), std::nullopt);
    EXPECT_TRUE(TrackSortKeys::startsDescending(TrackSortKey::rating));
    EXPECT_FALSE(TrackSortKeys::startsDescending(TrackSortKey::bpm));
}

TEST(TrackSorter, sortValues)
{
    using SV = TrackSorter::SortValue;
    // No title is set, so sorting by title has to fall back on the file stem.
    Track t(QUrl::fromLocalFile("/m/Song Name.flac"), 7);
    // A text of spaces alone counts as no value, whereas the album below has letters and keeps its
    // outer spaces.
    t.artist = "  ";
    t.album = " Kid A ";
    t.key = "Am";
    t.dateAdded = QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC);
    t.size = 1234;
    // Holds the track by reference, so the changes made to it further down are seen as well.
    const auto value = [&t](TrackSortKey k) { return TrackSorter::sortValue(t, k); };
    EXPECT_EQ(value(TrackSortKey::folderOrder), SV::ofNumber(7));
    EXPECT_EQ(value(TrackSortKey::artist), std::nullopt);
    EXPECT_EQ(value(TrackSortKey::album), SV::ofText(" Kid A ")); // untrimmed
    EXPECT_EQ(value(TrackSortKey::title), SV::ofText("Song Name"));
    EXPECT_EQ(value(TrackSortKey::fileName), SV::ofText("Song Name.flac"));
    EXPECT_EQ(value(TrackSortKey::format), SV::ofText("FLAC"));
    // Two places for each Camelot number, counted from 1A as 0, put 8A at (8 - 1) × 2 = 14.
    EXPECT_EQ(value(TrackSortKey::key), SV::ofNumber(14)); // 8A
    // The date is one minute into 2001 in UTC, so seconds are counted from the start of that year
    // and not from 1970.
    EXPECT_EQ(value(TrackSortKey::dateAdded), SV::ofNumber(60));
    EXPECT_EQ(value(TrackSortKey::size), SV::ofNumber(1234));
    EXPECT_EQ(value(TrackSortKey::time), std::nullopt);
    EXPECT_EQ(value(TrackSortKey::rating), std::nullopt);

    // The whole text must be one finite number in ASCII digits. Signs, decimals and exponents are
    // accepted; spaces, dates, hexadecimal and full-width digits are not. "1e400" is too large for
    // a double and gives no value either.
    const std::pair<const char *, std::optional<double>> years[] = {
        {"1999", 1999}, {"+2000", 2000}, {"1e3", 1000}, {"2019.5", 2019.5}, {"-50", -50},
        {"2019-05-01", std::nullopt}, {" 2019", std::nullopt}, {"2019 ", std::nullopt}, {"", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e400", std::nullopt}, {"+-1", std::nullopt},
        {"２０１９", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto &[year, number] : years) {
        t.year = QString::fromUtf8(year);
        EXPECT_EQ(value(TrackSortKey::year), number ? std::optional(SV::ofNumber(*number)) : std::nullopt) << year;
    }

    // Numbers that are not finite are no value at all.
    t.duration = notANumber;
    // Infinities have to go as well: kept as values, they would sort to one end of the list
    // instead of among the blanks.
    t.loudness = -infinity;
    t.cutoff = infinity;
    t.sampleRate = notANumber;
    EXPECT_EQ(value(TrackSortKey::time), std::nullopt);
    EXPECT_EQ(value(TrackSortKey::loudness), std::nullopt);
    EXPECT_EQ(value(TrackSortKey::cutoff), std::nullopt);
    EXPECT_EQ(value(TrackSortKey::sampleRate), std::nullopt);
}

TEST(TrackSorter, compareValues)
{
    using SV = TrackSorter::SortValue;
    EXPECT_EQ(TrackSorter::compareValues(SV::ofNumber(1), SV::ofNumber(2)), -1);
    EXPECT_EQ(TrackSorter::compareValues(SV::ofNumber(2), SV::ofNumber(1)), 1);
    EXPECT_EQ(TrackSorter::compareValues(SV::ofNumber(2), SV::ofNumber(2)), 0);
    // Not a number ties with whatever number it meets, even though 1 and 2 differ. Such ties would
    // break the ordering, so sortValue() has to keep these values out.
    EXPECT_EQ(TrackSorter::compareValues(SV::ofNumber(notANumber), SV::ofNumber(2)), 0);
    // Runs of digits compare by value, so 2 comes before 10, and case does not count.
    EXPECT_EQ(TrackSorter::compareValues(SV::ofText("Track 2"), SV::ofText("track 10")), -1);
    EXPECT_EQ(TrackSorter::compareValues(SV::ofText("ABC"), SV::ofText("abc")), 0);
    EXPECT_EQ(TrackSorter::compareValues(SV::ofText("a"), SV::ofNumber(1)), 0);
}

TEST(TrackSorter, blanksLastAndTiesInFolderOrderInBothDirections)
{
    // The order has to be the same in each locale, so the expected lists are written once for all
    // of them.
    for (const char *locale : test::testLocales) {
        LocaleScope scope(locale);
        TempFolder folder;
        // The place in this list is also the file name: 0.mp3 gets "b" and 5.mp3 gets "B", which
        // tie, as 3 and 7 do with "a". 1 and 4 are the blanks.
        const QStringList artists{"b", "", "Åsa", "a", "  ", "B", "zed", "a"};
        QStringList files;
        for (int i = 0; i < artists.size(); ++i)
            files << QString("%1.mp3").arg(i);
        const auto tracks = scannedTree(folder, files, [&artists](Track &t) {
            const QString artist = artists[t.fileStem().toInt()];
            // File 1 gets no artist at all, while file 4 gets one of two spaces. Both have to sort
            // as blank, in folder order.
            if (!artist.isEmpty())
                t.artist = artist;
        });
        EXPECT_EQ(sortedStems(tracks, TrackSortKey::artist, SortDirection::ascending),
                  readable(QStringList({"3", "7", "2", "0", "5", "6", "1", "4"})))
            << locale;
        // This is not the ascending list reversed: 0 stays before 5 and 3 before 7, and the blanks
        // 1 and 4 remain at the end.
        EXPECT_EQ(sortedStems(tracks, TrackSortKey::artist, SortDirection::descending),
                  readable(QStringList({"6", "0", "5", "2", "3", "7", "1", "4"})))
            << locale;
    }
}

TEST(TrackSorter, keysOnARealTree)
{
    for (const char *locale : test::testLocales) {
        LocaleScope scope(locale);
        TempFolder folder;
        const auto tracks = scannedTree(
            folder, {"Track 10.mp3", "track 2.mp3", "Track 1.flac", "TRACK 3.wav", "Über.mp3", "zoo.aiff"},
            [](Track &t) {
                const QString s = t.fileStem();
                if (s == "Track 10") {
                    t.rating = 3;
                    t.year = "2020";
                    t.key = "1B";
                    t.bpm = 126;
                    // Blank, so the title order uses the stem "Track 10" instead.
                    t.title = "   ";
                } else if (s == "track 2") {
                    t.rating = 5;
                    t.year = "1999";
                    t.key = "Am"; // 8A
                    // The tempo of 120 is used because there is no tempo tag. The measured key 1A
                    // is not, since the tag gives 8A.
                    t.measured = MusicFacts{120, 1, CamelotKey{1, CamelotKey::Mode::a}, 1, {}};
                    t.title = "Zebra";
                } else if (s == "Track 1") {
                    // A date is not a number, so this track sorts among those without a year.
                    t.year = "2019-05-01";
                    t.key = "H-moll?"; // no key, and the measured one does not count
                    t.measured = MusicFacts{124, 1, CamelotKey{2, CamelotKey::Mode::a}, 1, {}};
                } else if (s == "TRACK 3") {
                    t.rating = 5;
                    t.year = "2019";
                    // The measured key 1A counts here as no key is tagged. The measured tempo is
                    // no number, but the tag of 121 comes before it anyway.
                    t.measured = MusicFacts{notANumber, 1, CamelotKey{1, CamelotKey::Mode::a}, 1, {}};
                    t.bpm = 121;
                } else if (s == "Über") {
                    t.rating = 1;
                    t.year = "nan";
                    // A tag that is no number gives way to the measured 122.5.
                    t.bpm = notANumber;
                    t.measured = MusicFacts{122.5, 1, std::nullopt, 0, {}};
                } else {
                    t.year = "1e400";
                    // No measured tempo stands behind this one, so the track has no tempo and
                    // stays last in both directions.
                    t.bpm = infinity;
                    // A key tag may already be in Camelot form. 12B comes after the others with a
                    // key.
                    t.key = "12B";
                }
            });
        // Folder order is by name, digits by value, without regard to case.
        ASSERT_EQ(readable(stems(tracks)), readable(QStringList({"Track 1", "track 2", "TRACK 3", "Track 10", "Über", "zoo"}))) << locale;

        // By tempo the tracks hold 120, 121, 122.5, 124 and 126, with zoo blank. By rating, "track
        // 2" and "TRACK 3" tie at 5 and keep their folder order both ways. By format the order is
        // AIFF, FLAC, MP3, WAV.
        const struct {
            TrackSortKey key;
            SortDirection direction;
            QStringList expected;
        } cases[] = {
            {TrackSortKey::folderOrder, SortDirection::descending, {"zoo", "Über", "Track 10", "TRACK 3", "track 2", "Track 1"}},
            {TrackSortKey::fileName, SortDirection::ascending, {"Track 1", "track 2", "TRACK 3", "Track 10", "Über", "zoo"}},
            {TrackSortKey::title, SortDirection::ascending, {"Track 1", "TRACK 3", "Track 10", "Über", "track 2", "zoo"}},
            {TrackSortKey::rating, SortDirection::descending, {"track 2", "TRACK 3", "Track 10", "Über", "Track 1", "zoo"}},
            {TrackSortKey::rating, SortDirection::ascending, {"Über", "Track 10", "track 2", "TRACK 3", "Track 1", "zoo"}},
            {TrackSortKey::year, SortDirection::ascending, {"track 2", "TRACK 3", "Track 10", "Track 1", "Über", "zoo"}},
            {TrackSortKey::year, SortDirection::descending, {"Track 10", "TRACK 3", "track 2", "Track 1", "Über", "zoo"}},
            {TrackSortKey::key, SortDirection::ascending, {"TRACK 3", "Track 10", "track 2", "zoo", "Track 1", "Über"}},
            {TrackSortKey::bpm, SortDirection::ascending, {"track 2", "TRACK 3", "Über", "Track 1", "Track 10", "zoo"}},
            {TrackSortKey::bpm, SortDirection::descending, {"Track 10", "Track 1", "Über", "TRACK 3", "track 2", "zoo"}},
            {TrackSortKey::format, SortDirection::ascending, {"zoo", "Track 1", "track 2", "Track 10", "Über", "TRACK 3"}},
        };
        for (const auto &c : cases)
            EXPECT_EQ(sortedStems(tracks, c.key, c.direction), readable(c.expected))
                << locale << " " << TrackSortKeys::rawValue(c.key).toStdString();
    }
}

TEST(TrackSorter, emptyAndSingleLists)
{
    EXPECT_TRUE(TrackSorter::sorted({}, TrackSortKey::title, SortDirection::ascending).empty());
    const std::vector<Track> one{Track(QUrl::fromLocalFile("/m/a.mp3"), 0)};
    // The one track has no artist, and a blank must still be kept in the result.
    EXPECT_EQ(TrackSorter::sorted(one, TrackSortKey::artist, SortDirection::descending), one);
}

// Positions in folder order, as a scanned folder's are, stay as they are; any other order is
// sorted; equal folder places keep the order given.
TEST(TrackSorter, folderOrderOfPositions)
{
    std::vector<Track> tracks;
    // Positions 1 and 2 share folder index 1. The file name is the number of tracks so far, so the
    // URLs differ.
    for (const int folderIndex : {0, 1, 1, 2, 3})
        tracks.emplace_back(QUrl::fromLocalFile(QString("/m/%1.mp3").arg(tracks.size())), folderIndex);
    // Given 4, 0, 2, 3, 1, position 2 stands before 1 and stays before it. Descending turns the
    // folder indexes round but not that tie. The case with 3 and 0 sorts a part of the list.
    const struct {
        TrackIndices given;
        SortDirection direction;
        TrackIndices expected;
    } cases[] = {
        {{0, 1, 2, 3, 4}, SortDirection::ascending, {0, 1, 2, 3, 4}},
        {{0, 2, 1, 3, 4}, SortDirection::ascending, {0, 2, 1, 3, 4}},
        {{4, 0, 2, 3, 1}, SortDirection::ascending, {0, 2, 1, 3, 4}},
        {{3, 0}, SortDirection::ascending, {0, 3}},
        {{0, 1, 2, 3, 4}, SortDirection::descending, {4, 3, 1, 2, 0}},
    };
    for (const auto &c : cases) {
        // sort() works in place, so it gets a copy and the case keeps its input.
        TrackIndices positions = c.given;
        TrackSorter::sort(tracks, positions, TrackSortKey::folderOrder, c.direction);
        EXPECT_EQ(positions, c.expected);
    }
}

// Whatever the values (blank, missing, not finite, equal), every key orders strictly, and the
// sort agrees with the pairwise rule.
TEST(TrackSorter, everyKeyIsAStrictWeakOrdering)
{
    // A fixed seed and the plain remainder instead of a library distribution give the same draws
    // on each platform, so a failure can be repeated.
    std::mt19937 random(7);
    // 120 stands here twice to make ties more likely. The other entries mix missing, non-finite,
    // huge and negative values.
    const std::optional<double> numbers[] = {std::nullopt, notANumber, infinity, -infinity, 1e308, -3, 0, 120, 120, 128.5};
    const std::optional<QString> texts[] = {std::nullopt, "", "  ", "nan", "1e400", "2019", "Track 2", "track 10", "Å", "a"};
    auto pick = [&random](const auto &options) { return options[random() % std::size(options)]; };
    std::vector<Track> tracks;
    for (int i = 0; i < 14; ++i) {
        // Folder indexes repeat after six tracks, so ties can outlast them too, while `i` in the
        // name keeps the URLs apart.
        Track t(QUrl::fromLocalFile(QString("/m/%1 %2.%3").arg(i % 5).arg(i).arg(i % 2 ? "mp3" : "FLAC")), i % 6);
        t.artist = pick(texts);
        t.title = pick(texts);
        t.year = pick(texts);
        t.key = pick(texts);
        t.duration = pick(numbers);
        t.bpm = pick(numbers);
        t.loudness = pick(numbers);
        t.cutoff = pick(numbers);
        t.sampleRate = pick(numbers);
        // About half the tracks get measured values, so tagged, measured and missing ones meet in
        // the same list.
        if (random() % 2)
            t.measured = MusicFacts{pick(numbers), 0, CamelotKey{int(random() % 12) + 1, CamelotKey::Mode::b}, 0, {}};
        tracks.push_back(t);
    }
    for (TrackSortKey key : TrackSortKeys::allCases()) {
        for (SortDirection d : {SortDirection::ascending, SortDirection::descending}) {
            auto less = [key, d](const Track &a, const Track &b) { return TrackSorter::precedes(a, b, key, d); };
            // Two tracks are equivalent when neither comes before the other; the track fields
            // themselves are not compared.
            auto equivalent = [&less](const Track &a, const Track &b) { return !less(a, b) && !less(b, a); };
            for (const Track &a : tracks) {
                EXPECT_FALSE(less(a, a));
                for (const Track &b : tracks) {
                    // Both directions at once would be a contradiction, and a sort may then give
                    // anything.
                    if (less(a, b)) {
                        EXPECT_FALSE(less(b, a));
                    }
                    for (const Track &c : tracks) {
                        if (less(a, b) && less(b, c)) {
                            EXPECT_TRUE(less(a, c)) << TrackSortKeys::rawValue(key).toStdString();
                        }
                        // This is the rule a careless treatment of non-finite numbers breaks: 1
                        // and 2 would each tie with not a number but not with each other.
                        if (equivalent(a, b) && equivalent(b, c)) {
                            EXPECT_TRUE(equivalent(a, c)) << TrackSortKeys::rawValue(key).toStdString();
                        }
                    }
                }
            }
            const auto sorted = TrackSorter::sorted(tracks, key, d);
            auto expected = tracks;
            // std::stable_sort has a defined result only for a strict weak ordering, which is why
            // the rule is checked first.
            std::stable_sort(expected.begin(), expected.end(), less);
            // Tracks holding "nan" are not equal to themselves, so compare identities.
            EXPECT_EQ(urls(sorted), urls(expected)) << TrackSortKeys::rawValue(key).toStdString();
        }
    }
}

// Long lists are sorted through precomputed keys; they must order exactly as the pairwise
// rule does, whatever the script, digits, accents or lengths.
TEST(TrackSorter, sortKeysAgreeWithTheTextOrder)
{
    // Groups of near neighbours: leading zeros, accents, composed and decomposed letters, numbers
    // too long for 64 bits, other scripts, and texts that are the beginning of another.
    const QStringList texts{
        "Track 2", "track 10", "Track 02", "Track 007", "track 7", "Track 2b", "Track 2 b", "résumé", "resume",
        "Résumé", "resumes", "Éclair", "eclair", "a b", "ab", "a_b", "a1", "aa", "", " ", "Zebra", "zebra",
        "\u6771\u4eac", "\u6771\u4eac 2", "\u4eac\u6771", "\u0416\u0443\u043a", "\u0436\u0443\u043a", "x99999999999999999999999",
        "x100000000000000000000000", "\U0001F3B5 song", "\U0001F3B5 Song", "\U0001F3B6", "e\u0301", "\u00E9",
        "long common beginning one", "long common beginning two", "long common beginning", "0", "00", "000 1",
        "\u0661\u0662", "12", "\u4e00a", "\u4e00b", "\u4e01a", "\uFF21", "A", "\u2160", "ⅰ",
    };
    // The keys order every pair as the text order does, or leave the pair to it.
    for (const QString &a : texts) {
        for (const QString &b : texts) {
            // appendSortKey() adds to what the vector holds, so each pair starts with empty ones.
            std::vector<quint32> ka, kb;
            Text::appendSortKey(a, ka);
            Text::appendSortKey(b, kb);
            const int byText = Text::compare(a, b);
            // Vectors compare word by word, and one that is the beginning of another comes first.
            // Equal keys are no claim that the texts are equal; that pair is left to
            // Text::compare().
            if (ka != kb) {
                EXPECT_EQ(ka < kb, byText < 0) << readable(a) << " / " << readable(b);
            }
        }
    }
    // And the sort of many tracks through them agrees with the pairwise rule.
    std::vector<Track> tracks;
    int index = 0;
    for (int copy = 0; copy < 3; ++copy) {
        for (const QString &text : texts) {
            // Seven and 50 share no divisor, so the folder indexes run 0, 7, 14 and so on through
            // all 50 values before they repeat. List order and folder order thus differ, and some
            // tracks share an index.
            Track t(QUrl::fromLocalFile(QString("/m/%1.mp3").arg(index)), (index * 7) % 50);
            // The middle copy is in capitals, which brings in titles that differ from the others
            // in case alone.
            t.title = copy == 1 ? text.toUpper() : text;
            // The added digit joins digits at the end of the text: "Track 2" becomes "Track 20",
            // "Track 21" and "Track 22".
            t.artist = text + QString::number(copy);
            tracks.push_back(t);
            ++index;
        }
    }
    for (TrackSortKey key : {TrackSortKey::title, TrackSortKey::artist}) {
        for (SortDirection d : {SortDirection::ascending, SortDirection::descending}) {
            auto expected = tracks;
            std::stable_sort(expected.begin(), expected.end(),
                             [&](const Track &a, const Track &b) { return TrackSorter::precedes(a, b, key, d); });
            EXPECT_EQ(urls(TrackSorter::sorted(tracks, key, d)), urls(expected));
        }
    }
}

// Long lists are sorted by key words held in the entries, several at a time and deeper only
// for texts that begin alike, on several threads: whatever the texts (long shared beginnings,
// accents, scripts whose key words do not fit the entries, digits, blanks) and however many
// tracks share a folder index, positions sort as a stable sort under the pairwise rule does,
// for the whole list and for a part of it given in any order.
TEST(TrackSorter, positionsOfALongListSortAsThePairwiseRuleDoes)
{
    std::mt19937 random(11);
    // The empty beginning is listed twice, so about a third of the texts start straight with a
    // word.
    const QStringList beginnings{"", "", "A long common beginning that runs past several key words ", "The ",
                                 "\u6771\u4eac\u306e\u591c ", "\u00C5ngstr\u00F6m "};
    const QStringList words{"résumé", "resume", "Résumé", "RESUME", "Track 2", "track 10", "Track 02", "a", "Zebra",
                            "\u4e00b", "\u4e00a", "\u6771\u4eac", "\u4eac\u6771", "\U0001F3B5 song", "\u0416\u0443\u043a",
                            "  ", ""};
    auto pick = [&random](const QStringList &options) { return options[int(random() % options.size())]; };
    std::vector<Track> tracks;
    // The length matters: a short list might not be sorted by the method for long ones that is
    // checked here.
    for (int i = 0; i < 9000; ++i) {
        // With 9000 tracks and 6000 possible indexes, at least 3000 tracks share theirs with an
        // earlier one. The URLs can repeat as well, which is why this test compares positions.
        Track t(QUrl::fromLocalFile(QString("/m/%1%2 %3.mp3").arg(pick(beginnings), pick(words)).arg(i % 50)),
                int(random() % 6000)); // many tracks share a folder index
        // One title in three ends in a number below 30, so digits also follow directly on words
        // and on long shared beginnings.
        t.title = pick(beginnings) + pick(words) + (random() % 3 ? QString() : QString::number(random() % 30));
        if (random() % 4)
            t.artist = pick(words);
        // A third of the tracks have no tempo, and about a fifth of the rest hold one that is no
        // number. The others fall on 40 values from 100 to 139, which makes many ties.
        if (random() % 3)
            t.bpm = random() % 5 ? double(random() % 40) + 100 : std::numeric_limits<double>::quiet_NaN();
        tracks.push_back(t);
    }
    // About two thirds of the positions, so the sort cannot take for granted that it is given the
    // whole list.
    TrackIndices some;
    for (TrackIndex i = 0; i < tracks.size(); ++i)
        if (random() % 3)
            some.push_back(i);
    // Tied tracks have to keep this shuffled order, so a sort that fell back on the position
    // itself would be caught.
    std::shuffle(some.begin(), some.end(), random);

    for (TrackSortKey key : {TrackSortKey::title, TrackSortKey::artist, TrackSortKey::bpm, TrackSortKey::fileName}) {
        for (SortDirection d : {SortDirection::ascending, SortDirection::descending}) {
            for (const TrackIndices &given : {allTrackIndices(tracks.size()), some}) {
                TrackIndices expected = given;
                // Sorts positions but compares the tracks behind them, from the same starting
                // order as the sort under test.
                std::stable_sort(expected.begin(), expected.end(), [&](TrackIndex a, TrackIndex b) {
                    return TrackSorter::precedes(tracks[a], tracks[b], key, d);
                });
                TrackIndices sorted = given;
                TrackSorter::sort(tracks, sorted, key, d);
                // Positions are compared one by one, so even two tied tracks that changed places
                // show up as a failure.
                EXPECT_EQ(sorted, expected) << TrackSortKeys::rawValue(key).toStdString() << " of " << given.size();
            }
        }
    }
}
