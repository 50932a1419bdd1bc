/*
 * Checks what TagReader reports for files of many kinds: tags, hints taken from comment, title or
 * file name, stream facts and covers. makeMixedFolder builds a set of good, cut and false audio
 * files with the reading each must give, and two tests share it, one reading in turn and one from
 * eight threads. SeparateReads feeds the same TagReader::readFrom from separate opens of a file,
 * as a yardstick for the single parse behind TagReader::read. The remaining tests cover overlong
 * texts and files whose headers or size do not match their audio.
 */
#include "core/tags/MP3Header.h"
#include "core/tags/TagFile.h"
#include "core/tags/TagReader.h"
#include "core/tags/TrackRating.h"
#include "platform/AssetMetadata.h"
#include "platform/AudioFileReader.h"
#include "platform/ReadView.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/StreamFixtures.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace moravel;
using namespace moravel::test;

namespace moravel {
// How test output shows a reading.
void PrintTo(const TrackTags &t, std::ostream *out)
{
    // GoogleTest finds PrintTo through the namespace of its argument, so it has to stand in
    // moravel and not in the unnamed namespace below. Absent fields print nothing, which keeps an
    // empty value apart from an empty text.
    const auto text = [out](const char *name, const std::optional<QString> &v) {
        if (v)
            *out << name << "=‹" << v->toStdString() << "› ";
    };
    // Takes int, double and bool alike; a bool prints as 1 or 0. Doubles print with the stream's
    // default of six digits, so two durations that are not equal can look the same in the output.
    const auto number = [out](const char *name, const auto &v) {
        if (v)
            *out << name << "=" << *v << " ";
    };
    const auto source = [out](const char *name, const std::optional<MusicInfoSource> &v) {
        if (v)
            *out << name << "=" << MusicInfoSources::rawValue(*v).toStdString() << " ";
    };
    text("artist", t.artist);
    text("title", t.title);
    text("album", t.album);
    text("genre", t.genre);
    number("bpm", t.bpm);
    source("bpmSource", t.bpmSource);
    text("key", t.key);
    source("keySource", t.keySource);
    text("year", t.year);
    text("comment", t.comment);
    number("rating", t.rating);
    number("duration", t.duration);
    number("bitrate", t.bitrate);
    number("sampleRate", t.sampleRate);
    number("isLossless", t.isLossless);
    number("bitDepth", t.bitDepth);
    number("isVariableBitrate", t.isVariableBitrate);
    *out << (t.isPlayable ? "playable" : "not playable");
}
} // namespace moravel

namespace {

// Each value replaces that property's list with a single entry. The file has to exist already, so
// makeAudioFile comes first.
void setProperties(const QString &path, const std::vector<std::pair<QString, QString>> &properties)
{
    for (const auto &[key, value] : properties)
        setPropertyValues(path, key, {value});
}

// What a reading of a fixture must give. Encoders decide the exact length and the compressed
// size, so the duration and the bitrate of compressed files are checked within bounds.
struct Expected {
    const char *name;
    TrackTags tags;
    // Zero asks for the exact duration, as for the uncompressed files.
    double durationTolerance = 0;
    int lowestBitrate = 0;
    // Zero means that no bounds are given and the bitrate in tags has to match exactly. Above
    // zero, both bounds apply and the bitrate in tags is ignored.
    int highestBitrate = 0;
};

// Takes every tag field by position, so the compiler points out a row that leaves one out. Stream
// facts stay unset and isPlayable keeps its default; withStream, withBitrate and unplayable fill
// those in.
TrackTags reading(std::optional<QString> artist, std::optional<QString> title, std::optional<QString> album,
                  std::optional<QString> genre, std::optional<double> bpm, std::optional<MusicInfoSource> bpmSource,
                  std::optional<QString> key, std::optional<MusicInfoSource> keySource, std::optional<QString> year,
                  std::optional<QString> comment, std::optional<int> rating)
{
    TrackTags t;
    t.artist = std::move(artist);
    t.title = std::move(title);
    t.album = std::move(album);
    t.genre = std::move(genre);
    t.bpm = bpm;
    t.bpmSource = bpmSource;
    t.key = std::move(key);
    t.keySource = keySource;
    t.year = std::move(year);
    t.comment = std::move(comment);
    t.rating = rating;
    return t;
}

// Takes the reading by value and returns it, so the helpers can be nested within a table row. The
// duration and the sample rate are plain numbers, as a file with a readable stream has both.
TrackTags withStream(TrackTags t, double duration, std::optional<int> bitrate, double sampleRate, bool isLossless,
                     std::optional<int> bitDepth, std::optional<bool> isVariableBitrate)
{
    t.duration = duration;
    t.bitrate = bitrate;
    t.sampleRate = sampleRate;
    t.isLossless = isLossless;
    t.bitDepth = bitDepth;
    t.isVariableBitrate = isVariableBitrate;
    return t;
}

// For the cut-off download, which has a bitrate but no other stream fact.
TrackTags withBitrate(TrackTags t, int bitrate)
{
    t.bitrate = bitrate;
    return t;
}

TrackTags unplayable(TrackTags t)
{
    t.isPlayable = false;
    return t;
}

const auto tagSource = MusicInfoSource::tag;
const auto commentSource = MusicInfoSource::comment;
const auto titleSource = MusicInfoSource::title;
const auto nameSource = MusicInfoSource::fileName;
const std::nullopt_t none = std::nullopt;

// A folder of the kinds of files a playlist meets, tagged in each format's own way, with a
// cut-off download, an MP4 whose index was lost, and texts that only look like MP3s.
std::vector<Expected> makeMixedFolder(TempFolder &dir)
{
    // The tag gets neither key nor tempo, so 8A and 126 have to come from the name. The date
    // 2019-05-01 has to be cut to the year 2019, and the POPM byte 196 read as 4 stars.
    const QString mp3 = dir.path("8A - 126 - Opener.mp3");
    makeAudioFile(mp3, AudioFormat::mp3, 1.0);
    writeId3v2(mp3, 3, "Opener", {{TrackRating::popmOwner, 196, 0}});
    setProperties(mp3, {{"ARTIST", "DJ One"}, {"ALBUM", "First"}, {"DATE", "2019-05-01"}, {"GENRE", "House"},
                        {"COMMENT", "Warm-up"}});

    const QString flac = dir.path("Deep.flac");
    makeAudioFile(flac, AudioFormat::flac, 1.0);
    // The tempo has a decimal comma and must read as 124.5. The RATING of 60 gives 3 stars.
    setProperties(flac, {{"ARTIST", "FLAC Artist"}, {"TITLE", "Deep"}, {"BPM", "124,5"}, {"INITIALKEY", "Am"},
                         {"RATING", "60"}});

    const QString m4a = dir.path("Night.m4a");
    makeAudioFile(m4a, AudioFormat::m4a, 1.0);
    // The tempo tag of 128 wins over the 122 in the comment, while the key, which has no tag, is
    // taken from the comment as 5A. So the source is settled for key and tempo separately.
    setProperties(m4a, {{"ARTIST", "M4A Artist"}, {"TITLE", "Night"}, {"GENRE", "Techno"}, {"BPM", "128"},
                        {"COMMENT", "5A - 122"}});
    setMp4IntegerItem(m4a, "rate", 80);

    const QString wav = dir.path("Wave.wav");
    makeAudioFile(wav, AudioFormat::wav, 1.0);
    writeId3v2(wav, 4, "Wave");
    // The genre "(17)" is the ID3 way of giving a number from the genre list, here Rock. The Ogg
    // file below has the same text, where it stands for no genre and has to be left out.
    setProperties(wav, {{"COMMENT", "9A 118"}, {"GENRE", "(17)"}});

    // Without tags the name yields only the key 11B. Its other parts are not taken for artist and
    // title, which stay empty.
    makeAudioFile(dir.path("Artist - Title - 11B.aiff"), AudioFormat::aiff, 1.0);

    const QString ogg = dir.path("Song.ogg");
    makeAudioFile(ogg, AudioFormat::ogg, 1.0);
    // The title gives key and tempo but keeps its full text, and the year is picked out of the
    // middle of the date text.
    setProperties(ogg, {{"TITLE", "Song [4B - 121]"}, {"GENRE", "(17)"}, {"DATE", "Summer of 1995"}});

    // A download cut off after the tag and the first frame's header.
    const QString whole = dir.path("whole.mp3");
    makeAudioFile(whole, AudioFormat::mp3, 1.0);
    writeId3v2(whole, 3, "Cut Short");
    const std::optional<MP3Header::Stream> stream = MP3Header::read(QUrl::fromLocalFile(whole));
    // Throws because GoogleTest's ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    if (!stream)
        throw std::runtime_error("no stream in the MP3 fixture");
    // An MP3 frame header is 4 bytes long, so the file ends right after the first one. The tag and
    // the header's bitrate can be read, but there is no audio to play.
    dir.write("Cut.mp3", contents(whole).left(qsizetype(stream->audioStart) + 4));
    // The whole file was only raw material. The same goes for full.m4a below.
    QFile::remove(whole);

    // An MP4 whose index lies at its end, cut in half.
    const QString fullM4a = dir.path("full.m4a");
    makeAudioFile(fullM4a, AudioFormat::m4a, 1.0);
    const QByteArray m4aBytes = contents(fullM4a);
    // The first half lacks the index, and without it neither tags nor stream can be found, so the
    // expected reading is empty.
    dir.write("Half.m4a", m4aBytes.left(m4aBytes.size() / 2));
    QFile::remove(fullM4a);

    // Key and tempo inside a text file must not count as hints, for they are neither in a tag nor
    // in the name. The file called just ".mp3" checks a name with nothing before the extension.
    dir.write("notes.mp3", "Shopping: milk, 8A - 128 BPM\n");
    dir.write(".mp3", "not audio");

    // The names match the files made above. For WAV and AIFF the bitrate follows from the format:
    // 44,100 samples × 16 bits × 2 channels is 1,411,200 bits a second, listed as 1411. The MP3
    // needs a margin for its duration, but its constant 128 kbit/s is compared exactly.
    return {
        {"8A - 126 - Opener.mp3",
         withStream(reading("DJ One", "Opener", "First", "House", 126, nameSource, "8A", nameSource, "2019", "Warm-up", 4),
                    1.0, 128, 44100, false, none, false),
         0.06},
        {"Deep.flac",
         withStream(reading("FLAC Artist", "Deep", none, none, 124.5, tagSource, "Am", tagSource, none, none, 3), 1.0,
                    none, 44100, true, 16, none),
         0.001, 20, 1411},
        {"Night.m4a",
         withStream(reading("M4A Artist", "Night", none, "Techno", 128, tagSource, "5A", commentSource, none, "5A - 122", 4),
                    1.0, none, 44100, false, none, none),
         0.03, 20, 320},
        {"Wave.wav",
         withStream(reading(none, "Wave", none, "Rock", 118, commentSource, "9A", commentSource, none, "9A 118", none),
                    1.0, 1411, 44100, true, 16, none)},
        {"Artist - Title - 11B.aiff",
         withStream(reading(none, none, none, none, none, none, "11B", nameSource, none, none, none), 1.0, 1411, 44100,
                    true, 16, none)},
        {"Song.ogg",
         withStream(reading(none, "Song [4B - 121]", none, none, 121, titleSource, "4B", titleSource, "1995", none, none),
                    1.0, none, 44100, false, none, true),
         0.001, 16, 500},
        // Its first frame header still tells the bitrate.
        {"Cut.mp3", unplayable(withBitrate(reading(none, "Cut Short", none, none, none, none, none, none, none, none, none), 128))},
        {"Half.m4a", unplayable(TrackTags{})},
        {"notes.mp3", unplayable(TrackTags{})},
        {".mp3", unplayable(TrackTags{})},
    };
}

// Checks the reading against what is expected, the duration and the bitrate within their
// bounds when bounds are given.
void expectReading(const TrackTags &read, const Expected &expected)
{
    // Values that pass their bounds are overwritten in this copy with the expected ones, so the
    // final comparison can be exact for all other fields. A duration missing on one side is not
    // overwritten and fails there.
    TrackTags comparable = read;
    if (expected.durationTolerance > 0 && read.duration && expected.tags.duration) {
        EXPECT_NEAR(*read.duration, *expected.tags.duration, expected.durationTolerance) << expected.name;
        comparable.duration = expected.tags.duration;
    }
    if (expected.highestBitrate > 0) {
        // On failure this returns from the helper only, so the test goes on with the next file.
        ASSERT_TRUE(read.bitrate) << expected.name;
        EXPECT_GE(*read.bitrate, expected.lowestBitrate) << expected.name;
        EXPECT_LE(*read.bitrate, expected.highestBitrate) << expected.name;
        comparable.bitrate = expected.tags.bitrate;
    }
    // Comparing the whole reading also catches values that should be absent, such as a hint taken
    // from the wrong place.
    EXPECT_EQ(comparable, expected.tags) << expected.name;
}

} // namespace

TEST(TagReaderFiles, aFolderOfMixedFiles)
{
    TempFolder dir;
    for (const Expected &expected : makeMixedFolder(dir))
        expectReading(TagReader::read(dir.url(expected.name)), expected);
}

// The readings made one after another are the measure, so this test shows only what running at
// once changes; whether they are right is checked by the test above.
TEST(TagReaderFiles, readsOfDifferentFilesRunAtOnce)
{
    TempFolder dir;
    const std::vector<Expected> files = makeMixedFolder(dir);
    std::vector<TrackTags> alone;
    for (const Expected &expected : files)
        alone.push_back(TagReader::read(dir.url(expected.name)));

    // Eight readers at once, each going through every file from another start.
    std::vector<std::vector<TrackTags>> together(8, std::vector<TrackTags>(files.size()));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < together.size(); ++t)
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < files.size(); ++i) {
                // Shifts the start by the thread's number and wraps round: with ten files, thread
                // 3 at step 9 reads file 2. The threads thus begin on different files but still
                // cover them all.
                const size_t n = (i + t) % files.size();
                together[t][n] = TagReader::read(dir.url(files[n].name));
            }
        });
    // The results may be read only after the joins, which make the threads' writes visible here.
    for (std::thread &t : threads)
        t.join();
    for (const auto &results : together)
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(results[i], alone[i]) << files[i].name;
}

// The file name is judged even when there is nothing to open, so key and tempo are still given
// with the file name as their source.
TEST(TagReaderFiles, aMissingFileKeepsOnlyWhatItsNameHints)
{
    TempFolder dir;
    TrackTags expected;
    expected.key = "8A";
    expected.keySource = MusicInfoSource::fileName;
    expected.bpm = 128;
    expected.bpmSource = MusicInfoSource::fileName;
    expected.isPlayable = false;
    EXPECT_EQ(TagReader::read(dir.url("8A - 128 - Gone.mp3")), expected);
    // A folder with an audio extension is not a track, and the name holds no hint, so the reading
    // is empty.
    EXPECT_EQ(TagReader::read(QUrl::fromLocalFile(dir.makeFolder("Folder.flac"))), unplayable(TrackTags{}));
    // The address contains 8A, but a URL that is not a local file gives no hints at all.
    EXPECT_EQ(TagReader::read(QUrl("https://example.com/8A.mp3")), unplayable(TrackTags{}));
}

TEST(TagReaderFiles, artwork)
{
    TempFolder dir;
    // The length is given so that the array holds the 8 bytes of the PNG signature and the 5 of
    // "cover", without the literal's closing zero. The later comparison is byte for byte.
    const QByteArray png("\x89PNG\r\n\x1a\n"
                         "cover",
                         13);
    for (AudioFormat format : {AudioFormat::mp3, AudioFormat::flac, AudioFormat::m4a, AudioFormat::ogg,
                               AudioFormat::wav, AudioFormat::aiff}) {
        const QString path = dir.path("cover." + fileExtension(format));
        makeAudioFile(path, format);
        // Read once before the picture is added, so the cover found afterwards is known to come
        // from addPicture and not from the fixture.
        EXPECT_EQ(TagReader::artwork(QUrl::fromLocalFile(path)), std::nullopt) << fileExtension(format).toStdString();
        addPicture(path, {png, "image/png", 3});
        EXPECT_EQ(TagReader::artwork(QUrl::fromLocalFile(path)), png) << fileExtension(format).toStdString();
    }
    EXPECT_EQ(TagReader::artwork(dir.url("missing.mp3")), std::nullopt);
    EXPECT_EQ(TagReader::artwork(QUrl::fromLocalFile(dir.write("text.mp3", "text"))), std::nullopt);
    EXPECT_EQ(TagReader::artwork(QUrl("https://example.com/a.mp3")), std::nullopt);
}

namespace {

// How every file was read before one parse served everything: the demuxer for the stream
// facts, a tag bridge handle of its own, the MP3 header from its own open of the file.
class SeparateReads final : public TagReader::Source {
public:
    // Here the asset is told to take its facts from the demuxer alone, so they do not come from
    // the parse that this class is compared with.
    explicit SeparateReads(const QString &path)
        : m_path(path), m_asset(path, AssetMetadata::FactSource::demuxerOnly)
    {
    }
    std::optional<std::vector<AssetMetadata::Item>> metadata() override { return m_asset.metadata(); }
    // TagFile::read throws for a file it cannot read, while a Source reports that as an empty
    // value, so the exception ends here.
    std::optional<EditableTags> editableTags() override
    {
        try {
            return TagFile::read(QUrl::fromLocalFile(m_path), false);
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    std::optional<MP3Header::Stream> mp3Stream() override { return MP3Header::read(QUrl::fromLocalFile(m_path)); }
    std::optional<double> duration() override { return m_asset.duration(); }
    std::optional<AssetMetadata::AudioTrack> firstAudioTrack() override { return m_asset.firstAudioTrack(); }
    // Opens the decoder just for this answer. Sample rate and frame count come from the same
    // reader, so they belong together when a duration is worked out from them.
    std::optional<AudioFile> audioFile() override
    {
        try {
            const auto reader = AudioFileReader::open(m_path);
            return AudioFile{reader->fileFormat().sampleRate, reader->length()};
        } catch (const std::exception &) {
            return std::nullopt;
        }
    }
    std::optional<std::int64_t> fileSize() override { return QFileInfo(m_path).size(); }
    std::optional<std::int64_t> audioDataByteCount() override { return m_asset.audioDataByteCount(); }

private:
    QString m_path;
    AssetMetadata m_asset;
};

} // namespace

// One parse of each file gives the reading that separate reads of its tags, its bridge values,
// its MP3 header and its stream facts gave, field for field, with and without a cover.
TEST(TagReaderFiles, oneParseReadsWhatSeparateReadsRead)
{
    TempFolder folder;
    struct Case {
        AudioFormat format;
        double seconds;
        int rate;
    };
    // Most lengths are uneven on purpose: 2.3456 s at 44,100 Hz is 103,440.96 samples, no whole
    // number of MP3 frames of 1152. Padding and rounding then show up in the duration if the two
    // ways treat them differently.
    const Case cases[] = {
        {AudioFormat::mp3, 2.3456, 44100}, {AudioFormat::mp3, 1.5, 48000},  {AudioFormat::flac, 2.0003, 44100},
        {AudioFormat::wav, 1.2345, 48000}, {AudioFormat::aiff, 1.5, 44100}, {AudioFormat::m4a, 2.3456, 44100},
        {AudioFormat::ogg, 2.3456, 44100}, {AudioFormat::opus, 1.25, 48000},
    };
    QByteArray cover("\x89PNG\r\n\x1a\n", 8);
    // The picture is large enough to push the audio a long way into files that keep tags in front,
    // so a size or position that forgets the tag would give a different bitrate or duration.
    cover.append(QByteArray(200'000, 'c'));
    int n = 0;
    for (const Case &c : cases) {
        for (const bool withCover : {false, true}) {
            SCOPED_TRACE(fileExtension(c.format).toStdString() + (withCover ? " with cover" : ""));
            // The running number keeps the names apart, as a format appears more than once. The
            // name offers a tempo and the title below a key, so the hints are compared as well.
            const QString path = folder.path(QString("track %1 128 BPM.%2").arg(n++).arg(fileExtension(c.format)));
            makeAudioFile(path, c.format, c.seconds, c.rate);
            setPropertyValues(path, "TITLE", {"A title (8A)"});
            setPropertyValues(path, "ARTIST", {"Someone"});
            setPropertyValues(path, "COMMENT", {"Energy 7"});
            setPropertyValues(path, "GENRE", {"House"});
            setPropertyValues(path, "DATE", {"2019-05-01"});
            if (withCover)
                addPicture(path, {cover, "image/png", 3});
            // Made after the last change to the tags, because the asset is opened on construction
            // and should see the finished file.
            SeparateReads separate(path);
            // Both sides go through the same rules for tags and hints and differ only in where the
            // raw values come from. The base name is passed by hand, since a Source does not know
            // the name.
            const TrackTags before = TagReader::readFrom(separate, QFileInfo(path).completeBaseName());
            const TrackTags now = TagReader::read(QUrl::fromLocalFile(path));
            EXPECT_EQ(now, before);
            // Two readings that both lack a value would be equal, so the main facts must also be
            // present.
            EXPECT_TRUE(now.duration && now.sampleRate && now.bitrate && now.title);
            // To the last bit: a duration that differs in its last place is not the same.
            if (now.duration && before.duration) {
                EXPECT_EQ(std::memcmp(&*now.duration, &*before.duration, sizeof(double)), 0);
            }
        }
    }
}

// A text value longer than the program reads (a 100 MB comment would take seconds and
// gigabytes) counts as absent everywhere the program reads tags; the rest of the tags and the
// audio read as ever, and a tag write keeps the long value in the file.
TEST(TagReaderFiles, textTooLongToReadIsLeftOutAndKept)
{
    // Ten characters over the limit, so the text is too long by a small margin and the test stays
    // quick.
    const QString longComment(int(tagTextLimit) + 10, u'c');
    for (const AudioFormat format : {AudioFormat::mp3, AudioFormat::ogg, AudioFormat::flac}) {
        SCOPED_TRACE(fileExtension(format).toStdString());
        TempFolder folder;
        const QString path = taggableFile(folder, format);
        // Counted before the long comment goes in, to show later that the audio is still found
        // behind a much bigger tag.
        const std::int64_t frames = AudioFileReader::open(path)->length();
        setPropertyValues(path, "TITLE", {"Title"});
        setPropertyValues(path, "COMMENT", {longComment});
        const QUrl url = QUrl::fromLocalFile(path);

        const TrackTags tags = TagReader::read(url);
        EXPECT_EQ(tags.title, "Title");
        EXPECT_EQ(tags.comment, std::nullopt);
        // TagFile leaves the comment out in the same way as TagReader. Were it to return the text
        // or a part of it, the two would disagree about one file.
        EXPECT_EQ(TagFile::read(url, false).value(TagField::comment), std::nullopt);
        EXPECT_EQ(TagFile::read(url, false).value(TagField::title), "Title");
        EXPECT_EQ(AudioFileReader::open(path)->length(), frames);

        // Only the title is changed. The comment is absent from the reading before and after, so
        // the write has to carry it over without having read it as a field.
        TagFile::write({{{TagField::title, "New"}}, std::nullopt}, url);
        EXPECT_EQ(TagFile::read(url, false).value(TagField::title), "New");
        // Read straight from the file's properties, where the program's limit does not apply, to
        // see that the full text is still there.
        EXPECT_EQ(propertyValues(path, "COMMENT"), QStringList({longComment}));
    }
}

// What a file's stream contradicts, or no decoder reads, is not listed as fact: a FLAC header
// claiming 2^36 − 1 frames in a second of audio, FLAC of 32 bits, an MP3 padded with zeros to
// many times its size, a file of nothing but zeros.
TEST(TagReaderFiles, aFileIsListedAsWhatItsStreamHolds)
{
    TempFolder dir;
    // At 44,100 Hz the claimed frame count would last about 1,558,000 seconds, or 18 days. The
    // duration has to come from the one second of audio actually there.
    const TrackTags claims = TagReader::read(QUrl::fromLocalFile(dir.write("claims.flac", verbatimFlac(24, 44100, (std::int64_t(1) << 36) - 1))));
    EXPECT_TRUE(claims.isPlayable);
    ASSERT_TRUE(claims.duration);
    EXPECT_NEAR(*claims.duration, 1.0, 0.001);

    // The 24-bit file is built in the same way and must play, so the refusal of the 32-bit one
    // below is due to its depth and not to the fixture.
    const TrackTags deep24 = TagReader::read(QUrl::fromLocalFile(dir.write("deep24.flac", verbatimFlac(24, 44100))));
    EXPECT_TRUE(deep24.isPlayable);
    EXPECT_EQ(deep24.bitDepth, 24);
    const TrackTags deep32 = TagReader::read(QUrl::fromLocalFile(dir.write("deep32.flac", verbatimFlac(32, 44100))));
    EXPECT_FALSE(deep32.isPlayable);

    const QString tone = dir.path("tone.mp3");
    makeAudioFile(tone, AudioFormat::mp3, 3.0);
    const QString padded = dir.path("padded.mp3");
    ASSERT_TRUE(QFile::copy(tone, padded));
    // Growing a file with resize fills the new part with zeros. A duration worked out from 100 MiB
    // at 128 kbit/s would be about 6,550 seconds instead of 3.
    ASSERT_TRUE(QFile(padded).resize(qint64(100) << 20));
    const TrackTags audio = TagReader::read(QUrl::fromLocalFile(padded));
    EXPECT_TRUE(audio.isPlayable);
    ASSERT_TRUE(audio.duration);
    EXPECT_NEAR(*audio.duration, 3.0, 0.05);

    const QString zeros = dir.write("zeros.mp3", QByteArray());
    // The file is made empty and then grown to 300 MiB, so the zeros need not be built in memory.
    // No frame header can be found in them, so there must be no duration either.
    ASSERT_TRUE(QFile(zeros).resize(qint64(300) << 20));
    const TrackTags nothing = TagReader::read(QUrl::fromLocalFile(zeros));
    EXPECT_FALSE(nothing.isPlayable);
    EXPECT_FALSE(nothing.duration);
}
