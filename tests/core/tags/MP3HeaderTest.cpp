/*
 * Tests the reading of MP3 stream facts (start and size of the audio, bitrate, whether it varies)
 * against files built byte by byte and against real encoder output. The helpers stack up: a header
 * becomes a frame, frames become a stream, and tags or an encoder header word are put around or
 * into it. Most tests write such bytes to a temporary folder and compare the resulting Stream with
 * values worked out by hand. A counting wrapper around the input checks how much of a large file
 * is read.
 */
#include "core/tags/MP3Header.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace moravel;
using moravel::test::TempFolder;
using moravel::test::contents;
using MP3Header::Stream;

namespace {

// Header bytes of a Layer III frame. `version` is the raw version field (3, 2 or 0),
// `bitrateIndex` 1–14, `rateIndex` 0–2.
QByteArray frameHeader(int version, int bitrateIndex, int rateIndex, bool padding = false, bool mono = false,
                       bool crc = false)
{
    // The four bytes follow the MPEG audio header layout, and the arguments go in unchecked, so
    // that the tests can also build invalid headers such as bitrate index 15.
    QByteArray h(4, '\0');
    h[0] = char(0xFF);
    // The top three bits complete the eleven sync bits, the version sits above the layer bits, and
    // 01 there means Layer III. The lowest bit is inverted: 1 means no CRC. MPEG-1 without a CRC
    // gives 0xE0 | 0x18 | 0x02 | 0x01 = 0xFB.
    h[1] = char(0xE0 | (version << 3) | (1 << 1) | (crc ? 0 : 1));
    // Bitrate index 9 with rate index 0 gives 0x90, and 0x92 with padding.
    h[2] = char((bitrateIndex << 4) | (rateIndex << 2) | (padding ? 2 : 0));
    // The top two bits are the channel mode: 11 is mono, 01 is joint stereo.
    h[3] = char(mono ? 0xC4 : 0x44);
    return h;
}

// A whole frame: its header and a silent body of the frame's length.
QByteArray frame(int version, int bitrateIndex, int rateIndex, bool padding = false, bool mono = false, bool crc = false)
{
    // The length comes from the parser under test, so the arguments must form a valid header;
    // otherwise the optional is empty and must not be dereferenced. The literal lengths in the
    // tests, such as 417, check that parser independently.
    QByteArray bytes = frameHeader(version, bitrateIndex, rateIndex, padding, mono, crc);
    const auto parsed = MP3Frame::parse(bytes, 0);
    bytes.resize(parsed->length, '\0');
    return bytes;
}

// MPEG-1 44.1 kHz stereo frames at a bitrate index (9 = 128 kbps, 14 = 320 kbps).
QByteArray frames(int count, int bitrateIndex = 9)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += frame(3, bitrateIndex, 0);
    return bytes;
}

// Writes the value with its highest byte first, as the encoder headers store their numbers: 417959
// becomes 00 06 60 A7. The four bytes from `at` on must already exist.
void putUInt32(QByteArray &bytes, qsizetype at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// A first frame carrying an encoder header word at `at` (from the frame start).
QByteArray markedFrame(const char *word, qsizetype at, int flags, std::uint32_t frameCount, std::uint32_t byteCount,
                       bool crc = false)
{
    QByteArray f = frame(3, 9, 0, false, false, crc);
    // The word replaces exactly four bytes, so the frame keeps its 417 bytes and the next frame
    // still begins where the parser expects it.
    f.replace(at, 4, word);
    // The two layouts differ: VBRI has the byte count before the frame count and no flags, so
    // `flags` is ignored for it. In Xing and Info, flag bit 0 announces the frame count and bit 1
    // the byte count. Both counts are written whatever the flags say, so a reader that ignored the
    // flags would be caught.
    if (qstrcmp(word, "VBRI") == 0) {
        putUInt32(f, at + 10, byteCount);
        putUInt32(f, at + 14, frameCount);
    } else {
        putUInt32(f, at + 4, std::uint32_t(flags));
        putUInt32(f, at + 8, frameCount);
        putUInt32(f, at + 12, byteCount);
    }
    return f;
}

// An ID3v2.4 tag header (and footer) around `size` bytes of body.
QByteArray id3v2(int size, bool footer = false)
{
    // The length is given because the literal contains a zero byte, at which the string would
    // otherwise end.
    QByteArray tag("ID3\x04\x00", 5);
    tag += char(footer ? 0x10 : 0x00);
    // The size is stored in four bytes of seven bits each, with the top bit clear. For 200 they
    // are 00 00 01 48, since 200 = 1 × 128 + 72. It counts the body only, not the header or
    // footer.
    for (int shift : {21, 14, 7, 0})
        tag += char((size >> shift) & 0x7F);
    tag += QByteArray(size, 'x');
    // The footer repeats the header with its letters reversed, and mid(6, 4) copies the size
    // bytes. It adds ten bytes to the tag that the size field does not include.
    if (footer)
        tag += QByteArray("3DI\x04\x00\x10", 6) + tag.mid(6, 4);
    return tag;
}

QByteArray id3v1()
{
    // An ID3v1 tag is always 128 bytes long: three letters and 125 bytes of fields.
    return "TAG" + QByteArray(125, ' ');
}

// A file of bytes as an input, counting what is read from it.
class CountingInput : public MP3Header::Input {
public:
    // Keeps a reference and does not own the input, so the inner input must outlive this object.
    explicit CountingInput(MP3Header::Input &inner)
        : m_inner(inner)
    {
    }
    // Passes the request on unchanged. The size asked for and the number of reads are counted even
    // if the read fails, while the total grows only by the bytes delivered, which may be fewer
    // than asked for near the end.
    std::optional<QByteArray> read(std::int64_t offset, qsizetype maxBytes) override
    {
        largestAsk = std::max(largestAsk, maxBytes);
        ++reads;
        auto bytes = m_inner.read(offset, maxBytes);
        if (bytes)
            total += bytes->size();
        return bytes;
    }
    std::optional<std::int64_t> size() override { return m_inner.size(); }

    std::int64_t total = 0;
    qsizetype largestAsk = 0;
    int reads = 0;

private:
    MP3Header::Input &m_inner;
};

// Goes through a real file because the URL form of read also judges the name; a name without the
// .mp3 extension gives no stream.
std::optional<Stream> readBytes(TempFolder &dir, const QByteArray &bytes, const QString &name = "t.mp3")
{
    return MP3Header::read(QUrl::fromLocalFile(dir.write(name, bytes)));
}

// Has ffmpeg encode a generated stereo signal: a rising tone on the left and a 700 Hz tone of
// changing loudness on the right. The options stand just before the output path, so they apply to
// the output, and -y lets it replace an existing file.
bool encode(const QString &path, const QStringList &options, double seconds = 2.0)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("aevalsrc=0.4*sin(2*PI*(300+200*t)*t)|0.3*sin(2*PI*700*t)*sin(9*t):s=44100:d=%1").arg(seconds)};
    args << "-c:a" << "libmp3lame" << options << path;
    return test::runFfmpeg(args);
}

} // namespace

TEST(MP3Frame, parsesLayerThreeHeaders)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        std::optional<MP3Frame> expected;
    };
    // The length is 144 × bitrate ÷ sample rate for MPEG-1 and 72 × for the other versions,
    // rounded down, plus one byte if padded: 144 × 128000 ÷ 44100 = 417.96 gives 417, or 418. The
    // same bitrate index means different rates by version: 14 is 320 kbps in MPEG-1 but 160 in
    // MPEG-2.
    const Case cases[] = {
        {"MPEG-1 128 kbps 44.1 kHz", frameHeader(3, 9, 0), MP3Frame{true, 3, 128, 44100, false, false, 417}},
        {"with padding", frameHeader(3, 9, 0, true), MP3Frame{true, 3, 128, 44100, false, false, 418}},
        {"MPEG-1 320 kbps 48 kHz mono", frameHeader(3, 14, 1, false, true), MP3Frame{true, 3, 320, 48000, true, false, 960}},
        {"MPEG-1 32 kbps 32 kHz with CRC", frameHeader(3, 1, 2, false, false, true), MP3Frame{true, 3, 32, 32000, false, true, 144}},
        // 72 × 64000 ÷ 22050 = 208.98…, rounded down.
        {"MPEG-2 64 kbps 22.05 kHz", frameHeader(2, 8, 0), MP3Frame{false, 2, 64, 22050, false, false, 208}},
        {"MPEG-2 160 kbps 16 kHz", frameHeader(2, 14, 2), MP3Frame{false, 2, 160, 16000, false, false, 720}},
        {"MPEG-2.5 8 kbps 8 kHz", frameHeader(0, 1, 2), MP3Frame{false, 0, 8, 8000, false, false, 72}},
        {"MPEG-2.5 64 kbps 12 kHz padded", frameHeader(0, 8, 1, true), MP3Frame{false, 0, 64, 12000, false, false, 385}},
        {"reserved version", frameHeader(1, 9, 0), std::nullopt},
        {"free format", frameHeader(3, 0, 0), std::nullopt},
        {"bitrate index 15", frameHeader(3, 15, 0), std::nullopt},
        {"sample-rate index 3", frameHeader(3, 9, 3), std::nullopt},
        {"Layer II", QByteArray("\xFF\xFD\x90\x44", 4), std::nullopt},
        {"Layer I", QByteArray("\xFF\xFF\x90\x44", 4), std::nullopt},
        {"eleven sync bits missing", QByteArray("\xFF\xDB\x90\x44", 4), std::nullopt},
        {"first byte not 0xFF", QByteArray("\xFE\xFB\x90\x44", 4), std::nullopt},
        {"only three bytes", frameHeader(3, 9, 0).left(3), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MP3Frame::parse(c.bytes, 0), c.expected) << c.what;
}

TEST(MP3Frame, staysInsideTheBytes)
{
    // There are six bytes, so offset 2 is the last one with a whole four-byte header behind it.
    // Offsets past that, beyond the end or below zero must give no frame rather than read outside
    // the data.
    const QByteArray bytes = "ab" + frameHeader(3, 9, 0);
    EXPECT_TRUE(MP3Frame::parse(bytes, 2));
    EXPECT_FALSE(MP3Frame::parse(bytes, 3));
    EXPECT_FALSE(MP3Frame::parse(bytes, 6));
    EXPECT_FALSE(MP3Frame::parse(bytes, 1000));
    EXPECT_FALSE(MP3Frame::parse(bytes, -1));
    EXPECT_FALSE(MP3Frame::parse(QByteArrayView(), 0));
}

TEST(MP3Header, audioStartsAfterEveryLeadingTag)
{
    struct Case {
        const char *what;
        QByteArray leading;
        std::int64_t audioStart;
    };
    // A tag takes its size plus 10 bytes, so 1000 gives 1010, and the three tags give 11 + 10 +
    // 139 = 160. In the last case the stray word parses as a 417-byte frame, but no header follows
    // at that distance, so the search goes on to byte 6.
    const Case cases[] = {
        {"no tag", {}, 0},
        {"one tag", id3v2(1000), 1010},
        // Two 10-byte headers and one 10-byte footer.
        {"two tags, the first with a footer", id3v2(300, true) + id3v2(2000), 2330},
        {"three tags", id3v2(1) + id3v2(0) + id3v2(129), 160},
        {"a sync-safe size over 127", id3v2(200), 210},
        {"junk between the tag and the first frame", id3v2(50) + QByteArray(37, '\0'), 97},
        {"a stray sync word before the stream", QByteArray("\xFF\xFB\x90\x44zz", 6), 6},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        const auto stream = readBytes(dir, c.leading + frames(20));
        ASSERT_TRUE(stream) << c.what;
        EXPECT_EQ(stream->audioStart, c.audioStart) << c.what;
        // 20 × 417 = 8340, the same for every case, because leading bytes do not count as audio.
        EXPECT_EQ(stream->audioBytes, 20 * 417) << c.what;
    }
}

TEST(MP3Header, anID3v1TrailerIsNotAudio)
{
    TempFolder dir;
    const auto plain = readBytes(dir, id3v2(100) + frames(30), "plain.mp3");
    const auto tagged = readBytes(dir, id3v2(100) + frames(30) + id3v1(), "tagged.mp3");
    ASSERT_TRUE(plain && tagged);
    EXPECT_EQ(plain->audioBytes, 30 * 417);
    EXPECT_EQ(tagged->audioBytes, 30 * 417);

    // A tail that only looks like the start of one ("TA…") is audio.
    const auto almost = readBytes(dir, frames(30) + "TAX" + QByteArray(125, ' '), "almost.mp3");
    // The last 128 bytes have the size of a trailer but not its first three letters, so they stay
    // in the count.
    EXPECT_EQ(almost->audioBytes, 30 * 417 + 128);
}

TEST(MP3Header, aFileShorterThanATrailerHasNoAudioByteCount)
{
    TempFolder dir;
    // Two 48-byte MPEG-2.5 frames of 8 kbps at 12 kHz and four bytes more.
    const QByteArray bytes = frame(0, 1, 1) + frame(0, 1, 1) + QByteArray(4, '\0');
    ASSERT_EQ(bytes.size(), 100);
    // 100 bytes are fewer than the 128 of a trailer, so the byte count stays unset, while the
    // start and bitrate still come from the two frames.
    const auto stream = readBytes(dir, bytes);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->audioStart, 0);
    EXPECT_EQ(stream->audioBytes, std::nullopt);
    EXPECT_EQ(stream->bitrate, 8);
}

TEST(MP3Header, encoderHeadersDecideTheBitrate)
{
    // 1000 MPEG-1 frames at 44.1 kHz last 26.12 s; 417,959 bytes over that are 128 kbps.
    constexpr std::uint32_t frameCount = 1000;
    constexpr std::uint32_t byteCount = 417959;
    struct Case {
        const char *what;
        QByteArray bytes;
        Stream expected;
    };
    // The following frames mostly have another bitrate than the counts, which shows the source of
    // each answer: Xing and VBRI use their counts and Info the next frame. Index 11 is 192 kbps
    // with 626-byte frames, index 14 is 320 kbps with 1044. The word's usual place, 36, is the
    // 4-byte header plus 32 bytes of side information in MPEG-1 stereo.
    const Case cases[] = {
        {"Xing with both counts", markedFrame("Xing", 36, 3, frameCount, byteCount) + frames(9, 11),
         Stream{true, 128, 0, 417 + 9 * 626, true}},
        {"Xing without the byte count", markedFrame("Xing", 36, 1, frameCount, byteCount) + frames(9, 11),
         Stream{true, std::nullopt, 0, 417 + 9 * 626, true}},
        {"Xing with a frame count of zero", markedFrame("Xing", 36, 3, 0, byteCount) + frames(9, 11),
         Stream{true, std::nullopt, 0, 417 + 9 * 626, true}},
        {"Info: the next frame's bitrate", markedFrame("Info", 36, 3, frameCount, byteCount) + frames(9, 14),
         Stream{false, 320, 0, 417 + 9 * 1044, true}},
        {"Info with nothing after it: the counts", markedFrame("Info", 36, 3, frameCount, byteCount) + QByteArray(3, '\0'),
         Stream{false, 128, 0, 420, true}},
        {"Info without counts or a next frame: its own bitrate", markedFrame("Info", 36, 0, 0, 0),
         Stream{false, 128, 0, 417, true}},
        {"VBRI", markedFrame("VBRI", 36, 0, frameCount, byteCount) + frames(9, 11), Stream{true, 128, 0, 417 + 9 * 626, true}},
        // With a CRC the side information starts two bytes later: 6 + 32.
        {"Xing after a CRC", markedFrame("Xing", 38, 3, frameCount, byteCount, true) + frames(3),
         Stream{true, 128, 0, 4 * 417, true}},
        {"Xing at 36 in a frame with a CRC", markedFrame("Xing", 36, 3, frameCount, byteCount, true) + frames(3),
         Stream{true, 128, 0, 4 * 417, true}},
        {"a word in the wrong place is no header", markedFrame("Xing", 40, 3, frameCount, byteCount) + frames(3),
         Stream{std::nullopt, 128, 0, 4 * 417, false}},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        // Compares the whole Stream, so the start, the byte count and the mark are checked along
        // with the bitrate.
        EXPECT_EQ(readBytes(dir, c.bytes), c.expected) << c.what;
    }
}

TEST(MP3Header, unmarkedStreamsAreJudgedByTheirFrames)
{
    TempFolder dir;
    // Constant 320 kbps throughout.
    EXPECT_EQ(readBytes(dir, frames(300, 14), "cbr.mp3"), (Stream{std::nullopt, 320, 0, 300 * 1044}));

    // Mixed bitrates within the head: their mean, (128 + 192 + 320) ÷ 3 = 213.3.
    const QByteArray mixed = frames(10, 9) + frames(10, 11) + frames(10, 14);
    EXPECT_EQ(readBytes(dir, mixed, "mixed.mp3"), (Stream{true, 213, 0, 10 * 417 + 10 * 626 + 10 * 1044}));

    // Steady 128 kbps at the head, 64 kbps in the middle: only the samples across the file
    // show it, and only when there is more audio than the head holds.
    const QByteArray head = frames(200, 9);  // 83,400 bytes
    const QByteArray middle = frames(400, 5); // 64 kbps, 208-byte frames
    const auto varying = readBytes(dir, head + middle + frames(200, 9), "varying.mp3");
    ASSERT_TRUE(varying);
    // The samples prove that the bitrate varies, but the mean depends on where they land, so the
    // checks below only bound it by the two rates present.
    EXPECT_EQ(varying->isVariableBitrate, true);
    EXPECT_FALSE(varying->isMarked);
    ASSERT_TRUE(varying->bitrate);
    EXPECT_GT(*varying->bitrate, 64);
    EXPECT_LT(*varying->bitrate, 128);

    // Frames of another sample rate in the middle belong to no stream this one could be.
    QByteArray foreign;
    // Rate index 1 is 48 kHz against the stream's 44.1 kHz. The 400 frames of 192 bytes must not
    // affect the bitrate, yet their 76,800 bytes still count as audio.
    for (int i = 0; i < 400; ++i)
        foreign += frame(3, 5, 1);
    EXPECT_EQ(readBytes(dir, head + foreign + frames(200, 9), "foreign.mp3"),
              (Stream{std::nullopt, 128, 0, 2 * 83400 + foreign.size()}));
}

TEST(MP3Header, readsOnlyFilesNamedMP3)
{
    TempFolder dir;
    const QByteArray bytes = frames(10);
    // The extension is compared without regard to case. The bytes are the same valid stream for
    // each name, so only the name can make the difference.
    EXPECT_TRUE(readBytes(dir, bytes, "upper.MP3"));
    EXPECT_TRUE(readBytes(dir, bytes, "mixed.Mp3"));
    EXPECT_FALSE(readBytes(dir, bytes, "stream.m4a"));
    EXPECT_FALSE(readBytes(dir, bytes, "noextension"));
    // Here mp3 is the whole name, not an extension.
    EXPECT_FALSE(readBytes(dir, bytes, "mp3"));
    EXPECT_FALSE(MP3Header::read(dir.url("missing.mp3")));
    dir.makeFolder("folder.mp3");
    EXPECT_FALSE(MP3Header::read(dir.url("folder.mp3")));
    EXPECT_FALSE(MP3Header::read(QUrl("https://example.com/a.mp3")));
}

TEST(MP3Header, whatHoldsNoFrameIsNoStream)
{
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    // The cut-off tag claims to end at byte 5010 of a 2285-byte file, so the frames behind it are
    // not searched for. In the sync word case the first header points to byte 417 and the second
    // to 504 + 261 = 765, and both hold 0x01 instead of a header.
    const Case cases[] = {
        {"empty", {}},
        {"text", "this is not audio at all, only text that pretends to be an mp3 file"},
        {"three bytes", "\xFF\xFB\x90"},
        {"a tag and nothing else", id3v2(500)},
        {"a tag whose size points past the end", id3v2(5000).left(200) + frames(5)},
        {"sync words without a second frame", frameHeader(3, 9, 0) + QByteArray(500, '\x01') + frameHeader(2, 9, 0) + QByteArray(500, '\x01')},
        {"only Layer II frames", QByteArray("\xFF\xFD\x90\x44", 4).leftJustified(417, '\0').repeated(5)},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        EXPECT_EQ(readBytes(dir, c.bytes), std::nullopt) << c.what;
    }
}

TEST(MP3Header, isVariableBitrateIsTheFirstFact)
{
    TempFolder dir;
    // A steady stream without an encoder header gives no answer rather than false, since the
    // frames looked at cannot rule out a change elsewhere. A missing file gives the same empty
    // result.
    EXPECT_EQ(MP3Header::isVariableBitrate(QUrl::fromLocalFile(dir.write("cbr.mp3", frames(10)))), std::nullopt);
    // The frame count is zero and the byte count is not announced, so the word alone settles the
    // question, even where no bitrate could be derived.
    EXPECT_EQ(MP3Header::isVariableBitrate(QUrl::fromLocalFile(dir.write("vbr.mp3", markedFrame("Xing", 36, 1, 0, 0) + frames(3)))), true);
    EXPECT_EQ(MP3Header::isVariableBitrate(QUrl::fromLocalFile(dir.write("info.mp3", markedFrame("Info", 36, 1, 0, 0) + frames(3)))), false);
    EXPECT_EQ(MP3Header::isVariableBitrate(dir.url("none.mp3")), std::nullopt);
}

TEST(MP3Header, averageKbps)
{
    struct Case {
        std::int64_t bytes;
        std::optional<double> duration;
        std::optional<int> expected;
    };
    // The result is bytes × 8 ÷ seconds ÷ 1000, rounded: 4,000,000 × 8 ÷ 200 ÷ 1000 = 160. A
    // result of 0 counts as unknown. The last case exceeds what a double can hold and has to be
    // dropped before it is converted to an int.
    const Case cases[] = {
        {4'000'000, 200.0, 160},
        {4'000'000, 100.0, 320},
        {62'500, 1.0, 500},
        {187, 1.0, 1},       // 1.496 rounds to 1
        {188, 1.0, 2},       // 1.504
        {62, 1.0, std::nullopt}, // 0.496 rounds to 0
        {0, 200.0, std::nullopt},
        {-5, 200.0, std::nullopt},
        {4'000'000, std::nullopt, std::nullopt},
        {4'000'000, 0.0, std::nullopt},
        {4'000'000, -1.0, std::nullopt},
        {4'000'000, std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {4'000'000, std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<std::int64_t>::max(), 1e-300, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MP3Header::averageKbps(c.bytes, c.duration), c.expected) << c.bytes;
}

TEST(MP3Header, fillBitrateOnlyCompletesVariableStreams)
{
    struct Case {
        Stream stream;
        std::optional<double> duration;
        std::optional<int> bitrate;
    };
    // The average is filled in only if the stream is known to vary, has no bitrate yet, and both
    // byte count and duration are known. An existing 192 is kept although the average would be
    // 160.
    const Case cases[] = {
        {Stream{true, std::nullopt, 0, 4'000'000}, 200.0, 160},
        {Stream{true, 192, 0, 4'000'000}, 200.0, 192},
        {Stream{true, std::nullopt, 0, std::nullopt}, 200.0, std::nullopt},
        {Stream{true, std::nullopt, 0, 4'000'000}, std::nullopt, std::nullopt},
        {Stream{std::nullopt, std::nullopt, 0, 4'000'000}, 200.0, std::nullopt},
        {Stream{false, std::nullopt, 0, 4'000'000}, 200.0, std::nullopt},
    };
    // Takes a copy of each case because fillBitrate changes the stream in place and the table is
    // const.
    for (Case c : cases) {
        c.stream.fillBitrate(c.duration);
        EXPECT_EQ(c.stream.bitrate, c.bitrate);
    }
}

TEST(MP3Header, readsNoMoreThanItsShareOfAFile)
{
    // Three leading tags, a 2 MB unmarked stream: every path of the reader runs, including
    // the nine samples across the audio.
    TempFolder dir;
    const QByteArray bytes = id3v2(4000, true) + id3v2(100) + id3v2(0) + frames(5000) + id3v1();
    const QString path = dir.write("big.mp3", bytes);

    MP3Header::FileInput file(path);
    ASSERT_TRUE(file.isOpen());
    // The counter sits between the reader and the file, which is why this test uses the form of
    // read that takes an input.
    CountingInput counting(file);
    const auto stream = MP3Header::read(counting);
    ASSERT_TRUE(stream);
    // The first tag takes 4000 + 20 bytes because of its footer, the others 100 + 10 and 0 + 10.
    EXPECT_EQ(stream->audioStart, 4020 + 110 + 10);
    EXPECT_EQ(stream->audioBytes, 5000 * 417);

    // Four 10-byte looks (the fourth finds no tag), the head, the trailer probe, nine samples.
    const std::int64_t limit = 4 * MP3Header::tagHeaderBytes + MP3Header::headBytes + MP3Header::trailerProbeBytes
        + MP3Header::sampleChunkCount * MP3Header::sampleChunkBytes;
    EXPECT_LE(counting.total, limit);
    // A fixed ceiling beside the one built from the constants: raising those constants would lift
    // the first limit but not this one. 220 KiB is about a tenth of the file.
    EXPECT_LT(counting.total, 220 * 1024);
    EXPECT_EQ(counting.reads, 4 + 1 + 1 + 9);
    EXPECT_EQ(counting.largestAsk, MP3Header::headBytes);

    // A marked stream needs no samples.
    const QString marked = dir.write("marked.mp3", markedFrame("Xing", 36, 3, 5000, 5000 * 417) + frames(5000));
    MP3Header::FileInput markedFile(marked);
    CountingInput markedCounting(markedFile);
    ASSERT_TRUE(MP3Header::read(markedCounting));
    // One look that finds no tag, the head and the trailer probe. The encoder header in the first
    // frame already answers what the samples would be read for.
    EXPECT_EQ(markedCounting.reads, 1 + 1 + 1);
    EXPECT_LE(markedCounting.total, MP3Header::tagHeaderBytes + MP3Header::headBytes + MP3Header::trailerProbeBytes);
}

TEST(MP3Header, readsWhatTheEncoderWrites)
{
    struct Case {
        const char *what;
        QStringList options;
        std::optional<bool> isVariableBitrate;
        bool isMarked;
        std::optional<int> bitrate; // none: an average, checked against the audio bytes below
        double seconds = 2.0;
        QByteArray prefix = {}; // put before what the encoder wrote
    };
    const Case cases[] = {
        {"CBR with an Info header", {"-b:a", "128k"}, false, true, 128},
        {"CBR without one", {"-b:a", "192k", "-write_xing", "0"}, std::nullopt, false, 192},
        {"VBR with a Xing header", {"-q:a", "2"}, true, true, std::nullopt},
        // Long enough that the frames across the file are sampled.
        {"VBR without one", {"-q:a", "2", "-write_xing", "0"}, true, false, std::nullopt, 6.0},
        {"ID3v2.3 tag and an ID3v1 trailer",
         {"-b:a", "96k", "-id3v2_version", "3", "-write_id3v1", "1", "-metadata", "title=Tune", "-metadata", "artist=Someone"},
         false, true, 96},
        {"no tags at all", {"-b:a", "64k", "-id3v2_version", "0", "-map_metadata", "-1", "-write_xing", "0"}, std::nullopt, false, 64},
        {"a tag with a footer before the encoder's own", {"-b:a", "128k"}, false, true, 128, 2.0, id3v2(77, true)},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        const QString path = dir.path("encoded.mp3");
        ASSERT_TRUE(encode(path, c.options, c.seconds)) << c.what;
        const QByteArray encoded = contents(path);
        const QByteArray bytes = c.prefix + encoded;
        // Writes the prefixed bytes over the encoder's file, so the reader sees exactly what the
        // expectations below are computed from.
        dir.write("encoded.mp3", bytes);

        // Where the stream starts, worked out from the bytes themselves.
        std::int64_t start = c.prefix.size();
        // Undoes the seven-bit packing of the tag size and adds the 10-byte header. With the
        // 77-byte prefix tag, which takes 97 bytes with header and footer, the encoder's own tag
        // begins at byte 97.
        if (encoded.startsWith("ID3"))
            start += 10 + ((encoded[6] & 0x7F) << 21 | (encoded[7] & 0x7F) << 14 | (encoded[8] & 0x7F) << 7 | (encoded[9] & 0x7F));
        const bool hasTrailer = bytes.size() >= 128 && bytes.mid(bytes.size() - 128, 3) == "TAG";

        const auto stream = MP3Header::read(QUrl::fromLocalFile(path));
        ASSERT_TRUE(stream) << c.what;
        EXPECT_EQ(stream->audioStart, start) << c.what;
        // Confirms that a frame header really stands at the computed start, so the expectation
        // does not rest on the tag arithmetic alone.
        EXPECT_TRUE(MP3Frame::parse(bytes, start)) << c.what;
        EXPECT_EQ(stream->audioBytes, bytes.size() - start - (hasTrailer ? 128 : 0)) << c.what;
        EXPECT_EQ(stream->isVariableBitrate, c.isVariableBitrate) << c.what;
        EXPECT_EQ(stream->isMarked, c.isMarked) << c.what;
        if (c.bitrate) {
            EXPECT_EQ(stream->bitrate, c.bitrate) << c.what;
        } else {
            // An average: the audio bytes over the length give about the same.
            ASSERT_TRUE(stream->bitrate) << c.what;
            const auto overall = MP3Header::averageKbps(*stream->audioBytes, c.seconds);
            // The tolerance is relative: for an overall average of 200 kbps, 170 to 230 pass.
            // Sampled frames only estimate the mean, so an exact match cannot be asked for.
            EXPECT_NEAR(*stream->bitrate, *overall, *overall * 0.15) << c.what;
        }
    }
}
