/*
 * Checks how a reading of one audio file is put together from a source that can answer or stay
 * silent on each question. A fake source is filled with the answers a test needs and handed to
 * readFrom, which merges metadata items, bridge tags, stream facts and hints from text into one
 * TrackTags. Tag tests go through readValues, which cuts the result down to its tag values, while
 * the audio tests look at single facts and at which questions were asked. The last tests call the
 * parsing helpers directly with tables of input and expected output.
 */
#include "core/tags/TagReader.h"


#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

using namespace moravel;
using Item = AssetMetadata::Item;

namespace {

// A four-character format code from a text of four characters.
std::uint32_t code(const char *text)
{
    // Each character passes through uint8_t first, so that one above 127 cannot spread its sign
    // bit over the higher bytes. The first character lands in the top byte: "flac" becomes
    // 0x666C6163. The text must have at least four characters, which is why callers write "aac "
    // with its space.
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
        | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint32_t(std::uint8_t(text[3]));
}

// The value goes into stringValue alone, so the number and the info stay empty and cannot
// influence a case.
Item item(const QString &identifier, const QString &value)
{
    Item made;
    made.identifier = identifier;
    made.stringValue = value;
    return made;
}

// The counterpart of item for values stored as numbers: stringValue stays empty, so a reader that
// looks only at texts would miss it.
Item numberItem(const QString &identifier, const QString &number)
{
    Item made;
    made.identifier = identifier;
    made.numberValue = number;
    return made;
}

// An ID3 user text frame with its description.
Item userText(std::optional<QString> description, std::optional<QString> value)
{
    // Description and value are both optional so that a case can leave out either one and check
    // that the frame is then dropped.
    Item made;
    made.identifier = QStringLiteral("id3/TXXX");
    made.info = std::move(description);
    made.stringValue = std::move(value);
    return made;
}

// The artwork is left out because these tests compare nothing that depends on it.
EditableTags bridgeTags(std::map<TagField, QString> values)
{
    return EditableTags{std::move(values), std::nullopt};
}

// Answers what it was given and notes what it was asked.
class FakeTagSource : public TagReader::Source {
public:
    // Each answer starts out empty, so a new fake behaves like a file that gives nothing. A test
    // sets only the answers it is about.
    std::optional<std::vector<Item>> items;
    std::optional<EditableTags> bridge;
    std::optional<MP3Header::Stream> stream;
    std::optional<double> seconds;
    std::optional<AssetMetadata::AudioTrack> track;
    std::optional<AudioFile> file;
    std::optional<std::int64_t> size;
    std::optional<std::int64_t> audioBytes;
    // A multiset keeps repeated questions, so a count of 1 proves that a question was asked
    // exactly once, which a plain set could not show.
    std::multiset<std::string> asked;

    std::optional<std::vector<Item>> metadata() override { return note("metadata", items); }
    std::optional<EditableTags> editableTags() override { return note("editableTags", bridge); }
    std::optional<MP3Header::Stream> mp3Stream() override { return note("mp3Stream", stream); }
    std::optional<double> duration() override { return note("duration", seconds); }
    std::optional<AssetMetadata::AudioTrack> firstAudioTrack() override { return note("firstAudioTrack", track); }
    std::optional<AudioFile> audioFile() override { return note("audioFile", file); }
    std::optional<std::int64_t> fileSize() override { return note("fileSize", size); }
    std::optional<std::int64_t> audioDataByteCount() override { return note("audioDataByteCount", audioBytes); }

private:
    // Notes the question even when the answer is empty, so the tests can tell "asked and got
    // nothing" from "not asked". The names passed in must match the ones the tests count, as a
    // misspelt name would count as 0. The answer is returned as a copy, so asking again gives the
    // same result.
    template<typename T>
    T note(const char *question, const T &answer)
    {
        asked.insert(question);
        return answer;
    }
};

// The defaults give a track with a known sample rate but no data rate, flags or bits, so a bitrate
// or bit depth appears only where a test supplies something to derive it from.
AssetMetadata::AudioTrack audioTrack(const char *format, std::optional<float> dataRate = std::nullopt,
                                     double sampleRate = 44100, std::uint32_t flags = 0, std::uint32_t bits = 0)
{
    return AssetMetadata::AudioTrack{dataRate, AssetMetadata::StreamDescription{sampleRate, code(format), flags, bits}};
}

// The tag values of a reading, without its audio facts.
struct TagValues {
    // The empty defaults let a case name only the fields it expects, and the comparison then also
    // fails when a field it did not name turns up filled. Designated initialisers must follow the
    // order of declaration, so moving a field here breaks the cases that list it.
    std::optional<QString> artist = {};
    std::optional<QString> title = {};
    std::optional<QString> album = {};
    std::optional<QString> genre = {};
    std::optional<double> bpm = {};
    std::optional<QString> key = {};
    std::optional<MusicInfoSource> bpmSource = {};
    std::optional<MusicInfoSource> keySource = {};
    std::optional<QString> year = {};
    std::optional<QString> comment = {};
    std::optional<int> rating = {};
    friend bool operator==(const TagValues &, const TagValues &) = default;
};

TagValues values(const TrackTags &t)
{
    // The fields are filled by position, and many share the type optional QString, so this order
    // must match TagValues exactly. Two swapped texts would still compile.
    return {t.artist, t.title, t.album, t.genre, t.bpm, t.key, t.bpmSource, t.keySource, t.year, t.comment, t.rating};
}

// Leaves out empty fields, so a failure message shows only what was read or expected, and a value
// with nothing set prints as an empty text. The tempo goes through to_string and shows six
// decimals, such as 128.500000.
std::string describe(const TagValues &v)
{
    const auto text = [](const char *name, const std::optional<QString> &s) {
        return s ? std::string(name) + "=‹" + s->toStdString() + "› " : std::string();
    };
    const auto source = [](const char *name, const std::optional<MusicInfoSource> &s) {
        return s ? std::string(name) + "=" + MusicInfoSources::rawValue(*s).toStdString() + " " : std::string();
    };
    return text("artist", v.artist) + text("title", v.title) + text("album", v.album) + text("genre", v.genre)
        + (v.bpm ? "bpm=" + std::to_string(*v.bpm) + " " : "") + text("key", v.key) + source("bpmSource", v.bpmSource)
        + source("keySource", v.keySource) + text("year", v.year) + text("comment", v.comment)
        + (v.rating ? "rating=" + std::to_string(*v.rating) : "");
}

// GoogleTest finds this overload through the namespace of its argument, so it has to stay in the
// same namespace as TagValues. Without it, a failed comparison would print raw bytes.
void PrintTo(const TagValues &v, std::ostream *out)
{
    *out << describe(v);
}

// Reads with only items and bridge tags set; track, duration and the rest stay empty, which does
// not affect the tag values. The default file stem "untitled" holds no key or tempo, so no hint
// from the file name slips into cases that do not ask for one.
TagValues readValues(std::vector<Item> items, std::optional<EditableTags> bridge = std::nullopt,
                     const QString &fileStem = QStringLiteral("untitled"))
{
    FakeTagSource source;
    source.items = std::move(items);
    source.bridge = std::move(bridge);
    return values(TagReader::readFrom(source, fileStem));
}

// Short name for the source of a key or tempo that came from a tag itself and not from a hint in
// some text.
const auto tag = MusicInfoSource::tag;

} // namespace

// Items are tried in order and the first usable value fills a field, so a blank or unusable one
// leaves it open for the next: tempos "128 BPM", "0", "-5" and "inf" are passed over until "300"
// gives 300. User texts are weaker than frames wherever they stand: "BPM" 128 comes first, yet the
// TBPM frame's 126 wins. They count only for tempo and key, so one described as "ALBUM" fills
// nothing.
TEST(TagReader, metadataValuesByTheFieldTable)
{
    struct Case {
        const char *what;
        std::vector<Item> items;
        // Holds the cleaned values and not the raw ones: " First " is expected as "First", "128,5"
        // as 128.5 and "2019-05-01" as "2019".
        TagValues expected;
    } cases[] = {
        {"frames by their IDs",
         {item("id3/TPE1", "Artist"), item("id3/TIT2", "Title"), item("id3/TALB", "Album"), item("id3/TCON", "House"),
          item("id3/TKEY", "Am"), item("id3/TDRC", "2019"), item("id3/COMM", "Nice")},
         {.artist = "Artist", .title = "Title", .album = "Album", .genre = "House", .key = "Am", .keySource = tag,
          .year = "2019", .comment = "Nice"}},
        {"MP4, free-form, Vorbis and QuickTime names",
         {item("itsk/%A9ART", "A"), item("itsk/%A9nam", "T"), numberItem("itsk/tmpo", "124"),
          item("itlk/com.apple.iTunes.initialkey", "4B"), item("xiph/ALBUM", "Al"),
          item("mdta/com.apple.quicktime.genre", "Techno"), item("itsk/%A9day", "2001-02-03")},
         {.artist = "A", .title = "T", .album = "Al", .genre = "Techno", .bpm = 124, .key = "4B", .bpmSource = tag,
          .keySource = tag, .year = "2001"}},
        {"a user text tempo",
         {item("id3/TPE1", "Artist"), userText("BPM", "128")},
         {.artist = "Artist", .bpm = 128, .bpmSource = tag}},
        {"a tempo frame wins over a user text before it",
         {userText("BPM", "128"), item("id3/TPE1", "Artist"), item("id3/TBPM", "126")},
         {.artist = "Artist", .bpm = 126, .bpmSource = tag}},
        {"a user text's description is cleaned of spaces",
         {userText(" Initial Key ", "9A")},
         {.key = "9A", .keySource = tag}},
        {"user texts that name other fields are dropped",
         {userText("ALBUM", "Not an album"), userText("COMMENT", "Not a comment")},
         {}},
        {"user texts without a description or value are dropped",
         {userText(std::nullopt, "120"), userText("TEMPO", std::nullopt), userText("tempo", "121")},
         {.bpm = 121, .bpmSource = tag}},
        {"the first usable value wins",
         {item("id3/TPE1", " \n "), item("id3/TPE1", " First "), item("xiph/ARTIST", "Second")},
         {.artist = "First"}},
        {"items without an identifier or a value are skipped",
         {Item{std::nullopt, std::nullopt, QString("Lost"), {}, {}, {}}, Item{QString("id3/TIT2"), {}, {}, {}, {}, {}},
          item("id3/TIT2", "Found")},
         {.title = "Found"}},
        {"a genre number in parentheses is no genre",
         {item("id3/TCON", "(17)"), item("xiph/GENRE", "Rock")},
         {.genre = "Rock"}},
        {"words in parentheses are a genre", {item("id3/TCON", "(Rock)")}, {.genre = "(Rock)"}},
        {"empty parentheses are a genre", {item("id3/TCON", "()")}, {.genre = "()"}},
        {"a comma tempo", {item("id3/TBPM", "128,5")}, {.bpm = 128.5, .bpmSource = tag}},
        {"tempos that are not numbers above 0 leave the field open",
         {item("id3/TBPM", "128 BPM"), item("id3/TBPM", "0"), item("id3/TBPM", "-5"), item("id3/TBPM", "inf"),
          item("xiph/BPM", "300")},
         {.bpm = 300, .bpmSource = tag}},
        {"a date gives its year", {item("id3/TDRC", "2019-05-01")}, {.year = "2019"}},
        {"the first year in a text", {item("id3/TYER", "Remaster 1999 (2011)")}, {.year = "1999"}},
        {"a text without a year leaves the field open",
         {item("id3/TYER", "1799"), item("id3/TDOR", "2003")},
         {.year = "2003"}},
        {"every comment counts for hints, the first is the comment",
         {item("id3/COMM", "Warm-up"), item("id3/COMM", "5A - 122")},
         {.bpm = 122, .key = "5A", .bpmSource = MusicInfoSource::comment, .keySource = MusicInfoSource::comment,
          .comment = "Warm-up"}},
        {"a rating item of the metadata is not read",
         {item("xiph/RATING", "100"), numberItem("itsk/rate", "100")},
         {}},
    };
    // The whole set of values is compared at once, so a case also fails if an item fills a field
    // it should not touch.
    for (const Case &c : cases)
        EXPECT_EQ(readValues(c.items), c.expected) << c.what;
}

TEST(TagReader, theBridgeFillsWhatTheMetadataLeftOpen)
{
    // Bridge values get the same cleaning as metadata: the title loses its spaces and line break,
    // "126,5" becomes 126.5, "Released 2003" becomes "2003", and the blank key counts as missing.
    const EditableTags bridge = bridgeTags({{TagField::artist, "Bridge Artist"},
                                            {TagField::title, " Bridge Title \n"},
                                            {TagField::genre, "Rock"},
                                            {TagField::bpm, "126,5"},
                                            {TagField::year, "Released 2003"},
                                            {TagField::key, " "},
                                            {TagField::comment, "From the bridge"},
                                            {TagField::rating, "4"}});
    // The artist from the metadata is kept over the bridge's. The genre "(17)" is only a number
    // and leaves its field open, so the bridge's "Rock" gets in. A tempo from the bridge is still
    // marked as coming from a tag.
    const TagValues read = readValues({item("id3/TPE1", "Metadata Artist"), item("id3/TCON", "(17)")}, bridge);
    EXPECT_EQ(read, (TagValues{.artist = "Metadata Artist", .title = "Bridge Title", .genre = "Rock", .bpm = 126.5,
                               .bpmSource = tag, .year = "2003", .comment = "From the bridge", .rating = 4}));

    // Bridge values that do not make a field leave it empty.
    const EditableTags unusable
        = bridgeTags({{TagField::genre, "(255)"}, {TagField::bpm, "fast"}, {TagField::year, "1700"}});
    // "(255)" is a bare genre number, "fast" is no number, and 1700 lies before the first accepted
    // year, 1800.
    EXPECT_EQ(readValues({}, unusable), TagValues{});
}

// Key and tempo that no tag gave are looked for in free text, and each is settled on its own, so
// one reading can take them from two different texts. Each source field records which text its
// value came from.
TEST(TagReader, commentsForHints)
{
    // The bridge's comment is the only comment text when the metadata has none.
    EXPECT_EQ(readValues({}, bridgeTags({{TagField::comment, "8A - 128"}})),
              (TagValues{.bpm = 128, .key = "8A", .bpmSource = MusicInfoSource::comment,
                         .keySource = MusicInfoSource::comment, .comment = "8A - 128"}));
    // A comment of spaces is no comment, but it is still a comment text: the bridge's comment
    // fills the field and gives no hints.
    EXPECT_EQ(readValues({item("id3/COMM", "   ")}, bridgeTags({{TagField::comment, "8A - 128"}})),
              (TagValues{.comment = "8A - 128"}));
    // After the comments, the title and the file name.
    EXPECT_EQ(readValues({item("id3/COMM", "5A")}, std::nullopt, "Artist - Title [5A - 122]"),
              (TagValues{.bpm = 122, .key = "5A", .bpmSource = MusicInfoSource::fileName,
                         .keySource = MusicInfoSource::comment, .comment = "5A"}));
    // The title holds a key but no tempo, so the search goes on for the tempo alone and finds 124
    // in the file name. The title itself keeps its "(4B)".
    EXPECT_EQ(readValues({item("id3/TIT2", "Title (4B)")}, std::nullopt, "Artist - Title 124 BPM"),
              (TagValues{.title = "Title (4B)", .bpm = 124, .key = "4B", .bpmSource = MusicInfoSource::fileName,
                         .keySource = MusicInfoSource::title}));
}

// The bridge's text "5" becomes the number 5. An item such as itsk/rate is ignored even when the
// bridge is missing, so its 80 is not taken for a rating.
TEST(TagReader, ratingComesOnlyFromTheBridge)
{
    EXPECT_EQ(readValues({}, bridgeTags({{TagField::rating, "5"}})).rating, 5);
    EXPECT_EQ(readValues({item("id3/TIT2", "Song")}, bridgeTags({})).rating, std::nullopt);
    EXPECT_EQ(readValues({numberItem("itsk/rate", "80")}, std::nullopt).rating, std::nullopt);
}

// The rules are tried from the most direct to the roughest: the track's data rate, the MP3
// stream's bitrate, the stream's audio bytes over the duration, the source's audio byte count, and
// last the file size. The result is in kbps, so bytes are turned into bits and divided by seconds
// and by 1000: 4,000,000 × 8 / 100 / 1000 = 320.
TEST(TagReader, bitrateRulesInOrder)
{
    MP3Header::Stream cbr;
    // The bitrate of a stream is already in kbps, unlike the track's data rate, which is in bits
    // per second.
    cbr.isVariableBitrate = false;
    cbr.bitrate = 192;
    MP3Header::Stream vbrWithoutAverage;
    vbrWithoutAverage.isVariableBitrate = true;
    // Without a bitrate of its own, this stream's rate has to come from its bytes: 2,400,000 × 8 /
    // 100 s / 1000 = 192.
    vbrWithoutAverage.audioBytes = 2'400'000;

    struct Case {
        const char *what;
        // Rounded to the nearest whole kbps: 320,400 gives 320 and 320,500 gives 321. A rate of 0
        // counts as unknown and falls through to the next rule.
        std::optional<float> dataRate;
        std::optional<MP3Header::Stream> stream;
        std::optional<std::int64_t> audioBytes;
        // The size also counts whatever is not audio, so its rate has bounds. Over 60 seconds,
        // 7,000,000 bytes give 933, which is kept for a lossless track and dropped for a lossy
        // one. 4,800,000 bytes give exactly 640, which still passes, and 3,000 bytes give 0.4,
        // which is dropped even for a lossless track.
        std::optional<std::int64_t> fileSize;
        double seconds;
        bool isLossless;
        std::optional<int> expected;
        // Tells whether the earlier rules all failed, since only then may the source be asked for
        // its audio byte count.
        bool readsByteCount;
    } cases[] = {
        {"data rate rounded down", 320'400.f, cbr, 1, 1, 100, false, 320, false},
        {"data rate rounded half up", 320'500.f, std::nullopt, 1, 1, 100, false, 321, false},
        {"no data rate: the MP3 bitrate", std::nullopt, cbr, 4'000'000, 1, 100, false, 192, false},
        {"a zero data rate does not count", 0.f, cbr, 4'000'000, 1, 100, false, 192, false},
        {"a VBR stream's average over the duration", std::nullopt, vbrWithoutAverage, 1, 1, 100, false, 192, false},
        {"audio bytes over the duration", std::nullopt, std::nullopt, 4'000'000, 7'000'000, 100, false, 320, true},
        {"the file size when no byte count", std::nullopt, std::nullopt, std::nullopt, 7'000'000, 60, true, 933, true},
        {"a file size rate above 640 is dropped for lossy streams", std::nullopt, std::nullopt, std::nullopt,
         7'000'000, 60, false, std::nullopt, true},
        {"within bounds for lossy streams", std::nullopt, std::nullopt, std::nullopt, 4'800'000, 60, false, 640, true},
        {"below 1 kbps is dropped", std::nullopt, std::nullopt, std::nullopt, 3'000, 60, true, std::nullopt, true},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 60, false, std::nullopt, true},
    };
    for (const Case &c : cases) {
        FakeTagSource source;
        // The codec decides whether the upper bound applies: "flac" stands for the lossless cases
        // and "aac " for the lossy ones.
        source.track = audioTrack(c.isLossless ? "flac" : "aac ", c.dataRate);
        source.seconds = c.seconds;
        source.stream = c.stream;
        source.audioBytes = c.audioBytes;
        source.size = c.fileSize;
        const TrackTags read = TagReader::readFrom(source, "x");
        EXPECT_EQ(read.bitrate, c.expected) << c.what;
        // Checks the order of the rules as well as their result: a rate found earlier must leave
        // the byte count unasked, and it is asked at most once.
        EXPECT_EQ(source.asked.count("audioDataByteCount"), c.readsByteCount ? 1u : 0u) << c.what;
    }

    // Without a duration, no rate can be worked out from bytes.
    FakeTagSource unknownLength;
    unknownLength.track = audioTrack("lpcm");
    unknownLength.size = 7'000'000;
    unknownLength.audioBytes = 4'000'000;
    // The file opens but has 0 frames, so it gives no length to divide by, although both byte
    // counts are known.
    unknownLength.file = FakeTagSource::AudioFile{44100, 0};
    EXPECT_EQ(TagReader::readFrom(unknownLength, "x").bitrate, std::nullopt);
}

// What the MP3 stream says wins over the codec, so "opus" with a constant stream is false. Without
// such a statement "opus" and "vorb" count as variable, and the other formats stay unknown, which
// is an empty value and not false.
TEST(TagReader, variableBitrate)
{
    MP3Header::Stream constant;
    constant.isVariableBitrate = false;
    // Its isVariableBitrate is left unset, so the stream is there but says nothing, and the answer
    // falls back to the codec.
    MP3Header::Stream unknown;
    MP3Header::Stream variable;
    variable.isVariableBitrate = true;

    struct Case {
        const char *format;
        std::optional<MP3Header::Stream> stream;
        std::optional<bool> expected;
    } cases[] = {
        {"opus", std::nullopt, true},  {"vorb", std::nullopt, true},    {"flac", std::nullopt, std::nullopt},
        {"aac ", std::nullopt, std::nullopt}, {".mp3", variable, true}, {".mp3", constant, false},
        {"opus", constant, false},    {"opus", unknown, true},         {".mp3", unknown, std::nullopt},
    };
    for (const Case &c : cases) {
        FakeTagSource source;
        source.track = audioTrack(c.format);
        source.seconds = 10;
        source.stream = c.stream;
        EXPECT_EQ(TagReader::readFrom(source, "x").isVariableBitrate, c.expected) << c.format;
    }
}

// With a full stream description each fact comes from the track. Without one, the codec facts stay
// empty and the sample rate has to come from the opened file.
TEST(TagReader, streamFacts)
{
    FakeTagSource flac;
    // The bits are 0, so the depth has to come from the flags, where 3 means 24 bits. The data
    // rate of 900,000 becomes 900 kbps.
    flac.track = audioTrack("flac", 900'000.f, 96000, 3, 0);
    flac.seconds = 12.5;
    const TrackTags read = TagReader::readFrom(flac, "x");
    EXPECT_EQ(read.sampleRate, 96000);
    EXPECT_EQ(read.isLossless, true);
    EXPECT_EQ(read.bitDepth, 24);
    EXPECT_EQ(read.duration, 12.5);
    EXPECT_EQ(read.bitrate, 900);
    EXPECT_TRUE(read.isPlayable);

    // No stream description: nothing is known of the codec.
    FakeTagSource bare;
    bare.track = AssetMetadata::AudioTrack{std::nullopt, std::nullopt};
    bare.seconds = 3;
    // 66,150 frames at 22,050 per second make 3 seconds, in agreement with the duration set above.
    bare.file = FakeTagSource::AudioFile{22050, 66150};
    const TrackTags unknown = TagReader::readFrom(bare, "x");
    // Empty and not false: without a description the codec is unknown, which differs from known to
    // be lossy.
    EXPECT_EQ(unknown.isLossless, std::nullopt);
    EXPECT_EQ(unknown.bitDepth, std::nullopt);
    EXPECT_EQ(unknown.sampleRate, 22050);
}

// A missing length is worked out as frames over the file's own rate: 96,000 / 48,000 = 2 seconds.
// The reported sample rate still comes from the track when it has one, so the "no duration" case
// expects 44100 beside a file at 48000.
TEST(TagReader, theFileIsOpenedForDecodingOnlyWhenLengthOrRateIsMissing)
{
    struct Case {
        const char *what;
        std::optional<double> seconds;
        bool hasTrack;
        // Empty means that the file cannot be opened. That makes a reading unplayable only when
        // opening was needed: with length and rate both known, the file is not tried and counts as
        // playable.
        std::optional<FakeTagSource::AudioFile> file;
        bool opens;
        std::optional<double> duration;
        // A file rate of 0 is passed on as 0 and not as missing, but gives no duration, since the
        // frames cannot be divided by it.
        std::optional<double> sampleRate;
        bool isPlayable;
    } cases[] = {
        {"both known", 2.0, true, std::nullopt, false, 2.0, 44100, true},
        {"no duration", std::nullopt, true, FakeTagSource::AudioFile{48000, 96000}, true, 2.0, 44100, true},
        {"no rate", 3.0, false, FakeTagSource::AudioFile{48000, 96000}, true, 3.0, 48000, true},
        {"neither", std::nullopt, false, FakeTagSource::AudioFile{48000, 24000}, true, 0.5, 48000, true},
        {"a rate of 0 gives no duration", std::nullopt, false, FakeTagSource::AudioFile{0, 24000}, true, std::nullopt,
         0.0, true},
        {"a file that cannot be opened", std::nullopt, true, std::nullopt, true, std::nullopt, 44100, false},
        {"a zero duration counts as missing", 0.0, true, std::nullopt, true, std::nullopt, 44100, false},
    };
    for (const Case &c : cases) {
        FakeTagSource source;
        source.seconds = c.seconds;
        // Without a track there is no sample rate, which is what forces the file to be opened in
        // the cases that already have a duration.
        if (c.hasTrack)
            source.track = audioTrack("lpcm", 1'411'200.f, 44100, 12, 16);
        source.file = c.file;
        const TrackTags read = TagReader::readFrom(source, "x");
        // When length and rate are both missing, the file must still be opened only once for the
        // two of them.
        EXPECT_EQ(source.asked.count("audioFile"), c.opens ? 1u : 0u) << c.what;
        EXPECT_EQ(read.duration, c.duration) << c.what;
        EXPECT_EQ(read.sampleRate, c.sampleRate) << c.what;
        EXPECT_EQ(read.isPlayable, c.isPlayable) << c.what;
    }
}

// With no answers at all, every fallback is reached, so this is the case where all the questions
// come up.
TEST(TagReader, aFileThatGivesNothingIsUnplayableWithOnlyItsNameHints)
{
    FakeTagSource nothing;
    // The whole reading is compared, so any fact set without a basis fails the test. The title and
    // artist stay empty as well: the file name gives hints for key and tempo but does not fill
    // those fields.
    TrackTags expected;
    expected.key = "8A";
    expected.keySource = MusicInfoSource::fileName;
    expected.bpm = 126;
    expected.bpmSource = MusicInfoSource::fileName;
    // No length or rate is known and the file cannot be opened, so the track counts as unplayable.
    expected.isPlayable = false;
    EXPECT_EQ(TagReader::readFrom(nothing, "8A - 126 - Artist - Title"), expected);
    // A count of 1 proves both that no fallback was skipped and that no answer was fetched twice.
    for (const char *question : {"metadata", "editableTags", "mp3Stream", "duration", "firstAudioTrack", "audioFile",
                                 "fileSize", "audioDataByteCount"})
        EXPECT_EQ(nothing.asked.count(question), 1u) << question;
}

// Gives whether a codec is lossless, and its bit depth where that can be told. Bits above 0 are
// used as they are, so "flac" with flags 1 and 12 bits gives 12. With 0 bits, the flags of "flac"
// and "alac" decide: 1 is 16, 2 is 20, 3 is 24 and 4 is 32, while 0 and 7 give no depth. A lossy
// codec has no depth even when bits are given, as "aac " with 16 shows.
TEST(TagReader, losslessInfo)
{
    struct Case {
        const char *format;
        std::uint32_t flags;
        std::uint32_t bits;
        TagReader::LosslessInfo expected;
    } cases[] = {
        {"flac", 3, 0, {true, 24}},  {"flac", 1, 0, {true, 16}},   {"alac", 2, 0, {true, 20}},
        {"alac", 4, 0, {true, 32}},  {"flac", 7, 0, {true, std::nullopt}}, {"flac", 0, 0, {true, std::nullopt}},
        {"flac", 1, 12, {true, 12}}, {"lpcm", 12, 24, {true, 24}},  {"lpcm", 12, 0, {true, std::nullopt}},
        {"aac ", 3, 16, {false, std::nullopt}}, {".mp3", 0, 0, {false, std::nullopt}},
        {"opus", 0, 0, {false, std::nullopt}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TagReader::losslessInfo(code(c.format), c.flags, c.bits), c.expected) << c.format << " " << c.flags;
}

// Takes the first four digits in a row that make a year from 1800 to 2099; 1799 and 2100 lie just
// outside. The digits need not stand alone: in "12019" the first four, 1201, are out of range, and
// the search moves on one character and finds 2019.
TEST(TagReader, year)
{
    struct Case {
        const char *text;
        std::optional<QString> expected;
    } cases[] = {
        {"2019-05-01", "2019"}, {"Remaster 1999 (2011)", "1999"}, {"1799", std::nullopt}, {"1800", "1800"},
        {"2099", "2099"},       {"2100", std::nullopt},           {"12019", "2019"},   {"19", std::nullopt},
        {"", std::nullopt},     {"(c) 1988 Label", "1988"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TagReader::year(c.text), c.expected) << c.text;
}

// Drops a text only when it is nothing but a whole number in parentheses, with or without a sign.
// Anything else is kept unchanged, including "(17)Rock" and "(1 7)". The number has to fit a
// signed 64-bit integer: 9223372036854775807 is the largest that does and is dropped, while the
// twenty nines overflow and so are kept as text.
TEST(TagReader, genre)
{
    struct Case {
        const char *text;
        std::optional<QString> expected;
    } cases[] = {
        {"(17)", std::nullopt},  {"(-5)", std::nullopt}, {"(+5)", std::nullopt}, {"(0017)", std::nullopt},
        {"(Rock)", "(Rock)"},    {"()", "()"},           {"(-)", "(-)"},         {"(1 7)", "(1 7)"},
        {"(17)Rock", "(17)Rock"}, {"Rock", "Rock"},       {"(99999999999999999999)", "(99999999999999999999)"},
        {"(9223372036854775807)", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TagReader::genre(c.text), c.expected) << c.text;
}

TEST(TagReader, fieldKeys)
{
    struct Case {
        const char *identifier;
        const char *key;
        std::optional<TagReader::Field> field;
    } cases[] = {
        {"id3/TPE1", "tpe1", TagReader::Field::artist},
        {"itsk/%A9nam", "\u00A9nam", TagReader::Field::title},
        {"mdta/com.apple.quicktime.artist", "artist", TagReader::Field::artist},
        {"itlk/com.apple.iTunes.initialkey", "initialkey", TagReader::Field::key},
        {"txxx/InitialKey", "initialkey", TagReader::Field::key},
        {"xiph/DATE", "date", TagReader::Field::year},
        {"udta/%a9day", "\u00A9day", TagReader::Field::year},
        {"itsk/gnre", "gnre", TagReader::Field::genre},
        {"id3/TXXX", "txxx", std::nullopt},
        {"id3/TPE2", "tpe2", std::nullopt},
        {"Comment", "comment", TagReader::Field::comment},
        {"", "", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TagReader::fieldKey(c.identifier), QString::fromUtf8(c.key)) << c.identifier;
        // The lookup takes the full identifier and not the key, so it has to do the same
        // shortening itself.
        EXPECT_EQ(TagReader::field(c.identifier), c.field) << c.identifier;
    }
    // Adding or removing a name in the table fails here until the count is changed too, which
    // catches an entry lost by accident.
    EXPECT_EQ(TagReader::fieldTable().size(), 32);
}
