/*
 * Reads a file's tags through TagLib, and its duration, stream description and audio byte count
 * from container headers or FFmpeg, on first request, and keeps the results. parse opens the file
 * once, and TagLib's own parse waits until tags are wanted or the header reader asks for it.
 * metadata turns the tags into Items whose identifiers begin with a prefix for the tag format.
 * probe fills m_facts, trying ContainerFacts first under FactSource::tagParseFirst and falling
 * back on demuxerFacts, which opens the file for itself. The getters fill this shared state
 * without locking, so calls on one object must not overlap.
 */
#include "platform/AssetMetadata.h"

#include "platform/AudioCodecs.h"
#include "platform/ContainerFacts.h"
#include "platform/FfmpegCommon.h"
#include "platform/FfmpegInput.h"
#include "platform/FileDescriptor.h"
#include "platform/LocalPath.h"
#include "platform/ReadView.h"
#include "platform/ReadViewStream.h"
#include "platform/StreamFacts.h"

#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tiostream.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace moravel {

namespace {

using AudioCodecs::fourCC;
using Item = AssetMetadata::Item;

// Converts in three passes: check that each code point stands for a character, count the UTF-16
// units, then write them. A text that fails the check takes the UTF-8 route instead.
QString text(const TagLib::String &s)
{
    // Straight from the code points where they are all characters (no NUL, which ends the
    // text, and no surrogate), as the UTF-8 round trip would give them.
    const wchar_t *codes = s.toCWString();
    const unsigned size = s.size();
    bool plain = true;
    for (unsigned i = 0; i < size && plain; ++i) {
        const auto c = static_cast<std::uint32_t>(codes[i]);
        plain = c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    }
    // Where wchar_t has 16 bits one element may be half a character, so the direct copy is limited
    // to platforms where it is as wide as char32_t.
    if (!plain || sizeof(wchar_t) != sizeof(char32_t))
        return QString::fromUtf8(s.toCString(true));
    // Made at its exact size: the texts of a big folder's tags stay for the whole run, and a
    // general conversion keeps room for twice the characters.
    qsizetype units = 0;
    // A character above U+FFFF needs two units: "a" followed by U+1F600 counts 1 + 2 = 3. The
    // count must match what the loop below writes, since the string starts uninitialized and has
    // no spare room.
    for (unsigned i = 0; i < size; ++i)
        units += QChar::requiresSurrogates(char32_t(codes[i])) ? 2 : 1;
    QString out(units, Qt::Uninitialized);
    QChar *to = out.data();
    for (unsigned i = 0; i < size; ++i) {
        const auto c = char32_t(codes[i]);
        if (QChar::requiresSurrogates(c)) {
            *to++ = QChar(QChar::highSurrogate(c));
            *to++ = QChar(QChar::lowSurrogate(c));
        } else {
            *to++ = QChar(c);
        }
    }
    return out;
}

// Text longer than the program reads (tagTextLimit) counts as absent and is never converted.
bool isTooLong(const TagLib::String &s)
{
    // The size counts TagLib's wide characters, not bytes, and a text of exactly tagTextLimit is
    // still read.
    return qint64(s.size()) > tagTextLimit;
}

// One value over the limit condemns the whole field, so a list is not joined with a gap in it; an
// empty list passes.
bool anyTooLong(const TagLib::StringList &values)
{
    return std::any_of(values.begin(), values.end(), isTooLong);
}

// Copies the data, so the result does not depend on the TagLib object it came from.
QByteArray bytes(const TagLib::ByteVector &v)
{
    return QByteArray(v.data(), qsizetype(v.size()));
}

// Values "A" and "B" become "A; B"; an empty list gives an empty text.
QString joined(const TagLib::StringList &values)
{
    if (values.size() == 1)
        return text(values.front());
    QStringList out;
    for (const TagLib::String &v : values)
        out << text(v);
    return out.join(QStringLiteral("; "));
}

// Pictures are the only items given a commonKey here, and that key is what commonMetadata selects
// on.
Item picture(const QString &identifier, const TagLib::ByteVector &data)
{
    Item item;
    item.identifier = identifier;
    item.commonKey = QString::fromLatin1(AssetMetadata::artworkKey);
    item.dataValue = bytes(data);
    return item;
}

// TagLib reads a genre reference "(17)" as the bare number; the frame meant a reference.
QString genreField(const TagLib::String &field)
{
    bool isNumber = false;
    const int n = text(field).toInt(&isNumber);
    // toInt also takes a sign or leading spaces, so the first character must itself be a digit:
    // "17" becomes "(17)", while "+17", "300" and "House" stay as they are.
    if (isNumber && n >= 0 && n <= 255 && !field.isEmpty() && field[0] >= '0' && field[0] <= '9')
        return QStringLiteral("(%1)").arg(n);
    return text(field);
}

// Adds one item for a frame, in the tag's order. A null tag adds nothing, and a frame with a text
// over the limit in a checked field is left out entirely.
void addID3v2(const TagLib::ID3v2::Tag *tag, std::vector<Item> &items)
{
    if (!tag)
        return;
    using namespace TagLib::ID3v2;
    for (const Frame *frame : tag->frameList()) {
        const TagLib::ByteVector id = frame->frameID();
        Item item;
        item.identifier = QStringLiteral("id3/") + QString::fromLatin1(id.data(), qsizetype(id.size()));
        // The user frames derive from the plain text and link frames in TagLib, so they must be
        // tested first; otherwise the general branch would take them and their description would
        // be lost.
        if (const auto *user = dynamic_cast<const UserTextIdentificationFrame *>(frame)) {
            if (anyTooLong(user->fieldList()))
                continue;
            item.info = text(user->description());
            // TagLib lists the description as the first field. It is erased from a copy, as the
            // frame is const, so that it does not appear among the values as well.
            TagLib::StringList values = user->fieldList();
            if (!values.isEmpty())
                values.erase(values.begin()); // the description
            item.stringValue = joined(values);
        } else if (const auto *textFrame = dynamic_cast<const TextIdentificationFrame *>(frame)) {
            const TagLib::StringList values = textFrame->fieldList();
            if (anyTooLong(values))
                continue;
            // Genre values are converted one by one before joining, so "17" and "House" give
            // "(17); House".
            if (id == "TCON") {
                QStringList genres;
                for (const TagLib::String &v : values)
                    genres << genreField(v);
                item.stringValue = genres.join(QStringLiteral("; "));
            } else {
                item.stringValue = joined(values);
            }
        } else if (const auto *comment = dynamic_cast<const CommentsFrame *>(frame)) {
            if (isTooLong(comment->text()) || isTooLong(comment->description()))
                continue;
            item.info = text(comment->description());
            item.stringValue = text(comment->text());
        } else if (const auto *lyrics = dynamic_cast<const UnsynchronizedLyricsFrame *>(frame)) {
            if (isTooLong(lyrics->text()) || isTooLong(lyrics->description()))
                continue;
            item.info = text(lyrics->description());
            item.stringValue = text(lyrics->text());
        } else if (const auto *userLink = dynamic_cast<const UserUrlLinkFrame *>(frame)) {
            item.info = text(userLink->description());
            item.stringValue = text(userLink->url());
        } else if (const auto *link = dynamic_cast<const UrlLinkFrame *>(frame)) {
            item.stringValue = text(link->url());
        } else if (const auto *art = dynamic_cast<const AttachedPictureFrame *>(frame)) {
            // The picture item copies the identifier before it replaces the item that holds it.
            item = picture(*item.identifier, art->picture());
        }
        // A frame of a kind not handled above still arrives here and is kept with its identifier
        // alone.
        items.push_back(std::move(item));
    }
}

// How TagLib keeps each MP4 atom it knows as a number; everything else is text or bytes.
enum class MP4Kind { text, intPair, boolean, integer, unsignedInteger, longInteger, byte };

// Chooses which TagLib getter addMP4 uses for an atom, so a name must be listed under the type
// TagLib stores it as. The sets share no name, so the order of the tests does not matter.
MP4Kind mp4Kind(const TagLib::String &name)
{
    static const std::set<std::string> pairs{"trkn", "disk"};
    static const std::set<std::string> booleans{"cpil", "pgap", "pcst", "hdvd", "shwm"};
    static const std::set<std::string> integers{"tmpo", "\251mvi", "\251mvc"};
    static const std::set<std::string> unsignedIntegers{"tvsn", "tves", "cnID", "sfID", "atID", "geID", "cmID"};
    static const std::set<std::string> longIntegers{"plID"};
    static const std::set<std::string> byteValues{"stik", "rtng", "akID"};
    const std::string key = name.to8Bit(false);
    if (pairs.count(key))
        return MP4Kind::intPair;
    if (booleans.count(key))
        return MP4Kind::boolean;
    if (integers.count(key))
        return MP4Kind::integer;
    if (unsignedIntegers.count(key))
        return MP4Kind::unsignedInteger;
    if (longIntegers.count(key))
        return MP4Kind::longInteger;
    if (byteValues.count(key))
        return MP4Kind::byte;
    return MP4Kind::text;
}

// Adds one item for an atom, except that cover art yields one for each picture. Counted pairs and
// texts go to stringValue, single numbers to numberValue as decimal text, and raw bytes to
// dataValue.
void addMP4(const TagLib::MP4::Tag *tag, std::vector<Item> &items)
{
    if (!tag)
        return;
    for (const auto &[name, value] : tag->itemMap()) {
        Item item;
        const QString key = QString::fromLatin1(name.to8Bit(false).c_str());
        if (key.startsWith(QLatin1String("----:"))) {
            // The second part is the namespace and the rest, later colons included, is the field:
            // "----:org.example:A:B" gives "itlk/org.example.A:B".
            const QString mean = key.section(u':', 1, 1);
            const QString field = key.section(u':', 2);
            item.identifier = QStringLiteral("itlk/") + mean + u'.' + field;
        } else {
            item.identifier = QStringLiteral("itsk/") + QString(key).replace(QChar(0xA9), QLatin1String("%A9"));
        }
        if (name == "covr") {
            for (const TagLib::MP4::CoverArt &art : value.toCoverArtList())
                items.push_back(picture(*item.identifier, art.data()));
            // The pictures have been added already; going on to the switch would add an empty item
            // after them.
            continue;
        }
        switch (mp4Kind(name)) {
        case MP4Kind::intPair: {
            const auto pair = value.toIntPair();
            // Track 3 of 12 gives "3/12"; with a total of zero the number stands alone as "3".
            item.stringValue = pair.second > 0 ? QStringLiteral("%1/%2").arg(pair.first).arg(pair.second)
                                               : QString::number(pair.first);
            break;
        }
        case MP4Kind::boolean:
            item.numberValue = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case MP4Kind::integer:
            item.numberValue = QString::number(value.toInt());
            break;
        case MP4Kind::unsignedInteger:
            item.numberValue = QString::number(value.toUInt());
            break;
        case MP4Kind::longInteger:
            item.numberValue = QString::number(value.toLongLong());
            break;
        case MP4Kind::byte:
            item.numberValue = QString::number(value.toByte());
            break;
        case MP4Kind::text:
            // Here continue moves on to the next atom and drops this one, whereas break would
            // leave the switch and add it. Raw bytes are looked at only when the atom has no
            // strings, and then only the first block is kept.
            if (const TagLib::StringList strings = value.toStringList(); anyTooLong(strings))
                continue;
            else if (!strings.isEmpty())
                item.stringValue = joined(strings);
            else if (const TagLib::ByteVectorList data = value.toByteVectorList(); !data.isEmpty())
                item.dataValue = bytes(data.front());
            break;
        }
        items.push_back(std::move(item));
    }
}

// Repeated fields are not joined as in the other formats: two ARTIST values give two items with
// the same identifier. A value over the limit therefore drops out without taking its neighbours
// along.
void addXiph(TagLib::Ogg::XiphComment *comment, std::vector<Item> &items)
{
    if (!comment)
        return;
    for (const auto &[name, values] : comment->fieldListMap()) {
        for (const TagLib::String &value : values) {
            if (isTooLong(value))
                continue;
            Item item;
            item.identifier = QStringLiteral("xiph/") + text(name);
            item.stringValue = text(value);
            items.push_back(std::move(item));
        }
    }
    for (const TagLib::FLAC::Picture *art : comment->pictureList())
        items.push_back(picture(QStringLiteral("xiph/METADATA_BLOCK_PICTURE"), art->data()));
}

// No result means TagLib could not parse the file; an empty list means it could but no item was
// found. Callers can tell the two apart through metadata.
std::optional<std::vector<Item>> readTags(TagLib::File *file)
{
    if (!file || !file->isValid())
        return std::nullopt;

    std::vector<Item> items;
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        // Passing false asks TagLib not to create a tag the file lacks; the null it then returns
        // adds no items.
        addID3v2(mpeg->ID3v2Tag(false), items);
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        if (mp4->hasMP4Tag())
            addMP4(mp4->tag(), items);
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        // The Vorbis comment comes first, then the file's own picture blocks, then an ID3v2 tag,
        // so a reader that takes the first match prefers the native tags.
        if (flac->hasXiphComment())
            addXiph(flac->xiphComment(false), items);
        for (const TagLib::FLAC::Picture *art : flac->pictureList())
            items.push_back(picture(QStringLiteral("flac/PICTURE"), art->data()));
        if (flac->hasID3v2Tag())
            addID3v2(flac->ID3v2Tag(false), items);
    } else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file)) {
        if (wav->hasID3v2Tag())
            addID3v2(wav->ID3v2Tag(), items);
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
        if (aiff->hasID3v2Tag())
            addID3v2(aiff->tag(), items);
    } else if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file)) {
        addXiph(vorbis->tag(), items);
    } else if (auto *opus = dynamic_cast<TagLib::Ogg::Opus::File *>(file)) {
        addXiph(opus->tag(), items);
    } else if (auto *oggFlac = dynamic_cast<TagLib::Ogg::FLAC::File *>(file)) {
        addXiph(oggFlac->tag(), items);
    }
    return items;
}

// Translates FFmpeg's codec parameters into a four-character code with flags and depth. It relies
// on completeFromHeaders or FFmpeg's probe having filled in the rate, profile and bits beforehand.
AssetMetadata::StreamDescription describe(const AVCodecParameters *par)
{
    AssetMetadata::StreamDescription d;
    d.sampleRate = par->sample_rate;
    const AVCodecID id = par->codec_id;
    // A-law and mu-law samples are logarithmic, so they are kept out of the linear branch and get
    // their own codes in the switch.
    if (FfmpegCommon::isPcm(id) && id != AV_CODEC_ID_PCM_ALAW && id != AV_CODEC_ID_PCM_MULAW) {
        d.formatID = fourCC("lpcm");
        const bool isFloat = id == AV_CODEC_ID_PCM_F32LE || id == AV_CODEC_ID_PCM_F32BE || id == AV_CODEC_ID_PCM_F64LE
            || id == AV_CODEC_ID_PCM_F64BE || id == AV_CODEC_ID_PCM_F16LE || id == AV_CODEC_ID_PCM_F24LE;
        const AVCodecDescriptor *descriptor = avcodec_descriptor_get(id);
        const QByteArray name = descriptor ? QByteArray(descriptor->name) : QByteArray();
        const bool isBigEndian = name.endsWith("be");
        const bool isSigned = name.startsWith("pcm_s");
        // Byte order and sign are read from FFmpeg's codec name: "pcm_s16be" gives 2 + 4 + 8 = 14
        // and "pcm_f32le" gives 1 + 8 = 9.
        d.formatFlags = (isFloat ? 1u : 0u) | (isBigEndian ? 2u : 0u) | (isSigned ? 4u : 0u) | 8u;
        const int bits = par->bits_per_coded_sample > 0 ? par->bits_per_coded_sample : av_get_bits_per_sample(id);
        // A negative count would turn into a huge unsigned one, so it is held at zero.
        d.bitsPerChannel = std::uint32_t(std::max(bits, 0));
        return d;
    }
    switch (id) {
    case AV_CODEC_ID_MP3: d.formatID = fourCC(".mp3"); break;
    case AV_CODEC_ID_MP2: d.formatID = fourCC(".mp2"); break;
    case AV_CODEC_ID_MP1: d.formatID = fourCC(".mp1"); break;
    case AV_CODEC_ID_AAC:
        // A profile that is unknown or not listed falls through to the plain AAC code.
        d.formatID = par->profile == FF_PROFILE_AAC_HE      ? fourCC("aach")
            : par->profile == FF_PROFILE_AAC_HE_V2          ? fourCC("aacp")
            : par->profile == FF_PROFILE_AAC_LD             ? fourCC("aacl")
            : par->profile == FF_PROFILE_AAC_ELD            ? fourCC("aace")
                                                            : fourCC("aac ");
        break;
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_FLAC: {
        d.formatID = fourCC(id == AV_CODEC_ID_FLAC ? "flac" : "alac");
        // The raw depth is that of the decoded samples; the coded depth stands in when it is not
        // stated.
        const int bits = par->bits_per_raw_sample > 0 ? par->bits_per_raw_sample : par->bits_per_coded_sample;
        d.setLosslessDepth(bits);
        break;
    }
    case AV_CODEC_ID_OPUS: d.formatID = fourCC("opus"); break;
    case AV_CODEC_ID_VORBIS: d.formatID = fourCC("vorb"); break;
    case AV_CODEC_ID_PCM_ALAW: d.formatID = fourCC("alaw"); break;
    case AV_CODEC_ID_PCM_MULAW: d.formatID = fourCC("ulaw"); break;
    case AV_CODEC_ID_ADPCM_IMA_QT: d.formatID = fourCC("ima4"); break;
    case AV_CODEC_ID_AC3: d.formatID = fourCC("ac-3"); break;
    case AV_CODEC_ID_EAC3: d.formatID = fourCC("ec-3"); break;
    // An unlisted codec has code 0, but its sample rate is still reported.
    default: d.formatID = 0; break;
    }
    return d;
}

// Opens the container for FFmpeg from `start`: leading ID3v2 tags are stepped over, since
// FFmpeg's parsing of them costs time that grows with the square of their frames, and TagLib
// reads them. Null when it cannot be opened.
AVFormatContext *openFormat(FfmpegInput &input, const QByteArray &name, const AVInputFormat *demuxer, std::int64_t start)
{
    // The context stays in the hands of the input, so callers use the pointer without freeing it.
    return input.openContainer(name, demuxer, start) < 0 ? nullptr : input.format();
}

// The demuxer that the bytes at `start` (after the leading tags) call for; null when they call
// for none of the program's formats, so that FFmpeg's own probe decides.
const AVInputFormat *sniffedFormat(int fd, std::int64_t start, const QString &path)
{
    // Twelve bytes reach the end of the furthest test, four bytes at offset 8. pread leaves the
    // descriptor's own position alone, so the input that shares it is not disturbed.
    unsigned char b[12] = {};
    const ssize_t n = ::pread(fd, b, sizeof b, off_t(start));
    if (n < 12)
        return nullptr;
    const auto at = [&](int offset, const char *word) { return std::memcmp(b + offset, word, 4) == 0; };
    // The two frame tests at the end differ in the layer bits. FF F1 masked with F6 gives F0,
    // layer 0, hence "aac"; FF FB gives F2 and has layer bits 01, hence "mp3".
    const char *demuxer = nullptr;
    if (at(0, "fLaC"))
        demuxer = "flac";
    else if (at(0, "RIFF") && at(8, "WAVE"))
        demuxer = "wav";
    else if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        demuxer = "aiff";
    else if (at(4, "ftyp"))
        demuxer = "mov";
    else if (at(0, "OggS"))
        demuxer = "ogg";
    else if (at(0, "caff"))
        demuxer = "caf";
    else if (std::memcmp(b, "ID3", 3) == 0) {
        // A tag that could not be stepped over says nothing of what follows it; the name does.
        const QString extension = QFileInfo(path).suffix().toLower();
        demuxer = extension == u"aac" ? "aac" : extension == u"flac" ? "flac" : "mp3";
    } else if (b[0] == 0xFF && (b[1] & 0xF6) == 0xF0)
        demuxer = "aac"; // an ADTS header: sync word and layer 0
    else if (b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && ((b[1] >> 1) & 3) != 0)
        demuxer = "mp3";
    // FFmpeg returns null for a demuxer its build lacks, which the caller treats like bytes that
    // were not recognised.
    return demuxer ? av_find_input_format(demuxer) : nullptr;
}

// Embedded cover art shows up in FFmpeg as a video stream, so the first stream need not be the
// sound.
AVStream *firstAudioStream(AVFormatContext *format)
{
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return format->streams[i];
    return nullptr;
}

// What the codec's own header block states, which FFmpeg otherwise learns by decoding.
void completeFromHeaders(AVCodecParameters *par)
{
    const std::uint8_t *e = par->extradata;
    const int size = par->extradata_size;
    // Values FFmpeg already has are kept. The block must have its full 34 bytes before bytes 10 to
    // 13 are read. For example 0A C4 42 F0 gives A000 + C40 + 4 in hex, 44100 Hz, and (0 | 15) + 1
    // = 16 bits.
    if (par->codec_id == AV_CODEC_ID_FLAC && par->sample_rate <= 0 && e && size >= 34) {
        // STREAMINFO: rate in 20 bits from byte 10, then channels − 1 (3 bits), bits − 1 (5 bits).
        par->sample_rate = (e[10] << 12) | (e[11] << 4) | (e[12] >> 4);
        par->bits_per_raw_sample = (((e[12] & 1) << 4) | (e[13] >> 4)) + 1;
    }
    if (par->codec_id == AV_CODEC_ID_AAC && par->profile == FF_PROFILE_UNKNOWN && e && size >= 2) {
        // AudioSpecificConfig: the object type, whose number less one is the profile.
        int objectType = e[0] >> 3;
        // Type 31 is an escape: six more bits follow, added to 32. Bytes F8 E0 give 32 + 7 = 39
        // and so profile 38, while a first byte of 12 hex gives type 2 and profile 1 directly.
        if (objectType == 31)
            objectType = 32 + (((e[0] & 7) << 3) | (e[1] >> 5));
        par->profile = objectType - 1;
    }
}

// A position of -1 with an empty head means that no packet with a known place in the file was
// found.
struct FirstPacket {
    std::int64_t position = -1;
    QByteArray head; // its first bytes
};

// Reading moves the demuxer on past the packets, so a second call would find a later one;
// demuxerFacts keeps the result for that reason.
FirstPacket readFirstPacket(FfmpegInput &input, AVStream *stream)
{
    FirstPacket first;
    AVPacket *packet = av_packet_alloc();
    // At most 64 packets are tried, so a file whose packets carry no position is not read to its
    // end.
    for (int n = 0; packet && n < 64 && input.readPacket(packet, -1) >= 0; ++n) {
        const bool found = packet->stream_index == stream->index && packet->pos >= 0;
        if (found) {
            first.position = packet->pos;
            // The bytes are copied out because the unref below releases the packet's data.
            first.head = QByteArray(reinterpret_cast<const char *>(packet->data), std::min(packet->size, 4));
        }
        av_packet_unref(packet);
        if (found)
            break;
    }
    av_packet_free(&packet);
    return first;
}

// The sample rate an MPEG audio frame header states; 0 when the bytes are no such header.
int mp3SampleRate(const QByteArray &head)
{
    if (head.size() < 4 || std::uint8_t(head[0]) != 0xFF || (std::uint8_t(head[1]) & 0xE0) != 0xE0)
        return 0;
    // The rows follow the two version bits: MPEG 2.5, a reserved value, MPEG 2 and MPEG 1. FF FB
    // 90 has version 3 and index 0, which gives 44100.
    static constexpr int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const int version = (std::uint8_t(head[1]) >> 3) & 3;
    const int index = (std::uint8_t(head[2]) >> 2) & 3;
    // Index 3 is reserved and would lie outside the three columns, so it is ruled out before the
    // lookup.
    return index == 3 ? 0 : rates[version][index];
}

// Prefers the container's duration, in units of AV_TIME_BASE, to the stream's, in its own time
// base: 441000 ticks of 1/44100 s make 10 s. Zero counts as known, and the stream may be null.
std::optional<double> knownDuration(AVFormatContext *format, AVStream *stream)
{
    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0)
        return double(format->duration) / AV_TIME_BASE;
    if (stream && stream->duration != AV_NOPTS_VALUE && stream->duration >= 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    return std::nullopt;
}

// The facts as FFmpeg's demuxer gives them.
AssetMetadata::Facts demuxerFacts(const QString &path)
{
    using AudioTrack = AssetMetadata::AudioTrack;
    AssetMetadata::Facts facts;

    // The quick way: the demuxer the first bytes name, with what its header tells completed
    // by hand. Where that leaves the rate or the length unknown, FFmpeg probes the file and
    // decodes its first frames, which costs several times as much.
    const QByteArray name = LocalPath::encode(path);
    std::optional<FfmpegInput> input = FfmpegInput::openFile(name, {});
    if (!input)
        return facts;
    const int fd = input->descriptor();
    const std::int64_t fileSize = input->size();
    std::int64_t start = StreamFacts::leadingTagBytes(fd);
    // A tag said to reach the end of the file or beyond leaves nothing to open, so reading starts
    // from the beginning instead.
    if (start >= fileSize)
        start = 0;
    AVFormatContext *format = nullptr;
    AVStream *stream = nullptr;
    std::optional<FirstPacket> first;
    if (const AVInputFormat *guess = sniffedFormat(fd, start, path)) {
        format = openFormat(*input, name, guess, start);
        stream = format ? firstAudioStream(format) : nullptr;
        if (stream) {
            completeFromHeaders(stream->codecpar);
            // The rate is taken from the first frame's header, and the packet is remembered for
            // the byte count further down.
            if (stream->codecpar->codec_id == AV_CODEC_ID_MP3 && stream->codecpar->sample_rate <= 0) {
                first = readFirstPacket(*input, stream);
                stream->codecpar->sample_rate = mp3SampleRate(first->head);
            }
            // Clearing the stream is what sends control to the slow way below.
            if (stream->codecpar->sample_rate <= 0 || !knownDuration(format, stream))
                stream = nullptr;
        }
    }
    if (!stream) {
        // The packet came from the container about to be replaced; the new one must be read
        // afresh.
        first.reset();
        format = openFormat(*input, name, nullptr, start);
        // A failure here leaves duration, track and byte count all absent.
        if (!format || avformat_find_stream_info(format, nullptr) < 0)
            return facts;
        stream = firstAudioStream(format);
    }

    facts.duration = knownDuration(format, stream);
    // An encoder header may count more frames than the file can hold (2^32 − 1 of them make
    // years); then the duration is what the bytes last at the stream's bitrate.
    const QByteArray container(format->iformat->name);
    if (container == "mp3") {
        if (const auto seconds = StreamFacts::mp3SecondsForImpossibleCount(fd, start, fileSize)) {
            facts.duration = *seconds;
            // Clears the impossible length from the stream too, so that the seconds worked out
            // below come from the corrected duration.
            if (stream)
                stream->duration = AV_NOPTS_VALUE;
        }
    }
    // A stream without a rate (what an empty file probes as) carries no sound.
    if (!stream || stream->codecpar->sample_rate <= 0)
        return facts;
    const AVCodecParameters *par = stream->codecpar;
    AudioTrack track;
    track.description = describe(par);

    double seconds = 0;
    // The sound's own length is preferred, since the container's may cover other streams. If
    // neither is known, seconds stays 0 and the steps that need it are skipped.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        seconds = double(stream->duration) * av_q2d(stream->time_base);
    else if (facts.duration)
        seconds = *facts.duration;

    // The stream's bytes: the sample table of an MP4, the stated rate of PCM, else what lies
    // between the first packet and the end of the file (less a trailing ID3v1 tag).
    std::optional<std::int64_t> audioBytes;
    // FFmpeg gives this demuxer one name listing several formats, so it is searched, not compared
    // whole.
    if (container.contains("mp4") || container.contains("mov")) {
        std::int64_t total = 0;
        const int count = avformat_index_get_entries_count(stream);
        // The index belongs to this stream alone, so summing its entries leaves out video,
        // pictures and headers.
        for (int i = 0; i < count; ++i)
            if (const AVIndexEntry *entry = avformat_index_get_entry(stream, i))
                total += entry->size;
        if (total > 0)
            audioBytes = total;
    } else if (FfmpegCommon::isPcm(par->codec_id) && par->bit_rate > 0 && seconds > 0) {
        // At 1,411,200 bits a second, 10 seconds make 1,764,000 bytes.
        audioBytes = std::int64_t(std::llround(double(par->bit_rate) * seconds / 8));
    } else {
        if (!first)
            first = readFirstPacket(*input, stream);
        const std::int64_t size = format->pb ? avio_size(format->pb) : -1;
        if (first->position >= 0 && size > first->position) {
            std::int64_t end = size;
            // The tag is looked for only when 128 bytes follow the start of the first packet, so
            // the end cannot move in front of it. The seek disturbs the demuxer's position, which
            // is harmless here as no packet is read afterwards.
            if (size - first->position >= 128 && avio_seek(format->pb, size - 128, SEEK_SET) >= 0) {
                unsigned char tag[3] = {};
                if (avio_read(format->pb, tag, 3) == 3 && tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G')
                    end -= 128;
            }
            // When the tag is everything after the first position, no sound is left and the count
            // stays absent.
            if (end > first->position)
                audioBytes = end - first->position;
        }
    }
    if (audioBytes && *audioBytes > 0)
        facts.audioBytes = audioBytes;

    const bool isBareMP3 = container == "mp3";
    // PCM has an exact stated rate; for the rest it is an average, so 4,000,000 bytes over 200 s
    // give 160,000 bits a second. A bare MP3 gets no estimate here.
    if (FfmpegCommon::isPcm(par->codec_id) && par->bit_rate > 0)
        track.estimatedDataRate = float(par->bit_rate);
    else if (!isBareMP3 && facts.audioBytes && seconds > 0)
        track.estimatedDataRate = float(double(*facts.audioBytes) * 8.0 / seconds);
    facts.track = track;
    return facts;
}

} // namespace

// The opened file and TagLib's view of it, shared by the tag and header readers. When the file
// could not be opened, stream and view stay null, and every later request meets the same failure
// without another attempt.
struct AssetMetadata::Parse {
    // What TagLib reads: the file's read view, so that tag text too long to be read is never
    // read. Declared before the reference, so that it outlives the file reading from it.
    std::unique_ptr<ReadViewStream> stream;
    // The view inside the stream: its file, for the container's headers.
    const ReadView *view = nullptr;
    TagLib::FileRef reference;
    bool tagsParsed = false;

    // TagLib's parse, made when first asked for: the stream facts of most files need none.
    TagLib::File *file()
    {
        // The flag is set before parsing, so a file TagLib rejects is not parsed again on the next
        // call.
        if (!tagsParsed && stream) {
            tagsParsed = true;
            // Without audio properties: the stream facts come from the container's headers.
            reference = TagLib::FileRef(stream.get(), false);
        }
        TagLib::File *parsed = reference.file();
        return parsed && parsed->isValid() ? parsed : nullptr;
    }
};

// The depth as the flags of 'flac' and 'alac' name it: 1 = 16, 2 = 20, 3 = 24, 4 = 32 bits.
constexpr std::array<int, 4> losslessDepths{16, 20, 24, 32};

// A depth in the table goes into the flags and any other positive one into bitsPerChannel: 24
// gives flags 3 and bits 0, 18 gives flags 0 and bits 18. Zero or less leaves both at 0, meaning
// unknown.
void AssetMetadata::StreamDescription::setLosslessDepth(int bits)
{
    const auto named = std::find(losslessDepths.begin(), losslessDepths.end(), bits);
    formatFlags = named == losslessDepths.end() ? 0 : std::uint32_t(named - losslessDepths.begin()) + 1;
    bitsPerChannel = formatFlags == 0 && bits > 0 ? std::uint32_t(bits) : 0;
}

// Undoes setLosslessDepth: an explicit count wins, else flags 3 give 24. Flags set for linear PCM
// include 8, beyond the four table entries, so they cannot be mistaken for a depth.
std::optional<int> AssetMetadata::StreamDescription::losslessDepth() const
{
    if (bitsPerChannel != 0)
        return int(bitsPerChannel);
    if (formatFlags >= 1 && formatFlags <= losslessDepths.size())
        return losslessDepths[formatFlags - 1];
    return std::nullopt;
}

// Opens nothing; the first getter that needs the file does.
AssetMetadata::AssetMetadata(QString path, FactSource factSource)
    : m_path(std::move(path))
    , m_factSource(factSource)
{
}

// Defined here because destroying the owned Parse needs its full type, which exists only in this
// source file.
AssetMetadata::~AssetMetadata() = default;

// Opens the file on the first call and does not return null. The Parse is stored before the
// opening is tried, so an empty path or a failed opening is remembered too.
AssetMetadata::Parse *AssetMetadata::parse()
{
    if (m_parse)
        return m_parse.get();
    m_parse = std::make_unique<Parse>();
    if (m_path.isEmpty())
        return m_parse.get();
    const QByteArray name = LocalPath::encode(m_path);
    // Opened without waiting (a FIFO never blocks), and only when it is a regular file.
    std::unique_ptr<ReadView> view = ReadView::open(name);
    if (!view)
        return m_parse.get();
    // The pointer is taken before ownership moves into the stream; the view itself stays at the
    // same address.
    m_parse->view = view.get();
    m_parse->stream = std::make_unique<ReadViewStream>(std::move(view), name.toStdString());
    return m_parse.get();
}

TagLib::File *AssetMetadata::tagFile()
{
    return parse()->file();
}

// Asking for the stream forces TagLib's parse, and a file TagLib rejects gives null. The stream
// still belongs to this object.
TagLib::IOStream *AssetMetadata::tagStream()
{
    return tagFile() ? parse()->stream.get() : nullptr;
}

std::optional<std::int64_t> AssetMetadata::fileSize()
{
    const Parse *parsed = parse();
    if (!parsed->view)
        return std::nullopt;
    return parsed->view->fileSize();
}

// Needs the opened file but no tag parse. The pointer leads into the view and is valid as long as
// this object lives.
const FileBlocks *AssetMetadata::fileBlocks()
{
    const Parse *parsed = parse();
    return parsed->view ? &parsed->view->file() : nullptr;
}

const std::optional<std::vector<AssetMetadata::Item>> &AssetMetadata::metadata()
{
    // A separate flag is needed because an absent result is itself an answer: without it an
    // unreadable file would be tried again on every call.
    if (!m_metadataRead) {
        m_metadataRead = true;
        m_metadata = readTags(tagFile());
    }
    return m_metadata;
}

// Returns copies of the items with a commonKey, and no result, instead of an empty list, when the
// tags could not be read.
std::optional<std::vector<AssetMetadata::Item>> AssetMetadata::commonMetadata()
{
    const auto &all = metadata();
    if (!all)
        return std::nullopt;
    std::vector<Item> common;
    for (const Item &item : *all)
        if (item.commonKey)
            common.push_back(item);
    return common;
}

// probe leaves m_facts filled on every path, so it can be dereferenced here and in the two getters
// below.
std::optional<double> AssetMetadata::duration()
{
    probe();
    return m_facts->duration;
}

const std::optional<AssetMetadata::AudioTrack> &AssetMetadata::firstAudioTrack()
{
    probe();
    return m_facts->track;
}

std::optional<std::int64_t> AssetMetadata::audioDataByteCount()
{
    probe();
    return m_facts->audioBytes;
}

// Gathers the facts once. Even a failure is stored, as empty Facts, so later getters do not open
// the file again.
void AssetMetadata::probe()
{
    if (m_facts)
        return;
    FfmpegCommon::silenceLog();
    if (m_factSource == FactSource::tagParseFirst) {
        Parse *parsed = parse();
        // What is no regular file that can be read holds no sound.
        if (!parsed->view) {
            m_facts = Facts{};
            return;
        }
        // TagLib's parse is passed as a function, so its cost arises only if the header reader
        // calls it. The parse is then shared with metadata.
        if (auto facts = ContainerFacts::read(parsed->view->file(), [parsed] { return parsed->file(); })) {
            m_facts = std::move(facts);
            return;
        }
    }
    // Reached with another fact source, or when the header reader has no answer for this file.
    m_facts = demuxerFacts(m_path);
}

} // namespace moravel
