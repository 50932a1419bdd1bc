/*
 * These tests make short audio files with FFmpeg in a temporary folder, tag some of them with
 * TagLib or by editing their bytes, and read them back through AssetMetadata. What comes back is
 * compared with items built by textItem and pictureItem, or with lengths, formats and byte counts
 * worked out from the encoder's settings. Where TagLib writes the tags, its file object sits in a
 * block of its own, so that the file is saved and closed before the reader opens it.
 */
#include "platform/AssetMetadata.h"
#include "platform/AudioCodecs.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cctype>
#include <thread>

using namespace moravel;
using moravel::test::TempFolder;
using AudioCodecs::fourCC;
using Item = AssetMetadata::Item;

namespace {

// A tone in any format the encoder writes, without tags of its own.
bool encode(const QString &path, const QStringList &options, double seconds = 1.0, int rate = 44100)
{
    // The two expressions separated by a bar are the left and right channel, so the tone is
    // stereo; the PCM byte counts and data rates expected below count on two channels. Dropping
    // the metadata and asking for bit-exact output keeps FFmpeg from adding an encoder tag that
    // would turn up among the items.
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*550*t):s=%1:d=%2").arg(rate).arg(seconds),
                     "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact"};
    // The options follow the input and so apply to the output. With none given, the extension of
    // the path picks container and codec; a "-f" among them overrules the extension.
    args << options << path;
    return test::runFfmpeg(args);
}

// The size is passed along because picture data is binary: without it TagLib would stop at the
// first zero byte.
TagLib::ByteVector vector(const QByteArray &bytes)
{
    return TagLib::ByteVector(bytes.constData(), unsigned(bytes.size()));
}

// TagLib reads a plain char pointer as Latin-1 unless told otherwise, which would turn "Ä" into
// two characters.
TagLib::String utf8(const char *text)
{
    return TagLib::String(text, TagLib::String::UTF8);
}

// Just the PNG signature, 8 bytes, and the 5 letters of "front", which makes the 13 given as the
// length. It is no picture that could be decoded; the tests compare bytes.
const QByteArray frontCover("\x89PNG\r\n\x1a\n"
                            "front",
                            13);
// The literal is split because a hex escape takes in as many hex digits as follow: "\xE0back" in
// one piece would swallow the b, a and c. Four bytes and four letters make 8.
const QByteArray backCover("\xFF\xD8\xFF\xE0"
                           "back",
                           8);

// A missing info and an empty one are different values: a text frame has none, while lyrics with a
// blank description have "".
Item textItem(const QString &identifier, const QString &value, std::optional<QString> info = std::nullopt)
{
    Item item;
    item.identifier = identifier;
    item.stringValue = value;
    item.info = std::move(info);
    return item;
}

// The common key is part of what is compared, so a picture that comes back without "artwork" fails
// even when its bytes are right.
Item pictureItem(const QString &identifier, const QByteArray &data)
{
    Item item;
    item.identifier = identifier;
    item.commonKey = "artwork";
    item.dataValue = data;
    return item;
}

// The items with this identifier, in order.
std::vector<Item> withIdentifier(const std::vector<Item> &items, const QString &identifier)
{
    // The order of the items is kept, so comparing the result also checks the order of several
    // values under one identifier.
    std::vector<Item> found;
    for (const Item &item : items)
        if (item.identifier == identifier)
            found.push_back(item);
    return found;
}

} // namespace

namespace moravel {
// GoogleTest finds this by argument-dependent lookup, which is why it stands in the namespace of
// the item and not in the unnamed one. Picture data is shown as its size, to keep a failure
// readable.
void PrintTo(const AssetMetadata::Item &item, std::ostream *os)
{
    *os << "{" << item.identifier.value_or("<none>").toStdString() << " string="
        << item.stringValue.value_or("<none>").toStdString() << " number=" << item.numberValue.value_or("<none>").toStdString()
        << " info=" << item.info.value_or("<none>").toStdString() << " common=" << item.commonKey.value_or("<none>").toStdString()
        << " data=" << (item.dataValue ? std::to_string(item.dataValue->size()) + " bytes" : "<none>") << "}";
}
} // namespace moravel

// A lossless stream's depth goes into the flags where they can name it and comes back out of
// them the same; other depths travel in the bits per channel.
TEST(AssetMetadata, aLosslessDepthIsNamedByTheFlagsWhereTheyCan)
{
    // The flags and bits per channel are what setLosslessDepth must store for the depth, and back
    // is what losslessDepth must then read from them.
    struct Case {
        int bits;
        std::uint32_t flags;
        std::uint32_t bitsPerChannel;
        std::optional<int> back;
    };
    // A depth of 24 becomes flag 3 with the bits per channel left at 0, and reads back as 24. A
    // depth of 12 has no flag, so the flags stay 0 and the 12 is stored as it is. Zero and
    // negative depths store nothing and read back as no depth, not as 0.
    for (const Case &c : std::vector<Case>{{16, 1, 0, 16}, {20, 2, 0, 20}, {24, 3, 0, 24}, {32, 4, 0, 32},
                                           {8, 0, 8, 8}, {12, 0, 12, 12}, {0, 0, 0, std::nullopt}, {-1, 0, 0, std::nullopt}}) {
        AssetMetadata::StreamDescription d;
        d.formatID = 0x666c6163; // 'flac'
        d.setLosslessDepth(c.bits);
        EXPECT_EQ(d.formatFlags, c.flags) << c.bits;
        EXPECT_EQ(d.bitsPerChannel, c.bitsPerChannel) << c.bits;
        EXPECT_EQ(d.losslessDepth(), c.back) << c.bits;
    }
}

TEST(AssetMetadata, id3FramesAreItemsInTagOrder)
{
    TempFolder dir;
    const QString path = dir.path("tagged.mp3");
    // Version 0 tells FFmpeg to write no ID3v2 tag, so the frames added below are the whole tag
    // and the full list of items can be compared.
    ASSERT_TRUE(encode(path, {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0"}));
    {
        using namespace TagLib::ID3v2;
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        // Passing true creates the tag when the file has none; without it the result could be
        // null.
        Tag *tag = file.ID3v2Tag(true);
        // The tag takes ownership of a frame passed to addFrame, so nothing here deletes the
        // frames.
        auto *artist = new TextIdentificationFrame("TPE1", TagLib::String::UTF8);
        artist->setText(utf8("Ärtist 🎵"));
        tag->addFrame(artist);
        auto *albumArtists = new TextIdentificationFrame("TPE2", TagLib::String::UTF8);
        // Two values in one frame are expected back as a single item, joined as "One; Two". Vorbis
        // comments behave differently: there two values make two items.
        albumArtists->setText(TagLib::StringList(utf8("One")).append(utf8("Two")));
        tag->addFrame(albumArtists);
        // The spaces around the description are deliberate: it must come back in the info
        // untrimmed.
        tag->addFrame(new UserTextIdentificationFrame(utf8(" Initial Key "), TagLib::StringList(utf8("8A")), TagLib::String::UTF8));
        auto *genre = new TextIdentificationFrame("TCON", TagLib::String::UTF8);
        genre->setText(utf8("(17)"));
        tag->addFrame(genre);
        auto *comment = new CommentsFrame(TagLib::String::UTF8);
        comment->setLanguage("eng");
        comment->setDescription(utf8("note"));
        comment->setText(utf8("Great tune"));
        tag->addFrame(comment);
        auto *front = new AttachedPictureFrame;
        front->setMimeType("image/png");
        front->setType(AttachedPictureFrame::FrontCover);
        front->setPicture(vector(frontCover));
        tag->addFrame(front);
        auto *back = new AttachedPictureFrame;
        back->setMimeType("image/jpeg");
        back->setType(AttachedPictureFrame::BackCover);
        back->setPicture(vector(backCover));
        tag->addFrame(back);
        // No description is set here, and the item is expected with an empty info rather than
        // none.
        auto *lyrics = new UnsynchronizedLyricsFrame(TagLib::String::UTF8);
        lyrics->setText(utf8("la la"));
        tag->addFrame(lyrics);
        auto *link = new UserUrlLinkFrame(TagLib::String::UTF8);
        link->setDescription(utf8("shop"));
        link->setUrl(utf8("https://example.com/t"));
        tag->addFrame(link);
        auto *stars = new PopularimeterFrame;
        stars->setEmail(utf8("Windows Media Player 9 Series"));
        stars->setRating(196);
        tag->addFrame(stars);
        // Other kinds of tag are stripped, so nothing but the ID3v2 tag can supply items.
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4));
    }

    AssetMetadata asset(path);
    const auto &items = asset.metadata();
    ASSERT_TRUE(items);
    // The rating frame is expected as an identifier without any value: it is listed, but neither
    // its 196 nor its e-mail text comes through.
    Item popm;
    popm.identifier = "id3/POPM";
    const std::vector<Item> expected{
        textItem("id3/TPE1", "Ärtist 🎵"),
        textItem("id3/TPE2", "One; Two"),
        textItem("id3/TXXX", "8A", " Initial Key "),
        // A genre reference stays recognisable as one.
        textItem("id3/TCON", "(17)"),
        textItem("id3/COMM", "Great tune", "note"),
        pictureItem("id3/APIC", frontCover),
        pictureItem("id3/APIC", backCover),
        textItem("id3/USLT", "la la", ""),
        textItem("id3/WXXX", "https://example.com/t", "shop"),
        popm,
    };
    // The whole list is compared, so a missing, additional or reordered frame fails.
    EXPECT_EQ(*items, expected);

    const auto common = asset.commonMetadata();
    ASSERT_TRUE(common);
    // Of the ten items only the two pictures carry a common key, and they keep their order, front
    // before back.
    EXPECT_EQ(*common, (std::vector<Item>{pictureItem("id3/APIC", frontCover), pictureItem("id3/APIC", backCover)}));
}

TEST(AssetMetadata, mp4ItemsNameTheirAtoms)
{
    TempFolder dir;
    const QString path = dir.path("tagged.m4a");
    ASSERT_TRUE(encode(path, {"-c:a", "aac", "-b:a", "96k"}));
    {
        TagLib::MP4::File file(QFile::encodeName(path).constData());
        TagLib::MP4::Tag *tag = file.tag();
        ASSERT_TRUE(tag);
        tag->setItem("\251nam", TagLib::StringList(utf8("Titel")));
        tag->setItem("\251ART", TagLib::StringList(utf8("A")).append(utf8("B")));
        tag->setItem("tmpo", TagLib::MP4::Item(128));
        tag->setItem("trkn", TagLib::MP4::Item(3, 12));
        // A total of 0 means that none is known, so the disk is expected as "1" and not "1/0",
        // while track 3 of 12 becomes "3/12".
        tag->setItem("disk", TagLib::MP4::Item(1, 0));
        tag->setItem("cpil", TagLib::MP4::Item(true));
        // A freeform atom is named by a domain and a name. The identifier expected for it moves to
        // the "itlk" space and joins the two with a dot instead of the colon.
        tag->setItem("----:com.apple.iTunes:initialkey", TagLib::StringList(utf8("Am")));
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, vector(frontCover)));
        covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, vector(backCover)));
        // Both covers go into one atom, yet they must come back as two items with the same
        // identifier.
        tag->setItem("covr", covers);
        ASSERT_TRUE(file.save());
    }

    AssetMetadata asset(path);
    const auto &items = asset.metadata();
    ASSERT_TRUE(items);
    // Integers and booleans are expected in the number value, written as text: the tempo as "128"
    // and the true compilation flag as "1". The string value stays unset.
    const auto number = [](const char *identifier, const char *value) {
        Item item;
        item.identifier = identifier;
        item.numberValue = value;
        return item;
    };
    // The items are looked up by name instead of comparing the whole list, so an atom added by the
    // muxer would not fail the test.
    EXPECT_EQ(withIdentifier(*items, "itsk/%A9nam"), std::vector<Item>{textItem("itsk/%A9nam", "Titel")});
    EXPECT_EQ(withIdentifier(*items, "itsk/%A9ART"), std::vector<Item>{textItem("itsk/%A9ART", "A; B")});
    EXPECT_EQ(withIdentifier(*items, "itsk/tmpo"), std::vector<Item>{number("itsk/tmpo", "128")});
    EXPECT_EQ(withIdentifier(*items, "itsk/cpil"), std::vector<Item>{number("itsk/cpil", "1")});
    EXPECT_EQ(withIdentifier(*items, "itsk/trkn"), std::vector<Item>{textItem("itsk/trkn", "3/12")});
    EXPECT_EQ(withIdentifier(*items, "itsk/disk"), std::vector<Item>{textItem("itsk/disk", "1")});
    EXPECT_EQ(withIdentifier(*items, "itlk/com.apple.iTunes.initialkey"),
              std::vector<Item>{textItem("itlk/com.apple.iTunes.initialkey", "Am")});
    EXPECT_EQ(*asset.commonMetadata(),
              (std::vector<Item>{pictureItem("itsk/covr", frontCover), pictureItem("itsk/covr", backCover)}));
}

TEST(AssetMetadata, vorbisCommentsAreOneItemPerValue)
{
    TempFolder dir;
    const QString flacPath = dir.path("tagged.flac");
    const QString oggPath = dir.path("tagged.ogg");
    const QString opusPath = dir.path("tagged.opus");
    ASSERT_TRUE(encode(flacPath, {"-c:a", "flac"}));
    ASSERT_TRUE(encode(oggPath, {"-c:a", "libvorbis"}));
    // The Opus encoder takes 48000 samples a second but not 44100, hence the rate of its own.
    ASSERT_TRUE(encode(opusPath, {"-c:a", "libopus"}, 1.0, 48000));
    // The last argument, false, adds to a field instead of replacing it. With true the second
    // ARTIST would remove the first.
    const auto fill = [](TagLib::Ogg::XiphComment *comment) {
        comment->addField("ARTIST", utf8("One"), false);
        comment->addField("ARTIST", utf8("Two"), false);
        comment->addField("BPM", utf8("124"), false);
    };
    // A new picture is made per call because the file or comment it is added to takes ownership;
    // sharing one would free it twice.
    const auto makePicture = [] {
        auto *picture = new TagLib::FLAC::Picture;
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setMimeType("image/png");
        picture->setData(vector(frontCover));
        return picture;
    };
    {
        TagLib::FLAC::File file(QFile::encodeName(flacPath).constData());
        // True creates the comment if the file has none.
        fill(file.xiphComment(true));
        file.addPicture(makePicture());
        ASSERT_TRUE(file.save());
    }
    {
        TagLib::Ogg::Vorbis::File file(QFile::encodeName(oggPath).constData());
        fill(file.tag());
        file.tag()->addPicture(makePicture());
        ASSERT_TRUE(file.save());
    }
    {
        TagLib::Ogg::Opus::File file(QFile::encodeName(opusPath).constData());
        fill(file.tag());
        ASSERT_TRUE(file.save());
    }

    const std::vector<Item> fields{textItem("xiph/ARTIST", "One"), textItem("xiph/ARTIST", "Two"), textItem("xiph/BPM", "124")};
    struct Case {
        QString path;
        std::vector<Item> pictures;
    };
    // The same cover is named after where it is stored: a FLAC file has a picture block, an Ogg
    // Vorbis file a comment field. The Opus file gets no cover, and its common metadata must then
    // be an empty list, not a missing one.
    const Case cases[] = {
        {flacPath, {pictureItem("flac/PICTURE", frontCover)}},
        {oggPath, {pictureItem("xiph/METADATA_BLOCK_PICTURE", frontCover)}},
        {opusPath, {}},
    };
    for (const Case &c : cases) {
        AssetMetadata asset(c.path);
        const auto &items = asset.metadata();
        ASSERT_TRUE(items) << c.path.toStdString();
        // The values are gathered one identifier at a time, so this checks the order of the two
        // artists but not where BPM stands among them.
        std::vector<Item> named;
        for (const char *id : {"xiph/ARTIST", "xiph/BPM"})
            for (const Item &item : withIdentifier(*items, id))
                named.push_back(item);
        EXPECT_EQ(named, fields) << c.path.toStdString();
        EXPECT_EQ(*asset.commonMetadata(), c.pictures) << c.path.toStdString();
    }
}

TEST(AssetMetadata, wavAndAiffCarryID3v2)
{
    TempFolder dir;
    const QString wavPath = dir.path("tagged.wav");
    const QString aiffPath = dir.path("tagged.aiff");
    ASSERT_TRUE(encode(wavPath, {"-c:a", "pcm_s16le"}));
    ASSERT_TRUE(encode(aiffPath, {"-c:a", "pcm_s16be"}));
    {
        TagLib::RIFF::WAV::File file(QFile::encodeName(wavPath).constData());
        file.ID3v2Tag()->setTitle(utf8("Wave title"));
        // Saving just the ID3v2 tag leaves no INFO chunk from which the title could come instead.
        ASSERT_TRUE(file.save(TagLib::RIFF::WAV::File::ID3v2));
    }
    {
        TagLib::RIFF::AIFF::File file(QFile::encodeName(aiffPath).constData());
        file.tag()->setArtist(utf8("Aiff artist"));
        ASSERT_TRUE(file.save());
    }
    // The unnamed reader lives until the end of the statement, by which time withIdentifier has
    // copied the items it found.
    EXPECT_EQ(withIdentifier(*AssetMetadata(wavPath).metadata(), "id3/TIT2"), std::vector<Item>{textItem("id3/TIT2", "Wave title")});
    EXPECT_EQ(withIdentifier(*AssetMetadata(aiffPath).metadata(), "id3/TPE1"), std::vector<Item>{textItem("id3/TPE1", "Aiff artist")});

    // Without a tag there is nothing, but the file is read.
    const QString plain = dir.path("plain.wav");
    ASSERT_TRUE(encode(plain, {"-c:a", "pcm_s16le"}));
    // An empty list means that the file was read and had no tags. A file that is not there gives
    // no list at all, as whatIsNotAudioHasNoFacts checks.
    EXPECT_EQ(AssetMetadata(plain).metadata(), std::vector<Item>{});
}

namespace {

// One encoding and what the reader must say about it. The name is also the file name, so its
// extension picks the container unless the options name one.
struct StreamCase {
    const char *name;
    QStringList options;
    int rate;
    std::uint32_t formatID;
    // For "lpcm" these are bits: 1 for float, 2 for big-endian, 4 for signed integer and 8 for
    // packed, so 24-bit AIFF has 2, 4 and 8. For FLAC and ALAC the value is the code of the depth
    // instead, 1 for 16 bits and 3 for 24.
    std::uint32_t formatFlags;
    std::uint32_t bitsPerChannel;
    // Bits per second as stated (PCM) or asked of a constant-rate encoder, within 15 %;
    // none: the stream's bytes over its length.
    std::optional<double> dataRate;
};

// A PCM rate is sample rate times two channels times bits: 44100 × 2 × 16 is 1,411,200 for 16-bit
// WAV, and 8000 × 2 × 8 is 128,000 for A-law. The compressed lossless rows have 0 bits per channel
// because the flags already name their depth.
const StreamCase streamCases[] = {
    {"s16.wav", {"-c:a", "pcm_s16le"}, 44100, fourCC("lpcm"), 4 | 8, 16, 1'411'200},
    {"f32.wav", {"-c:a", "pcm_f32le"}, 48000, fourCC("lpcm"), 1 | 8, 32, 3'072'000},
    {"s24.aiff", {"-c:a", "pcm_s24be"}, 44100, fourCC("lpcm"), 2 | 4 | 8, 24, 2'116'800},
    {"u8.wav", {"-c:a", "pcm_u8"}, 22050, fourCC("lpcm"), 8, 8, 352'800},
    {"s16.caf", {"-c:a", "pcm_s16le"}, 44100, fourCC("lpcm"), 4 | 8, 16, 1'411'200},
    {"s16.flac", {"-c:a", "flac", "-sample_fmt", "s16"}, 44100, fourCC("flac"), 1, 0, std::nullopt},
    {"s24.flac", {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, 96000, fourCC("flac"), 3, 0, std::nullopt},
    {"alac.m4a", {"-c:a", "alac", "-sample_fmt", "s16p"}, 44100, fourCC("alac"), 1, 0, std::nullopt},
    {"aac.m4a", {"-c:a", "aac", "-b:a", "128k"}, 44100, fourCC("aac "), 0, 0, 128'000},
    {"adts.aac", {"-c:a", "aac", "-b:a", "96k"}, 44100, fourCC("aac "), 0, 0, std::nullopt},
    {"vorbis.ogg", {"-c:a", "libvorbis", "-b:a", "96k"}, 44100, fourCC("vorb"), 0, 0, std::nullopt},
    {"opus.opus", {"-c:a", "libopus", "-b:a", "64k"}, 48000, fourCC("opus"), 0, 0, std::nullopt},
    {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, fourCC(".mp3"), 0, 0, std::nullopt},
    {"vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "3", "-ar", "22050"}, 22050, fourCC(".mp3"), 0, 0, std::nullopt},
    {"unmarked.mp3", {"-c:a", "libmp3lame", "-b:a", "96k", "-write_xing", "0"}, 48000, fourCC(".mp3"), 0, 0, std::nullopt},
    // The bytes decide, not the name.
    {"mp3-named.m4a", {"-c:a", "libmp3lame", "-b:a", "96k", "-f", "mp3"}, 44100, fourCC(".mp3"), 0, 0, std::nullopt},
    {"flac-named.mp3", {"-c:a", "flac", "-sample_fmt", "s16", "-f", "flac"}, 44100, fourCC("flac"), 1, 0, std::nullopt},
    {"alaw.wav", {"-c:a", "pcm_alaw"}, 8000, fourCC("alaw"), 0, 0, 128'000},
};

// GoogleTest would otherwise describe a failing case by dumping the bytes of the struct.
void PrintTo(const StreamCase &c, std::ostream *os)
{
    *os << c.name;
}

class AssetMetadataStreams : public ::testing::TestWithParam<StreamCase> {};

} // namespace

TEST_P(AssetMetadataStreams, factsOfTheFirstAudioStream)
{
    const StreamCase &c = GetParam();
    constexpr double seconds = 2.0;
    TempFolder dir;
    const QString path = dir.path(c.name);
    // The options come from the table, so a row such as "mp3-named.m4a" puts MP3 data under a
    // misleading extension, and the checks below expect the format of the data.
    ASSERT_TRUE(encode(path, c.options, seconds, c.rate));
    AssetMetadata asset(path);
    ASSERT_TRUE(asset.duration());
    // A bare AAC stream's length is an estimate.
    EXPECT_NEAR(*asset.duration(), seconds, 0.15);
    const auto &track = asset.firstAudioTrack();
    ASSERT_TRUE(track);
    ASSERT_TRUE(track->description);
    EXPECT_EQ(track->description->sampleRate, c.rate);
    EXPECT_EQ(track->description->formatID, c.formatID);
    EXPECT_EQ(track->description->formatFlags, c.formatFlags);
    EXPECT_EQ(track->description->bitsPerChannel, c.bitsPerChannel);

    const auto bytes = asset.audioDataByteCount();
    ASSERT_TRUE(bytes);
    // The audio is a part of the file, so its size is the upper limit whatever the container adds.
    EXPECT_LE(*bytes, QFileInfo(path).size());
    if (c.formatID == fourCC(".mp3")) {
        // A bare MP3 stream leaves its rate to its frame headers.
        EXPECT_EQ(track->estimatedDataRate, std::nullopt);
    } else {
        ASSERT_TRUE(track->estimatedDataRate);
        // Rows without a stated rate are held against the reader's own byte count and length,
        // which checks that the three facts agree. 100,000 bytes over 2 seconds would call for
        // about 400,000 bits per second.
        const double expected = c.dataRate ? *c.dataRate : double(*bytes) * 8 / *asset.duration();
        EXPECT_NEAR(*track->estimatedDataRate, expected, expected * 0.15);
        // However it was estimated, the rate cannot exceed what the whole file would give over the
        // same length. The factor allows for rounding.
        EXPECT_LE(*track->estimatedDataRate, QFileInfo(path).size() * 8 / *asset.duration() * 1.0001);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AssetMetadataStreams, ::testing::ValuesIn(streamCases), [](const auto &info) {
    std::string name = info.param.name;
    // GoogleTest accepts only letters, digits and underscores in the name of a case, so "s16.wav"
    // becomes "s16_wav". Names that differ merely in punctuation would collide. The cast is needed
    // because isalnum is undefined for negative characters.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

TEST(AssetMetadata, theDataRateIsWhatTheStreamTakesNotWhatItsHeaderPromises)
{
    // Silence in Vorbis costs far less than the nominal rate its header states.
    TempFolder dir;
    const QString path = dir.path("quiet.ogg");
    // FFmpeg is called directly because encode can only make the tone, and this needs silence.
    ASSERT_TRUE(test::runFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "4",
                                 "-map_metadata", "-1", "-c:a", "libvorbis", "-b:a", "192k", path}));
    AssetMetadata asset(path);
    ASSERT_TRUE(asset.firstAudioTrack() && asset.firstAudioTrack()->estimatedDataRate);
    // The whole file over its 4 seconds, container included, so it is a little more than the audio
    // alone takes.
    const double actual = double(QFileInfo(path).size()) * 8 / 4;
    EXPECT_LT(*asset.firstAudioTrack()->estimatedDataRate, actual * 1.05);
    // Half of the nominal rate is 96,000, a limit that a reader repeating the header's 192,000
    // would miss by far.
    EXPECT_LT(*asset.firstAudioTrack()->estimatedDataRate, 192'000 / 2);
}

TEST(AssetMetadata, audioBytesLeaveTagsOut)
{
    TempFolder dir;
    const QString wav = dir.path("exact.wav");
    ASSERT_TRUE(encode(wav, {"-c:a", "pcm_s16le"}, 2.0));
    // Two seconds of 44100 frames, each with two 16-bit samples, are 352,800 bytes. The match is
    // exact, so a single header byte counted as audio fails.
    EXPECT_EQ(AssetMetadata(wav).audioDataByteCount(), 2 * 44100 * 4);

    // An MP3 with tags at both ends: the frames after the encoder's Info frame.
    const QString mp3 = dir.path("tags.mp3");
    // The title is given after the metadata was dropped and so survives, which gives both tags
    // something to hold.
    ASSERT_TRUE(encode(mp3, {"-c:a", "libmp3lame", "-b:a", "128k", "-write_id3v1", "1", "-metadata", "title=Tagged"}, 2.0));
    const QByteArray bytes = test::contents(mp3);
    ASSERT_TRUE(bytes.startsWith("ID3"));
    // An ID3v2 size has seven bits in each of its four bytes and leaves out the 10-byte header.
    // Bytes 0, 0, 2, 1 would mean 2 × 128 + 1 = 257, and 267 with the header.
    const int tagSize = 10 + ((bytes[6] & 0x7F) << 21 | (bytes[7] & 0x7F) << 14 | (bytes[8] & 0x7F) << 7 | (bytes[9] & 0x7F));
    // An ID3v1 tag is always the last 128 bytes of a file and starts with "TAG".
    ASSERT_EQ(bytes.mid(bytes.size() - 128, 3), "TAG");
    const std::int64_t framesAndInfo = bytes.size() - tagSize - 128;
    const auto count = AssetMetadata(mp3).audioDataByteCount();
    ASSERT_TRUE(count);
    // The count must be strictly smaller: equality would mean that the Info frame was taken for
    // audio.
    EXPECT_LT(*count, framesAndInfo);
    // A frame takes 144 × 128,000 / 44,100 bytes, which is 417.96, so it has 417 bytes, or 418
    // with padding. Missing more than that would mean that real audio was left out.
    EXPECT_GE(*count, framesAndInfo - 418); // one Info frame at 128 kbps
}

// Tens of thousands of tag frames before the audio cost FFmpeg time that grows with their
// square; it is handed the file past them, and the facts stay what they are without them.
TEST(AssetMetadata, aLeadingTagOfManyFramesLeavesTheStreamFactsAlone)
{
    TempFolder dir;
    for (const char *extension : {"mp3", "flac"}) {
        SCOPED_TRACE(extension);
        const QString plain = dir.path(QString("plain.") + extension);
        ASSERT_TRUE(encode(plain, {}, 2.0));
        // The tag is put in front of the finished file, so the audio bytes of both files are
        // identical and whatever differs comes from the tag. A FLAC file then no longer starts
        // with its own signature.
        const QByteArray tag = test::id3v2UserTextTag(40000);
        const QString tagged = dir.write(QString("tagged.") + extension, tag + test::contents(plain));
        AssetMetadata a(plain);
        AssetMetadata b(tagged);
        // Without this, two readers that both found nothing would count as equal.
        ASSERT_TRUE(a.duration());
        EXPECT_EQ(b.duration(), a.duration());
        EXPECT_EQ(b.firstAudioTrack(), a.firstAudioTrack());
        EXPECT_EQ(b.audioDataByteCount(), a.audioDataByteCount());
    }
}

// An encoder header that counts 2^32 − 1 frames would make a few seconds last three and a
// half years.
TEST(AssetMetadata, anMp3HeaderCountingMoreFramesThanTheFileHoldsIsNotBelieved)
{
    TempFolder dir;
    const QString path = dir.path("tone.mp3");
    ASSERT_TRUE(encode(path, {"-c:a", "libmp3lame", "-b:a", "128k"}, 3.0));
    QByteArray bytes = test::contents(path);
    const qsizetype info = bytes.indexOf("Info");
    ASSERT_GT(info, 0);
    // The four bytes after "Info" are big-endian flags, and the lowest bit of the last one says
    // that a frame count follows. If it were unset, the bytes replaced next would be some other
    // field.
    ASSERT_EQ(std::uint8_t(bytes[info + 7]) & 1, 1);
    // Four bytes replace four, so nothing behind the count moves and the file keeps its size.
    bytes.replace(info + 8, 4, QByteArray(4, '\xFF'));
    const QString claimed = dir.write("claims.mp3", bytes);

    AssetMetadata asset(claimed);
    ASSERT_TRUE(asset.duration());
    EXPECT_NEAR(*asset.duration(), 3.0, 0.1);
}

TEST(AssetMetadata, whatIsNotAudioHasNoFacts)
{
    TempFolder dir;
    struct Case {
        const char *what;
        QString path;
    };
    const Case cases[] = {
        {"missing", dir.path("missing.mp3")},
        {"text named mp3", dir.write("notes.mp3", "this is not audio at all, only text pretending to be an mp3 file\n")},
        {"empty", dir.write("empty.flac", "")},
        {"folder", dir.makeFolder("folder.m4a")},
        {"random bytes", dir.write("noise.wav", QByteArray(5000, '\x5A'))},
    };
    for (const Case &c : cases) {
        AssetMetadata asset(c.path);
        // For a file that exists but holds no audio, both no list and an empty list will do. What
        // matters is that no item is invented.
        EXPECT_TRUE(!asset.metadata() || asset.metadata()->empty()) << c.what;
        EXPECT_EQ(asset.duration(), std::nullopt) << c.what;
        EXPECT_EQ(asset.firstAudioTrack(), std::nullopt) << c.what;
        EXPECT_EQ(asset.audioDataByteCount(), std::nullopt) << c.what;
    }
    // The missing file is held to the stricter answer: no list, so that a caller can tell it from
    // an untagged file.
    EXPECT_EQ(AssetMetadata(dir.path("missing.mp3")).metadata(), std::nullopt);
}

TEST(AssetMetadata, aTruncatedFileStillTellsWhatItCan)
{
    TempFolder dir;
    const QString whole = dir.path("whole.flac");
    ASSERT_TRUE(encode(whole, {"-c:a", "flac"}, 2.0));
    {
        TagLib::FLAC::File file(QFile::encodeName(whole).constData());
        file.xiphComment(true)->addField("TITLE", utf8("Cut short"));
        ASSERT_TRUE(file.save());
    }
    const QByteArray bytes = test::contents(whole);
    // FLAC keeps its metadata blocks ahead of the audio frames, so the first half still holds the
    // comment and the stream's description. Length and byte count are not checked here, since the
    // cut leaves them open.
    const QString cut = dir.write("cut.flac", bytes.left(bytes.size() / 2));
    AssetMetadata asset(cut);
    ASSERT_TRUE(asset.metadata());
    EXPECT_EQ(withIdentifier(*asset.metadata(), "xiph/TITLE"), std::vector<Item>{textItem("xiph/TITLE", "Cut short")});
    ASSERT_TRUE(asset.firstAudioTrack());
    EXPECT_EQ(asset.firstAudioTrack()->description->formatID, fourCC("flac"));
}

TEST(AssetMetadata, readsOnManyThreadsAtOnce)
{
    TempFolder dir;
    QStringList paths;
    for (const char *name : {"a.mp3", "b.flac", "c.m4a"}) {
        paths << dir.path(name);
        ASSERT_TRUE(encode(paths.back(), {}, 0.5));
    }
    // A reader of its own is made per call, so the threads share no AssetMetadata, and whatever
    // they could disturb lies beneath it.
    const auto facts = [](const QString &path) {
        AssetMetadata asset(path);
        return std::make_tuple(asset.metadata(), asset.duration(), asset.firstAudioTrack(), asset.audioDataByteCount());
    };
    // The expected facts are read on one thread before any other starts, which makes them the
    // reference for the reads in parallel.
    std::vector<decltype(facts(paths[0]))> expected;
    for (const QString &path : paths)
        expected.push_back(facts(path));

    // The threads only count differences and the main thread does the check. The counter is atomic
    // because several may raise it at once.
    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    // Eight threads with five rounds over three files make 120 reads, with different threads often
    // on the same file.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round)
                for (qsizetype i = 0; i < paths.size(); ++i)
                    if (facts(paths[i]) != expected[size_t(i)])
                        ++differing;
        });
    // The threads use the locals of this test by reference, so they must end before it returns;
    // destroying a thread that was not joined would also end the program.
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(differing, 0);
}
