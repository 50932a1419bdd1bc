/*
 * Turns what is known about an audio file into rows of names and values for tags, location and
 * sound, plus its pictures. Most tests fill a fake source with metadata items, file facts, decoder
 * figures or an MP3 stream and compare the rows that the reader makes of them, including their
 * order. Parts that a source cannot give are left out instead of shown empty. The last tests write
 * real WAV and MP3 files and read them through the platform, and check that a file that does not
 * exist still gives its name and folder.
 */
#include "core/tags/PropertiesReader.h"

#include "platform/AudioCodecs.h"
#include "platform/FileStatus.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/LocaleScope.h"
#include "tests/support/TempFolder.h"

#include <QFile>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <gtest/gtest.h>

using namespace moravel;
using AudioCodecs::fourCC;
using Item = AssetMetadata::Item;
using Field = TrackProperties::Field;
using ShownFields = std::vector<Field>;

namespace {

Item text(const QString &identifier, const QString &value, std::optional<QString> info = std::nullopt)
{
    Item item;
    item.identifier = identifier;
    item.stringValue = value;
    item.info = std::move(info);
    return item;
}

Item number(const QString &identifier, const QString &value)
{
    Item item;
    item.identifier = identifier;
    item.numberValue = value;
    return item;
}

// With common off, the picture has to be recognised by its identifier alone, as "itsk/covr" is.
// Data of nullopt differs from an empty array: the first gives no picture, the second gives one
// without bytes.
Item picture(const QString &identifier, std::optional<QByteArray> data, bool common = true)
{
    Item item;
    item.identifier = identifier;
    if (common)
        item.commonKey = QString::fromLatin1(AssetMetadata::artworkKey);
    item.dataValue = std::move(data);
    return item;
}

// Answers the reader's questions from plain fields, with nullopt for a part that could not be had.
// The metadata starts as an empty list, not as nullopt, and the rest starts unset, so a test sets
// just the parts it is about. The methods return the current values, so a test can change the
// fields and read again.
struct FakePropertiesSource : PropertiesReader::Source {
    std::optional<std::vector<Item>> items = std::vector<Item>{};
    std::optional<FileFacts> facts;
    std::optional<AudioFile> file;
    std::optional<AssetMetadata::AudioTrack> track;
    std::optional<MP3Header::Stream> stream;

    std::optional<std::vector<Item>> metadata() override { return items; }
    std::optional<FileFacts> fileFacts() override { return facts; }
    std::optional<AudioFile> audioFile() override { return file; }
    std::optional<AssetMetadata::AudioTrack> firstAudioTrack() override { return track; }
    std::optional<MP3Header::Stream> mp3Stream() override { return stream; }
};

// The path need not exist. File name, folder and extension come from the URL, so a test that shows
// a codec passes a path with the fitting extension.
TrackProperties readFake(FakePropertiesSource &source, const QString &path = "/music/set/track.mp3")
{
    return PropertiesReader::readFrom(source, QUrl::fromLocalFile(path));
}

ShownFields shownTagsOf(std::vector<Item> items)
{
    FakePropertiesSource source;
    source.items = std::move(items);
    return readFake(source).tags;
}

std::vector<QString> namesOf(const ShownFields &fields)
{
    std::vector<QString> names;
    for (const Field &f : fields)
        names.push_back(f.name);
    return names;
}

// The array of five holds four characters and the closing zero, so a code such as "aac " needs its
// space to compile. The sample rate can stay fixed because the row shown comes from the opened
// file: the 48000 Hz case below also passes 44100 here.
AssetMetadata::StreamDescription description(const char (&format)[5], std::uint32_t flags = 0, std::uint32_t bits = 0)
{
    AssetMetadata::StreamDescription d;
    d.sampleRate = 44100;
    d.formatID = fourCC(format);
    d.formatFlags = flags;
    d.bitsPerChannel = bits;
    return d;
}

TEST(PropertiesReader, listsKnownTagsInTheirOrderThenOtherTagsByName)
{
    // User texts take their description in capitals as the label and go after the known rows, so
    // CATALOG comes before LABEL although it was fed later. COMM has a description too, but stays
    // Comment.
    const ShownFields tags = shownTagsOf({
        text("id3/TPE1", "Artist"),
        text("id3/TIT2", "Title"),
        text("id3/TBPM", "128"),
        text("id3/TXXX", "Dance Label", "Label"),
        text("id3/TXXX", "CAT-001", "catalog"),
        text("id3/COMM", "Great tune", "description"),
    });
    EXPECT_EQ(tags, (ShownFields{{"Artist", "Artist"}, {"Title", "Title"}, {"BPM", "128"}, {"Comment", "Great tune"},
                            {"CATALOG", "CAT-001"}, {"LABEL", "Dance Label"}}));

    // Fed in reverse order, known rows still follow the table; unlisted known labels come after
    // the listed ones, and all others by code point, after canonical composition.
    const ShownFields shuffled = shownTagsOf({
        text("id3/TIT1", "Group"),
        text("id3/TPE3", "Conductor"),
        text("id3/TCOP", "(c) 2024"),
        text("id3/TSRC", "GBAAA0000001"),
        text("id3/TPUB", "Pub"),
        text("id3/TKEY", "Am"),
        text("id3/TPOS", "1/2"),
        text("id3/TRCK", "3/12"),
        text("id3/TCOM", "Composer"),
        text("id3/TCON", "House"),
        text("id3/TDRC", "2024"),
        number("itsk/cpil", "1"),
        text("itsk/aART", "Various"),
        text("itsk/%A9alb", "Album"),
        text("itlk/com.apple.iTunes.Zed", "z"),
        text("itlk/com.apple.iTunes.E\u0301dition", "e"),
        text("itlk/com.apple.iTunes.Mood", "m"),
    });
    // The last name is typed as E with a combining accent. For sorting it is composed to U+00C9,
    // which comes after Z at U+005A; uncomposed, its plain E would put it before MOOD. The label
    // shown keeps the typed spelling. Conductor and Grouping were fed the other way round, so they
    // are sorted by name as well.
    EXPECT_EQ(namesOf(shuffled),
              (std::vector<QString>{"Album", "Album artist", "Compilation", "Date", "Genre", "Composer", "Track number",
                                    "Disc number", "Key", "Publisher", "ISRC", "Copyright", "Conductor", "Grouping",
                                    "MOOD", "ZED", "E\u0301DITION"}));
}

TEST(PropertiesReader, labelsUserTextsByTheirDescription)
{
    // An empty description counts as none, and both give CUSTOM. Capitals turn ß into SS, so a
    // label can be longer than its description. Rows with equal labels keep the order of their
    // items.
    const ShownFields tags = shownTagsOf({
        text("id3/TXXX", "a", ""),
        text("id3/TXXX", "b"),
        text("itlk/com.apple.iTunes.----", "c", "stra\u00DFe"),
        text("id3/TXXX", "d", "Stra\u00DFe"),
    });
    EXPECT_EQ(tags, (ShownFields{{"CUSTOM", "a"}, {"CUSTOM", "b"}, {"STRASSE", "c"}, {"STRASSE", "d"}}));
}

TEST(PropertiesReader, keepsTheFirstOfAKnownLabelAndEachDistinctValueOfOthers)
{
    // A label goes by the whole identifier and not by its last part: "xiph/ALBUM" is not the known
    // Album and is listed in capitals among the others. Values are trimmed first, and one that is
    // blank or absent gives no row.
    struct Row {
        const char *what;
        std::vector<Item> items;
        ShownFields tags;
    };
    // A known label keeps its first value, except that comments are joined with "; " unless the
    // new text is already contained in the earlier one. Other labels keep each distinct value, so
    // x, y, x under Mood gives x and y. A known row also wins over a user text with the same label
    // and value, even one fed earlier: beside TBPM 128, the user texts 128 and 126 leave just the
    // 126 as a second row.
    const Row rows[] = {
        {"comments joined", {text("id3/COMM", "Great tune"), text("id3/COMM", "Promo only")}, {{"Comment", "Great tune; Promo only"}}},
        {"a comment already contained", {text("id3/COMM", "Great tune"), text("itsk/%A9cmt", "tune")}, {{"Comment", "Great tune"}}},
        {"first artist wins", {text("id3/TPE1", "One"), text("mdta/com.apple.quicktime.artist", "Two")}, {{"Artist", "One"}}},
        {"user texts of one description", {text("id3/TXXX", "x", "Mood"), text("id3/TXXX", "y", "Mood"), text("id3/TXXX", "x", "Mood")},
         {{"MOOD", "x"}, {"MOOD", "y"}}},
        {"compilation yes", {number("itsk/cpil", "1")}, {{"Compilation", "Yes"}}},
        {"compilation word", {text("id3/TCMP", "TRUE")}, {{"Compilation", "Yes"}}},
        {"compilation no", {text("id3/TCMP", "0")}, {{"Compilation", "No"}}},
        {"a bare album key is not Album", {text("xiph/ALBUM", "Record")}, {{"ALBUM", "Record"}}},
        {"bare bpm, key and year keys", {text("xiph/BPM", "120"), text("xiph/KEY", "8A"), text("xiph/YEAR", "2020")},
         {{"BPM", "120"}, {"KEY", "8A"}, {"YEAR", "2020"}}},
        {"a user text repeating a known row", {text("id3/TXXX", "128", "BPM"), text("id3/TBPM", "128"), text("id3/TXXX", "126", "BPM")},
         {{"BPM", "128"}, {"BPM", "126"}}},
        {"no identifier", {[] { Item i; i.stringValue = "loose"; return i; }()}, {{"", "loose"}}},
        {"blank value", {text("id3/TIT2", " \n\t ")}, {}},
        {"trimmed value", {text("id3/TIT2", "  Song \n")}, {{"Title", "Song"}}},
        {"number value", {number("itsk/tmpo", "124")}, {{"BPM", "124"}}},
        {"no value", {[] { Item i; i.identifier = "id3/TIT2"; return i; }()}, {}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(shownTagsOf(row.items), row.tags) << row.what;
}

TEST(PropertiesReader, givesEveryPictureAsFrontCover)
{
    FakePropertiesSource source;
    source.items = std::vector<Item>{
        picture("id3/APIC", QByteArray("front")),
        picture("id3/APIC", QByteArray("back")),
        picture("itsk/covr", QByteArray(), false),
        picture("id3/PIC", std::nullopt, false),
        picture("xiph/METADATA_BLOCK_PICTURE", QByteArray("xiph")),
        text("id3/TIT2", "Song"),
    };
    const TrackProperties properties = readFake(source);
    // The items carry no picture type, so "back" is called a front cover too. The PIC item without
    // data gives neither a picture nor a tag row.
    EXPECT_EQ(properties.pictures, (std::vector<TrackProperties::Picture>{
                                       {"Front cover", "front"}, {"Front cover", "back"}, {"Front cover", ""}, {"Front cover", "xiph"}}));
    EXPECT_EQ(properties.tags, (ShownFields{{"Title", "Song"}}));
}

TEST(PropertiesReader, takesTheEncoderFromTheFirstEncoderItem)
{
    test::LocaleScope locale("C");
    FakePropertiesSource source;
    // The encoder row goes by the order of the items, while the tag rows go by the table. TSSE
    // stands first here and becomes the encoder, yet "Encoded by" is still listed before it among
    // the tags. The third item adds no row to either list.
    source.items = std::vector<Item>{text("id3/TSSE", "LAME 3.100 -V0"), text("id3/TENC", "Studio"), text("itsk/%A9too", "Later")};
    const TrackProperties properties = readFake(source);
    EXPECT_EQ(properties.tags, (ShownFields{{"Encoded by", "Studio"}, {"Encoder settings", "LAME 3.100 -V0"}}));
    // Without an audio track, the encoder is the only audio row.
    EXPECT_EQ(properties.audio, (ShownFields{{"Encoder", "LAME 3.100 -V0"}}));

    source.items = std::vector<Item>{text("id3/TENC", "Studio"), text("id3/TSSE", "LAME")};
    source.file = PropertiesReader::Source::AudioFile{44100, 2, 441000};
    EXPECT_EQ(readFake(source).audio,
              (ShownFields{{"Duration", "0:10.000 (441000 samples)"}, {"Sample rate", "44100 Hz"}, {"Channels", "2 (stereo)"},
                      {"Encoder", "Studio"}}));
}

TEST(PropertiesReader, describesTheAudioStream)
{
    test::LocaleScope locale("en_US.UTF-8");
    FakePropertiesSource source;
    // 9,043,878 samples at 44,100 a second are 205.0766 seconds, shown as 3:25.077. The data rate
    // of the track is in bits: 44,100 × 2 channels × 16 bits make 1,411,200, shown as 1411 kbps.
    // The format code says just PCM, so WAV has to come from the extension.
    source.file = PropertiesReader::Source::AudioFile{44100, 2, 9043878};
    source.track = AssetMetadata::AudioTrack{1411200.0f, description("lpcm", 12, 16)};
    EXPECT_EQ(readFake(source, "/music/a.wav").audio,
              (ShownFields{{"Duration", "3:25.077 (9,043,878 samples)"}, {"Sample rate", "44100 Hz"}, {"Channels", "2 (stereo)"},
                      {"Bitrate", "1411 kbps"}, {"Codec", "PCM (WAV)"}, {"Encoding", "Lossless"}, {"Bit depth", "16 bit"}}));

    source.file = PropertiesReader::Source::AudioFile{48000, 1, 48000};
    source.track = AssetMetadata::AudioTrack{256000.0f, description("aac ")};
    EXPECT_EQ(readFake(source, "/music/a.m4a").audio,
              (ShownFields{{"Duration", "0:01.000 (48,000 samples)"}, {"Sample rate", "48000 Hz"}, {"Channels", "1 (mono)"},
                      {"Bitrate", "256 kbps"}, {"Codec", "AAC"}, {"Encoding", "Lossy"}}));

    // A stream without a description: no codec rows.
    source.file = PropertiesReader::Source::AudioFile{22050.5, 6, 22050};
    // Six channels have no word beside the number, unlike one and two. The sample rate loses its
    // fraction in the row, but 22,050 / 22,050.5 still rounds to 1.000 seconds.
    source.track = AssetMetadata::AudioTrack{128000.0f, std::nullopt};
    EXPECT_EQ(readFake(source, "/music/a.mp3").audio,
              (ShownFields{{"Duration", "0:01.000 (22,050 samples)"}, {"Sample rate", "22050 Hz"}, {"Channels", "6"},
                      {"Bitrate", "128 kbps"}}));

    // A file that cannot be opened for decoding still has its stream's rows, but no duration.
    source.file.reset();
    // The bits per channel are 0 here, so the 24 bit have to come from the format flags. The file
    // size is known, but without a duration it gives no bitrate.
    source.track = AssetMetadata::AudioTrack{std::nullopt, description("flac", 3)};
    source.facts = PropertiesReader::Source::FileFacts{7'000'000, std::nullopt, std::nullopt};
    EXPECT_EQ(readFake(source, "/music/a.flac").audio,
              (ShownFields{{"Codec", "FLAC"}, {"Encoding", "Lossless"}, {"Bit depth", "24 bit"}}));

    // No sample rate: no duration, but the channels.
    source.file = PropertiesReader::Source::AudioFile{0, 2, 1000};
    source.track.reset();
    EXPECT_EQ(readFake(source).audio, (ShownFields{{"Channels", "2 (stereo)"}}));
}

TEST(PropertiesReader, findsTheBitrateByTheFirstRuleThatGivesOne)
{
    MP3Header::Stream vbr;
    vbr.isVariableBitrate = true;
    vbr.audioBytes = 4'000'000;
    MP3Header::Stream cbr;
    cbr.isVariableBitrate = false;
    cbr.bitrate = 192;

    struct Row {
        const char *what;
        std::optional<float> dataRate;
        std::optional<MP3Header::Stream> stream;
        std::optional<qint64> size;
        double seconds;
        std::optional<AssetMetadata::StreamDescription> description;
        std::optional<QString> bitrate;
    };
    // The rules are tried in order: data rate, frame bitrate, average of the MP3 bytes, file size.
    // 4,000,000 bytes over 100 seconds are 320 kbps, and 7,000,000 over 60 seconds are 933. The
    // 933 is kept for FLAC, but dropped for AAC and for an undescribed stream, while 2,400,000
    // bytes of AAC give exactly 320 and stay. A data rate of zero counts as unknown and passes on
    // to the next rule.
    const Row rows[] = {
        {"data rate rounds down", 320400.0f, cbr, 7'000'000, 60, description(".mp3"), "320 kbps"},
        {"data rate rounds up", 320500.0f, std::nullopt, std::nullopt, 60, std::nullopt, "321 kbps"},
        {"MP3 frame bitrate", std::nullopt, cbr, 7'000'000, 60, description(".mp3"), "192 kbps"},
        {"zero data rate", 0.0f, cbr, std::nullopt, 60, std::nullopt, "192 kbps"},
        {"VBR stream averaged over the duration", std::nullopt, vbr, std::nullopt, 100, description(".mp3"), "320 kbps"},
        {"size of a lossless stream", std::nullopt, std::nullopt, 7'000'000, 60, description("flac", 1), "933 kbps"},
        {"size of a lossy stream", std::nullopt, std::nullopt, 7'000'000, 60, description("aac "), std::nullopt},
        {"size of an undescribed stream", std::nullopt, std::nullopt, 7'000'000, 60, std::nullopt, std::nullopt},
        {"size of a small lossy stream", std::nullopt, std::nullopt, 2'400'000, 60, description("aac "), "320 kbps"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, 60, description("aac "), std::nullopt},
    };
    for (const Row &row : rows) {
        FakePropertiesSource source;
        // At 1000 samples a second the count is the duration in milliseconds, so 60 seconds become
        // 60,000 samples.
        source.file = PropertiesReader::Source::AudioFile{1000, 2, std::int64_t(row.seconds * 1000)};
        source.track = AssetMetadata::AudioTrack{row.dataRate, row.description};
        source.stream = row.stream;
        if (row.size)
            source.facts = PropertiesReader::Source::FileFacts{row.size, std::nullopt, std::nullopt};
        std::optional<QString> bitrate;
        for (const Field &field : readFake(source).audio)
            if (field.name == "Bitrate")
                bitrate = field.value;
        EXPECT_EQ(bitrate, row.bitrate) << row.what;
    }
}

TEST(PropertiesReader, namesCodecsByFormatOrExtension)
{
    struct Row {
        std::uint32_t format;
        QString extension;
        QString name;
    };
    // A code without a name of its own falls back to the extension in capitals, so "ac-3" with
    // "Caf" gives CAF. PCM puts the extension in brackets even when it is empty. With neither a
    // format nor an extension the name is empty.
    const Row rows[] = {
        {fourCC(".mp3"), "mp3", "MP3"},
        {fourCC("aac "), "m4a", "AAC"},
        {fourCC("aach"), "m4a", "AAC"},
        {fourCC("aacp"), "m4a", "AAC"},
        {fourCC("alac"), "m4a", "Apple Lossless (ALAC)"},
        {fourCC("flac"), "flac", "FLAC"},
        {fourCC("lpcm"), "aiff", "PCM (AIFF)"},
        {fourCC("lpcm"), "", "PCM ()"},
        {fourCC("opus"), "opus", "Opus"},
        {fourCC("vorb"), "ogg", "Vorbis"},
        {fourCC("ac-3"), "Caf", "CAF"},
        {0, "", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PropertiesReader::codecName(row.format, row.extension), row.name) << row.name.toStdString();

    // The extension is the file's own, and a file without one has none.
    FakePropertiesSource source;
    source.track = AssetMetadata::AudioTrack{std::nullopt, description("ac-3")};
    EXPECT_EQ(readFake(source, "/music/noextension").audio, (ShownFields{{"Codec", ""}, {"Encoding", "Lossy"}}));
}

TEST(PropertiesReader, writesDurationsToTheMillisecond)
{
    struct Row {
        double seconds;
        QString text;
    };
    // Seconds are rounded to whole milliseconds before they are split: 59.9996 becomes 60,000 ms
    // and so 1:00.000, where splitting first could give 0:60.000. The hour appears once there is
    // one, as 3723.5 is 1 hour, 2 minutes and 3.5 seconds, and the minutes then take two digits.
    const Row rows[] = {
        {205.0766, "3:25.077"}, {59.9996, "1:00.000"}, {3723.5, "1:02:03.500"}, {0, "0:00.000"}, {0.0005, "0:00.001"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(PropertiesReader::durationText(row.seconds), row.text) << row.seconds;
}

TEST(PropertiesReader, givesThePlaceSizeAndDatesOfTheFile)
{
    test::LocaleScope locale("en_US.UTF-8");
    // Dates built without a time zone are in local time, so the expected texts do not depend on
    // the zone of the machine.
    const QDateTime modified(QDate(2024, 3, 5), QTime(15, 4, 5));
    const QDateTime created(QDate(2023, 11, 20), QTime(9, 30, 0));
    FakePropertiesSource source;
    source.facts = PropertiesReader::Source::FileFacts{5'234'567, created, modified};
    // Sizes count in steps of 1000: 5,234,567 bytes are 5.2 MB, while steps of 1024 would give
    // 5.0.
    EXPECT_EQ(readFake(source, "/music/set/track.mp3").location,
              (ShownFields{{"File name", "track.mp3"}, {"Folder", "/music/set"}, {"File size", "5.2 MB (5,234,567 bytes)"},
                      {"Modified", "Mar 5, 2024 3:04:05 PM"}, {"Created", "Nov 20, 2023 9:30:00 AM"}}));

    source.facts = PropertiesReader::Source::FileFacts{512, std::nullopt, modified};
    EXPECT_EQ(readFake(source, "/track.mp3").location,
              (ShownFields{{"File name", "track.mp3"}, {"Folder", "/"}, {"File size", "512 bytes (512 bytes)"},
                      {"Modified", "Mar 5, 2024 3:04:05 PM"}}));

    source.facts.reset();
    // Name and folder come from the URL, so they remain when the file facts are unknown; the space
    // in the folder is shown unescaped.
    EXPECT_EQ(readFake(source, "/music/a b/x.flac").location, (ShownFields{{"File name", "x.flac"}, {"Folder", "/music/a b"}}));
}

TEST(PropertiesReader, writesDatesInTheLocaleAbbreviatedForm)
{
    const QDateTime date(QDate(2024, 3, 5), QTime(15, 4, 5));
    EXPECT_EQ(PropertiesReader::dateText(date, QLocale("en_US")), "Mar 5, 2024 3:04:05 PM");
    EXPECT_EQ(PropertiesReader::dateText(date, QLocale("de_DE")), "5. M\u00E4rz 2024 15:04:05");
    // The weekday goes wherever it stands, and the time zone with its brackets.
    EXPECT_EQ(PropertiesReader::dateText(date, QLocale("ja_JP")), "2024年3月5日 15時04分05秒");
    EXPECT_EQ(PropertiesReader::dateText(date, QLocale("es_ES")), "5 de mar de 2024 15:04:05");
}

// Real files, read through the platform.

TEST(PropertiesReader, readsAWaveFile)
{
    test::LocaleScope locale("en_US.UTF-8");
    test::TempFolder folder;
    const QString path = folder.path("tone.wav");
    // 0.3 seconds at 44,100 samples a second make the 13,230 samples expected below.
    test::makeAudioFile(path, test::AudioFormat::wav, 0.3, 44100, 2);
    const TrackProperties properties = PropertiesReader::read(QUrl::fromLocalFile(path));

    EXPECT_TRUE(properties.tags.empty());
    EXPECT_TRUE(properties.pictures.empty());
    EXPECT_EQ(properties.audio,
              (ShownFields{{"Duration", "0:00.300 (13,230 samples)"}, {"Sample rate", "44100 Hz"}, {"Channels", "2 (stereo)"},
                      {"Bitrate", "1411 kbps"}, {"Codec", "PCM (WAV)"}, {"Encoding", "Lossless"}, {"Bit depth", "16 bit"}}));

    // The size is read back because the length of the header is up to whatever wrote the file.
    // Adding 500 before the division rounds to the nearest KB: a size of 52,964 bytes, for
    // example, gives 53.
    const qint64 size = QFile(path).size();
    const std::optional<FileStatus> status = FileStatus::of(path);
    ASSERT_TRUE(status);
    ShownFields location{{"File name", "tone.wav"},
                    {"Folder", folder.path()},
                    {"File size", QString("%1 KB (%2 bytes)").arg((size + 500) / 1000).arg(QLocale().toString(size))},
                    {"Modified", PropertiesReader::dateText(status->modified, QLocale())}};
    // Not all file systems record a creation time, so the row is expected only when the status has
    // one.
    if (status->born)
        location.push_back({"Created", PropertiesReader::dateText(*status->born, QLocale())});
    EXPECT_EQ(properties.location, location);
}

TEST(PropertiesReader, readsTheTagsAndPicturesOfAnMP3)
{
    test::TempFolder folder;
    const QString path = folder.path("tagged.mp3");
    test::makeAudioFile(path, test::AudioFormat::mp3, 0.5);
    {
        using namespace TagLib;
        // The second argument skips reading the audio properties, which tagging does not need. The
        // surrounding block closes the file before the reader opens it, and keeps the TagLib names
        // away from the rest of the test.
        MPEG::File file(QFile::encodeName(path).constData(), false);
        // With true the tag is created if the file has none. It belongs to the file object and
        // must not be deleted here.
        ID3v2::Tag *tag = file.ID3v2Tag(true);
        // addFrame takes ownership of the frame, which is why this and the next helpers create
        // frames without deleting them.
        const auto frame = [&](const char *id, const char *value) {
            auto *f = new ID3v2::TextIdentificationFrame(id, String::UTF8);
            f->setText(String(value, String::UTF8));
            tag->addFrame(f);
        };
        const auto userText = [&](const char *description, const char *value) {
            auto *f = new ID3v2::UserTextIdentificationFrame(String::UTF8);
            f->setDescription(description);
            f->setText(value);
            tag->addFrame(f);
        };
        const auto comment = [&](const char *value) {
            auto *f = new ID3v2::CommentsFrame(String::UTF8);
            f->setText(value);
            tag->addFrame(f);
        };
        const auto art = [&](const char *data, ID3v2::AttachedPictureFrame::Type type) {
            auto *f = new ID3v2::AttachedPictureFrame;
            f->setMimeType("image/png");
            f->setType(type);
            f->setPicture(ByteVector(data));
            tag->addFrame(f);
        };
        frame("TPE1", "Artist");
        frame("TIT2", "Title");
        frame("TBPM", "128");
        userText("Label", "Dance Label");
        userText("catalog", "CAT-001");
        comment("Great tune");
        comment("Promo only");
        frame("TENC", "Studio");
        frame("TSSE", "LAME 3.100");
        art("front", ID3v2::AttachedPictureFrame::FrontCover);
        art("back", ID3v2::AttachedPictureFrame::BackCover);
        // ID3v2 is reached through the class because the plain name means the namespace here.
        // StripOthers removes tags of other kinds, so the reader sees the frames added above and
        // no second tag.
        ASSERT_TRUE(file.save(MPEG::File::ID3v2, File::StripOthers));
    }

    const TrackProperties properties = PropertiesReader::read(QUrl::fromLocalFile(path));
    EXPECT_EQ(properties.tags,
              (ShownFields{{"Artist", "Artist"}, {"Title", "Title"}, {"BPM", "128"}, {"Comment", "Great tune; Promo only"},
                      {"Encoded by", "Studio"}, {"Encoder settings", "LAME 3.100"}, {"CATALOG", "CAT-001"}, {"LABEL", "Dance Label"}}));
    // The second picture was stored with the back cover type, and the row still says front cover.
    EXPECT_EQ(properties.pictures,
              (std::vector<TrackProperties::Picture>{{"Front cover", "front"}, {"Front cover", "back"}}));

    // MP3 encoders pad the sound, so the exact sample count is not a fixed figure to compare; the
    // rows are looked up by name instead.
    std::map<QString, QString> audio;
    for (const Field &f : properties.audio)
        audio[f.name] = f.value;
    EXPECT_EQ(audio["Codec"], "MP3");
    EXPECT_EQ(audio["Encoding"], "Lossy");
    EXPECT_EQ(audio["Bitrate"], "128 kbps");
    EXPECT_EQ(audio["Encoder"], "Studio");
    // Asking with [] would add an empty entry and could not tell an absent row from an empty one.
    EXPECT_EQ(audio.count("Bit depth"), 0u);
    // The map has lost the order of the rows, so the list itself must show that the encoder comes
    // last.
    EXPECT_EQ(properties.audio.back(), (Field{"Encoder", "Studio"}));
}

TEST(PropertiesReader, aMissingFileGivesOnlyItsPlace)
{
    test::TempFolder folder;
    const TrackProperties properties = PropertiesReader::read(folder.url("gone.flac"));
    // A file that is not there is no error for the reader. Size and dates are left out of the
    // location, and tags, sound and pictures stay empty.
    EXPECT_EQ(properties, (TrackProperties{{}, {{"File name", "gone.flac"}, {"Folder", folder.path()}}, {}, {}}));
}

} // namespace
