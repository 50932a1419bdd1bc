/*
 * Reads musical keys and tempos out of free text and checks how they fill gaps in a track's tags.
 * Tables of texts go through the comment scanner, the stricter scanner for names and the plain
 * tempo reader, where nullopt means nothing usable was found. The fill cases join these: for key
 * and tempo separately, the tag comes first, then the comments in order, the title and the file
 * name, and the source is recorded beside the value. The last test repeats known scans from
 * several threads at once.
 */
#include "core/tags/MusicHints.h"

#include <gtest/gtest.h>

#include <thread>

using namespace moravel;
using MusicHints::Found;

namespace moravel::MusicHints {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of Found.
void PrintTo(const Found &f, std::ostream *os)
{
    *os << "key " << (f.key ? f.key->toStdString() : "none") << ", bpm " << (f.bpm ? std::to_string(*f.bpm) : "none");
}
} // namespace moravel::MusicHints

namespace {

// The key is compared in the spelling of the scanned text, so a case with "08a" must expect "08a"
// and not "8A".
Found found(std::optional<QString> key, std::optional<double> bpm)
{
    return Found{std::move(key), bpm};
}

struct ScanCase {
    const char *text;
    Found expected;
};

} // namespace

TEST(MusicHints, comments)
{
    // In comments the pair may stand in either order and a comma counts as a decimal mark, so "08a
    // 124,5" gives 124.5. Words and numbers must be whole: "monkey: 9A" has no key label,
    // "128bpms" has no unit, and "1999 BPM" is not read as 999. Of two usable tempos the first
    // counts, so "40 BPM and 250 BPM" gives 40.
    const ScanCase cases[] = {
        {"8A - 128", found("8A", 128)},
        {"128 BPM / 8A", found("8A", 128)},
        {"08a 124,5", found("08a", 124.5)},
        {"  11B|126.25 bpm", found("11B", 126.25)},
        {"1m 122", found("1m", 122)},
        {"F#m – 124", found("F#m", 124)},
        {"C major, 90", found("C major", 90)},
        {"Bbmin; 100 BPM;", found("Bbmin", 100)},
        {"126 - Ebm", found("Ebm", 126)},
        // The paired tempo is out of range; nothing else names one.
        {"Am - 300", found("Am", std::nullopt)},
        // "300 bpm" is the first tempo-with-unit, so the labelled 128 is never looked at.
        {"Am - 300 bpm: 128", found("Am", std::nullopt)},
        {"5A (Original Mix)", found("5A", std::nullopt)},
        {"key: 9A", found("9A", std::nullopt)},
        {"Key=Db", found("Db", std::nullopt)},
        {"Mixed in key F♯ minor", found("F♯ minor", std::nullopt)},
        {"monkey: 9A", found(std::nullopt, std::nullopt)},
        {"Great tune, 12 BPM", found(std::nullopt, std::nullopt)},
        {"1999 BPM", found(std::nullopt, std::nullopt)},
        {"Great tune, 124 BPM", found(std::nullopt, 124)},
        {"tempo bpm: 98", found(std::nullopt, 98)},
        {"BPM 128.75x", found(std::nullopt, 128.75)},
        {"BPM1234", found(std::nullopt, std::nullopt)},
        {"128bpms", found(std::nullopt, std::nullopt)},
        {"40 BPM and 250 BPM", found(std::nullopt, 40)},
        {"250,01 BPM", found(std::nullopt, std::nullopt)},
        // A key text the key parser does not take is dropped; the tempo stays.
        {"F\nminor 128", found(std::nullopt, 128)},
        {"", found(std::nullopt, std::nullopt)},
        {"Promo only", found(std::nullopt, std::nullopt)},
    };
    for (const ScanCase &c : cases)
        EXPECT_EQ(MusicHints::scanComment(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(MusicHints, titlesAndFileNames)
{
    // In names a hyphen without spaces is no separator, so "Artist-Title-11B" gives nothing while
    // "Artist - Title - 11B" gives 11B. A bracketed tempo out of range does not end the search:
    // "Title [8A - 300] 122 BPM" takes its key from the bracket and its tempo from the text after
    // it.
    const ScanCase cases[] = {
        {"8A - 126 - Artist - Title", found("8A", 126)},
        {"8A - Artist - Title", found("8A", std::nullopt)},
        {"12B_Artist_Title", found("12B", std::nullopt)},
        {"Title (4B)", found("4B", std::nullopt)},
        {"Artist - Title [5A - 122]", found("5A", 122)},
        {"Artist - Title [10B|99,5]", found("10B", 99.5)},
        {"Artist - Title - 11B", found("11B", std::nullopt)},
        {"Artist - Title — 3A  ", found("3A", std::nullopt)},
        {"Artist - Title (128 BPM) - 2A", found("2A", 128)},
        {"Artist - Title 124bpm", found(std::nullopt, 124)},
        // Only upper-case Camelot keys without a leading zero.
        {"8a - Title", found(std::nullopt, std::nullopt)},
        {"13A - Title", found(std::nullopt, std::nullopt)},
        {"08A - Title", found(std::nullopt, std::nullopt)},
        {"Am - Title", found(std::nullopt, std::nullopt)},
        {"Title [8A - 300]", found("8A", std::nullopt)},
        {"Title [8A - 300] 122 BPM", found("8A", 122)},
        {"Artist-Title-11B", found(std::nullopt, std::nullopt)},
    };
    for (const ScanCase &c : cases)
        EXPECT_EQ(MusicHints::scanName(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(MusicHints, bpmTextsCountOnlyAsPlainNumbersInRange)
{
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    // Both ends of the range, 40 and 250, are accepted. Nothing is trimmed or repaired: spaces, an
    // exponent, a second comma, a missing digit on either side of the decimal mark and non-ASCII
    // digits give nullopt.
    const Case cases[] = {
        {"128", 128},      {"124,5", 124.5}, {"124.25", 124.25}, {"40", 40},       {"250", 250},
        {"39.99", {}},     {"250.01", {}},   {" 128", {}},       {"128 ", {}},     {"1e2", {}},
        {"", {}},          {"128.", {}},     {".5", {}},         {"12,3,4", {}},   {"١٢٨", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MusicHints::bpmValue(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(MusicHints, capturesGiveTheFirstMatchAnywhere)
{
    using C = MusicHints::Captures;
    // The leftmost match counts even when a later one holds more. The first bracket has no tempo,
    // so the second capture is nullopt and not the 120 further on.
    EXPECT_EQ(MusicHints::captures(MusicHints::camelotBracket(), "x (4B) y [5A-120]"), (C{"4B", std::nullopt}));
    EXPECT_EQ(MusicHints::captures(MusicHints::camelotBracket(), "x [5A-120]"), (C{"5A", "120"}));
    EXPECT_EQ(MusicHints::captures(MusicHints::camelotBracket(), "nothing"), std::nullopt);
}

TEST(MusicHints, fillKeepsTagsAndRecordsWhereHintsCameFrom)
{
    struct Case {
        const char *what;
        std::optional<QString> tagKey;
        std::optional<double> tagBPM;
        std::vector<QString> comments;
        std::optional<QString> title;
        QString fileName;
        std::optional<QString> key;
        std::optional<MusicInfoSource> keySource;
        std::optional<double> bpm;
        std::optional<MusicInfoSource> bpmSource;
    };
    using S = MusicInfoSource;
    // Key and tempo are searched for independently. With the comments "120 BPM" and "7B - 99", the
    // tempo is 120 from the one and the key 7B from the other, whose 99 is not needed any more. In
    // the same way a key from the title leaves 3B in the file name unused, but not its 128.
    const Case cases[] = {
        {"tags win", "Am", 126, {"8A - 128"}, "9B - 100 - x", "10A - 90 - y", "Am", S::tag, 126, S::tag},
        {"key from a comment, tempo from the file name", {}, {}, {"5A"}, {}, "Artist - Title [5A - 122]", "5A", S::comment, 122,
         S::fileName},
        {"the first comment that has one", {}, {}, {"Promo", "120 BPM", "7B - 99"}, {}, "x", "7B", S::comment, 120, S::comment},
        {"title before file name", {}, {}, {}, "Title (2A)", "3B - 128 - Artist", "2A", S::title, 128, S::fileName},
        {"a tag tempo, a hinted key", {}, 99.5, {"key: 4A"}, {}, "x", "4A", S::comment, 99.5, S::tag},
        {"nothing anywhere", {}, {}, {"Promo only"}, "Title", "Artist - Title", {}, {}, {}, {}},
        {"a rejected comment key leaves room for the name", {}, {}, {"F\nminor 128"}, {}, "6A - x", "6A", S::fileName, 128, S::comment},
    };
    for (const Case &c : cases) {
        TrackTags tags;
        tags.key = c.tagKey;
        tags.bpm = c.tagBPM;
        // Stale sources are replaced, whatever they said before.
        tags.keySource = S::title;
        tags.bpmSource = S::comment;
        MusicHints::fill(tags, c.comments, c.title, c.fileName);
        EXPECT_EQ(tags.key, c.key) << c.what;
        // When no key is found the source must be cleared as well, or the title set above would
        // remain as the source of nothing.
        EXPECT_EQ(tags.keySource, c.keySource) << c.what;
        EXPECT_EQ(tags.bpm, c.bpm) << c.what;
        EXPECT_EQ(tags.bpmSource, c.bpmSource) << c.what;
    }
}

TEST(MusicHints, scansFromManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // The workers only count mismatches and the main thread asserts. Eight threads with 200 rounds
    // of two scans make 3,200 scans.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 200; ++i) {
                if (MusicHints::scanComment("8A - 128") != found("8A", 128)
                    || MusicHints::scanName("Artist - Title [5A - 122]") != found("5A", 122))
                    ++wrong;
            }
        });
    // The count is final only after the joins, and destroying a std::thread that is still joinable
    // would end the program.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}
