#include "core/bridge/TagBridge.h"

#include "platform/AssetMetadata.h"
#include "platform/FileDescriptor.h"
#include "platform/ReadAt.h"
#include "platform/ReadView.h"
#include "platform/ReadViewStream.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/tiostream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unknownframe.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TagLib;

namespace {

// TagLib's own file stream drops the results of its writes, so a save that ran out of space
// would still report success. This stream reads and writes through the descriptor itself and
// remembers any failed write, which tagb_save then reports. It opens the file for reading
// only and switches to writing on the first write, so a plain read never opens the file for
// writing.
class PosixStream final : public IOStream {
public:
    // `name` is what the tag library is told the file is called: its extension picks the type.
    PosixStream(const char *path, const char *name) : m_name(name), m_path(path)
    {
        // Non-blocking so that a FIFO cannot hang the open; only regular files are taken.
        m_fd.reset(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!m_fd.isOpen())
            return;
        struct stat st {};
        if (::fstat(m_fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            m_fd.reset();
            return;
        }
        const int flags = ::fcntl(m_fd.get(), F_GETFL);
        if (flags >= 0)
            ::fcntl(m_fd.get(), F_SETFL, flags & ~O_NONBLOCK);
        m_mayWrite = ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
    }

    PosixStream(const PosixStream &) = delete;
    PosixStream &operator=(const PosixStream &) = delete;

    bool failed() const { return m_failed; }

    FileName name() const override { return m_name.c_str(); }
    bool readOnly() const override { return !m_mayWrite; }
    bool isOpen() const override { return m_fd.isOpen(); }
    long tell() const override { return long(m_position); }
    void clear() override {}

    long length() override { return long(size()); }

    void seek(long offset, Position from) override
    {
        long long base = 0;
        if (from == Current)
            base = m_position;
        else if (from == End)
            base = size();
        const long long target = base + offset;
        if (target >= 0)
            m_position = target;
    }

    ByteVector readBlock(unsigned long length) override
    {
        if (!isOpen() || length == 0)
            return ByteVector();
        // Damaged files can announce blocks of any size: never ask for more than is there.
        const long long available = std::max(0LL, size() - m_position);
        const auto wanted = static_cast<long long>(
            std::min<unsigned long long>({length, static_cast<unsigned long long>(available), 0x7fffffffULL}));
        ByteVector block(static_cast<unsigned int>(wanted), 0);
        const long long got = readAt(block.data(), wanted, m_position);
        block.resize(static_cast<unsigned int>(std::max(0LL, got)));
        m_position += block.size();
        return block;
    }

    void writeBlock(const ByteVector &data) override
    {
        if (!makeWritable())
            return;
        if (writeAt(data.data(), data.size(), m_position))
            m_position += data.size();
    }

    void insert(const ByteVector &data, unsigned long start, unsigned long replace) override
    {
        if (!makeWritable())
            return;
        const long long fileSize = size();
        const long long from = std::min<long long>(static_cast<long long>(start), fileSize);
        const long long tail = std::min<long long>(from + static_cast<long long>(replace), fileSize);
        const long long delta = static_cast<long long>(data.size()) - (tail - from);
        if (delta > 0 && !moveRange(tail, fileSize, tail + delta))
            return;
        if (delta < 0) {
            if (!moveRange(tail, fileSize, tail + delta) || !truncateTo(fileSize + delta))
                return;
        }
        if (writeAt(data.data(), data.size(), from))
            m_position = from + data.size();
    }

    void removeBlock(unsigned long start, unsigned long length) override
    {
        if (!makeWritable())
            return;
        const long long fileSize = size();
        const long long from = std::min<long long>(static_cast<long long>(start), fileSize);
        const long long tail = std::min<long long>(from + static_cast<long long>(length), fileSize);
        if (moveRange(tail, fileSize, from))
            truncateTo(fileSize - (tail - from));
    }

    void truncate(long length) override
    {
        if (makeWritable())
            truncateTo(length);
    }

private:
    long long size() const
    {
        struct stat st {};
        if (!m_fd.isOpen() || ::fstat(m_fd.get(), &st) != 0)
            return 0;
        return st.st_size;
    }

    bool makeWritable()
    {
        if (!m_fd.isOpen() || !m_mayWrite || m_failed) {
            m_failed = true;
            return false;
        }
        if (m_writable)
            return true;
        // Reopen the very file this descriptor reads, whatever happened to its name since.
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd.get());
        int fd = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(m_path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            m_failed = true;
            return false;
        }
        m_fd.reset(fd);
        m_writable = true;
        return true;
    }

    // A read error reads as the end of the file: TagLib then finds the tag cut short.
    long long readAt(char *buffer, long long count, long long offset) const
    {
        return std::max<qint64>(moravel::readAt(m_fd.get(), buffer, count, offset), 0);
    }

    bool writeAt(const char *buffer, long long count, long long offset)
    {
        long long done = 0;
        while (done < count) {
            const ssize_t n = ::pwrite(m_fd.get(), buffer + done, size_t(count - done), off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_failed = true;
                return false;
            }
            done += n;
        }
        return true;
    }

    bool truncateTo(long long length)
    {
        if (length < 0 || ::ftruncate(m_fd.get(), off_t(length)) != 0) {
            m_failed = true;
            return false;
        }
        return true;
    }

    // Moves the bytes [begin, end) so that they start at `to`, chunk by chunk, in the order
    // that never overwrites bytes still to be moved.
    bool moveRange(long long begin, long long end, long long to)
    {
        if (begin == to || begin >= end)
            return true;
        constexpr long long chunk = 1 << 20;
        std::vector<char> buffer(size_t(std::min(chunk, end - begin)));
        if (to > begin) {
            for (long long stop = end; stop > begin;) {
                const long long n = std::min(chunk, stop - begin);
                const long long at = stop - n;
                if (readAt(buffer.data(), n, at) != n || !writeAt(buffer.data(), n, at + (to - begin))) {
                    m_failed = true;
                    return false;
                }
                stop = at;
            }
        } else {
            for (long long at = begin; at < end;) {
                const long long n = std::min(chunk, end - at);
                if (readAt(buffer.data(), n, at) != n || !writeAt(buffer.data(), n, at - (begin - to))) {
                    m_failed = true;
                    return false;
                }
                at += n;
            }
        }
        return true;
    }

    std::string m_name;
    std::string m_path;
    moravel::FileDescriptor m_fd;
    bool m_mayWrite = false;
    bool m_writable = false;
    bool m_failed = false;
    long long m_position = 0;
};

// One picture of a file, whatever format keeps it.
struct Picture {
    ByteVector data;
    String mimeType;
    String description;
    String pictureType;
};

// The picture types of ID3v2 and FLAC, by their numbers.
constexpr std::array<const char *, 21> pictureTypeNames = {
    "Other", "File Icon", "Other File Icon", "Front Cover", "Back Cover", "Leaflet Page", "Media",
    "Lead Artist", "Artist", "Conductor", "Band", "Composer", "Lyricist", "Recording Location",
    "During Recording", "During Performance", "Movie Screen Capture", "Colored Fish", "Illustration",
    "Band Logo", "Publisher Logo",
};

String pictureTypeName(int type)
{
    if (type < 0 || type >= int(pictureTypeNames.size()))
        return String();
    return String(pictureTypeNames[size_t(type)], String::Latin1);
}

int pictureTypeNumber(const String &name)
{
    for (size_t i = 0; i < pictureTypeNames.size(); ++i)
        if (name == String(pictureTypeNames[i], String::Latin1))
            return int(i);
    return 0;
}

MP4::CoverArt::Format coverFormat(const String &mimeType)
{
    if (mimeType == "image/jpeg")
        return MP4::CoverArt::JPEG;
    if (mimeType == "image/png")
        return MP4::CoverArt::PNG;
    if (mimeType == "image/gif")
        return MP4::CoverArt::GIF;
    if (mimeType == "image/bmp")
        return MP4::CoverArt::BMP;
    return MP4::CoverArt::Unknown;
}

String coverMimeType(MP4::CoverArt::Format format)
{
    switch (format) {
    case MP4::CoverArt::JPEG:
        return "image/jpeg";
    case MP4::CoverArt::PNG:
        return "image/png";
    case MP4::CoverArt::GIF:
        return "image/gif";
    case MP4::CoverArt::BMP:
        return "image/bmp";
    default:
        return "image/";
    }
}

// The ID3v2 tag of an MPEG (created when asked), WAV or AIFF file; null for other types.
ID3v2::Tag *tagb_id3v2_tag(File *file, bool create)
{
    if (!file)
        return nullptr;
    if (auto *mpeg = dynamic_cast<MPEG::File *>(file))
        return mpeg->ID3v2Tag(create);
    if (auto *wav = dynamic_cast<RIFF::WAV::File *>(file))
        return wav->ID3v2Tag();
    if (auto *aiff = dynamic_cast<RIFF::AIFF::File *>(file))
        return aiff->tag();
    return nullptr;
}

// An existing ID3v2.4 tag stays 2.4; older tags and new ones are written as 2.3.
ID3v2::Version tagb_id3v2_version(File *file)
{
    bool hasTag = false;
    ID3v2::Tag *tag = nullptr;
    if (auto *mpeg = dynamic_cast<MPEG::File *>(file)) {
        hasTag = mpeg->hasID3v2Tag();
        tag = mpeg->ID3v2Tag(false);
    } else if (auto *wav = dynamic_cast<RIFF::WAV::File *>(file)) {
        hasTag = wav->hasID3v2Tag();
        tag = wav->ID3v2Tag();
    } else if (auto *aiff = dynamic_cast<RIFF::AIFF::File *>(file)) {
        hasTag = aiff->hasID3v2Tag();
        tag = aiff->tag();
    }
    if (hasTag && tag && tag->header() && tag->header()->majorVersion() == 4)
        return ID3v2::v4;
    return ID3v2::v3;
}

// The Vorbis comment of an Ogg file (Vorbis, Opus, Speex, Ogg FLAC).
Ogg::XiphComment *oggComment(File *file)
{
    if (dynamic_cast<FLAC::File *>(file))
        return nullptr;
    return dynamic_cast<Ogg::XiphComment *>(file->tag());
}

Picture fromFlacPicture(FLAC::Picture *picture)
{
    return {picture->data(), picture->mimeType(), picture->description(), pictureTypeName(int(picture->type()))};
}

FLAC::Picture *toFlacPicture(const Picture &picture)
{
    auto *made = new FLAC::Picture;
    made->setData(picture.data);
    made->setMimeType(picture.mimeType);
    made->setDescription(picture.description);
    made->setType(FLAC::Picture::Type(pictureTypeNumber(picture.pictureType)));
    return made;
}

// The file's pictures, as each format keeps them.
std::vector<Picture> readPictures(File *file)
{
    std::vector<Picture> pictures;
    if (ID3v2::Tag *tag = tagb_id3v2_tag(file, false)) {
        for (ID3v2::Frame *frame : tag->frameList("APIC"))
            if (auto *apic = dynamic_cast<ID3v2::AttachedPictureFrame *>(frame))
                pictures.push_back({apic->picture(), apic->mimeType(), apic->description(), pictureTypeName(int(apic->type()))});
    } else if (auto *flac = dynamic_cast<FLAC::File *>(file)) {
        for (FLAC::Picture *picture : flac->pictureList())
            pictures.push_back(fromFlacPicture(picture));
    } else if (Ogg::XiphComment *comment = oggComment(file)) {
        for (FLAC::Picture *picture : comment->pictureList())
            pictures.push_back(fromFlacPicture(picture));
    } else if (auto *mp4 = dynamic_cast<MP4::File *>(file)) {
        MP4::Tag *tag = mp4->tag();
        if (tag && tag->contains("covr"))
            for (const MP4::CoverArt &art : tag->item("covr").toCoverArtList())
                pictures.push_back({art.data(), coverMimeType(art.format()), String(), String()});
    }
    return pictures;
}

// Replaces all of the file's pictures with these (none removes them all).
void writePictures(File *file, const std::vector<Picture> &pictures)
{
    if (ID3v2::Tag *tag = tagb_id3v2_tag(file, true)) {
        tag->removeFrames("APIC");
        for (const Picture &picture : pictures) {
            auto *frame = new ID3v2::AttachedPictureFrame;
            frame->setPicture(picture.data);
            frame->setMimeType(picture.mimeType);
            frame->setDescription(picture.description);
            frame->setType(ID3v2::AttachedPictureFrame::Type(pictureTypeNumber(picture.pictureType)));
            tag->addFrame(frame);
        }
    } else if (auto *flac = dynamic_cast<FLAC::File *>(file)) {
        flac->removePictures();
        for (const Picture &picture : pictures)
            flac->addPicture(toFlacPicture(picture));
    } else if (Ogg::XiphComment *comment = oggComment(file)) {
        comment->removeAllPictures();
        for (const Picture &picture : pictures)
            comment->addPicture(toFlacPicture(picture));
    } else if (auto *mp4 = dynamic_cast<MP4::File *>(file)) {
        MP4::Tag *tag = mp4->tag();
        if (!tag)
            return;
        if (pictures.empty()) {
            tag->removeItem("covr");
            return;
        }
        MP4::CoverArtList list;
        for (const Picture &picture : pictures)
            list.append(MP4::CoverArt(coverFormat(picture.mimeType), picture.data));
        tag->setItem("covr", list);
    }
}

// MP4 keeps each item in one kind, chosen by its name when it is read.
enum class ItemKind { integer, byte, unsignedInteger, stringList, byteVectorList, other };

ItemKind mp4ItemKind(const String &name, const MP4::Item &item)
{
    if (name.startsWith("----"))
        return item.atomDataType() == MP4::TypeUTF8 || !item.toStringList().isEmpty() ? ItemKind::stringList
                                                                                      : ItemKind::byteVectorList;
    const auto is = [&name](std::initializer_list<const char *> names) {
        return std::any_of(names.begin(), names.end(), [&name](const char *n) { return name == String(n, String::Latin1); });
    };
    if (is({"trkn", "disk", "cpil", "pgap", "pcst", "hdvd", "shwm", "plID", "covr"}))
        return ItemKind::other;
    if (is({"tmpo", "\251mvi", "\251mvc"}))
        return ItemKind::integer;
    if (is({"rate"}))
        return item.toStringList().isEmpty() ? ItemKind::integer : ItemKind::stringList;
    if (is({"tvsn", "tves", "cnID", "sfID", "atID", "geID", "cmID"}))
        return ItemKind::unsignedInteger;
    if (is({"stik", "rtng", "akID"}))
        return ItemKind::byte;
    return ItemKind::stringList;
}

// The musical key has no MP4 item of its own in the tag library; it lives in the free-form
// item other programs use for it.
const char *const mp4KeyItem = "----:com.apple.iTunes:initialkey";
const char *const keyProperty = "INITIALKEY";

// Whether the text is `upperName` in any letter case, as String::upper() compares (ASCII
// letters only), without making the upper-case copies.
bool equalsUpper(const String &text, const char *upperName)
{
    const size_t size = std::strlen(upperName);
    if (text.size() != size)
        return false;
    for (size_t i = 0; i < size; ++i) {
        const wchar_t c = text[unsigned(i)];
        if ((c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c) != static_cast<unsigned char>(upperName[i]))
            return false;
    }
    return true;
}

bool isMp4KeyItem(const String &name)
{
    return equalsUpper(name, "----:COM.APPLE.ITUNES:INITIALKEY");
}

// A copy from malloc, for the caller to release with tagb_free.
char *tagb_dup_bytes(const std::string &bytes)
{
    auto *copy = static_cast<char *>(std::malloc(bytes.size() + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
    return copy;
}

char *tagb_dup_string(const String &text)
{
    return tagb_dup_bytes(text.to8Bit(true));
}

String utf8(const char *text)
{
    return String(text ? text : "", String::UTF8);
}

// Without its audio properties, a file the tag library picked by its extension counts as valid
// whatever it holds, for some types: an MPEG file must at least have one frame, a WAV or AIFF
// file the header of its type.
bool looksLikeItsType(File *file, IOStream *stream)
{
    if (auto *mpeg = dynamic_cast<MPEG::File *>(file))
        return mpeg->firstFrameOffset() >= 0;
    if (dynamic_cast<RIFF::WAV::File *>(file))
        return RIFF::WAV::File::isSupported(stream);
    if (dynamic_cast<RIFF::AIFF::File *>(file))
        return RIFF::AIFF::File::isSupported(stream);
    return true;
}

// Values read without the property map ----------------------------------------------------
//
// File::properties() converts every field of the tag it reads; a reading that wants a few keys
// spends more on that than on the parse. Where the tag it reads is an ID3v2 tag or a Vorbis
// comment, whose properties are made field by field, the values of the fields' keys are taken
// from just the frames or fields that can give them, each converted as properties() converts
// it and merged in the same order, so they come out the same.

// The keys read that way: those of the fields this program edits. An ID3v2 tag gives them
// only from text frames, user texts and comments; its other frames (links, lyrics, the
// people lists …) give other keys.
constexpr std::array<const char *, 11> fieldKeys = {"TITLE", "ARTIST", "ALBUM", "ALBUMARTIST", "DATE", "GENRE",
                                                    "TRACKNUMBER", "BPM", "INITIALKEY", "COMMENT", "RATING"};
constexpr int noFieldKey = -1;

// The place among fieldKeys of a key in any letter case, as the property map upper-cases its
// keys (ASCII letters only); noFieldKey for other keys.
int fieldKeyIndex(const String &key)
{
    for (size_t i = 0; i < fieldKeys.size(); ++i)
        if (equalsUpper(key, fieldKeys[i]))
            return int(i);
    return noFieldKey;
}

int fieldKeyIndex(const char *key)
{
    for (size_t i = 0; i < fieldKeys.size(); ++i) {
        const char *name = fieldKeys[i];
        size_t at = 0;
        for (; key[at] && name[at]; ++at) {
            const char c = key[at];
            if ((c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c) != name[at])
                break;
        }
        if (!key[at] && !name[at])
            return int(i);
    }
    return noFieldKey;
}

// The fields' keys as the property map keeps them.
const std::array<String, fieldKeys.size()> &fieldKeyStrings()
{
    static const std::array<String, fieldKeys.size()> strings = [] {
        std::array<String, fieldKeys.size()> made;
        for (size_t i = 0; i < fieldKeys.size(); ++i)
            made[i] = String(fieldKeys[i], String::Latin1);
        return made;
    }();
    return strings;
}

// The values found for each field key, merged as the property map merges them.
struct FieldValues {
    std::array<std::optional<StringList>, fieldKeys.size()> values;

    void add(int index, const StringList &more)
    {
        if (index == noFieldKey)
            return;
        auto &held = values[size_t(index)];
        if (held)
            held->append(more);
        else
            held = more;
    }
    void add(const PropertyMap &properties)
    {
        for (const auto &[key, more] : properties)
            add(fieldKeyIndex(key), more);
    }
    // Replaces them, as MP4::Tag::properties() sets each key.
    void set(int index, const StringList &now)
    {
        if (index != noFieldKey)
            values[size_t(index)] = now;
    }
};

// The tag that File::properties() reads, when it is an ID3v2 tag or a Vorbis comment that is
// not empty. Each file type reads the first of its tags that is not empty: an MPEG or a WAV
// file its ID3v2 tag before the others, a FLAC file its Vorbis comment first; an AIFF file
// and the Ogg files have one tag. Other tags, and files whose first tag is empty, are read
// through the property map.
struct FieldTag {
    const ID3v2::Tag *id3v2 = nullptr;
    const Ogg::XiphComment *xiph = nullptr;
};

bool hasFields(const Ogg::XiphComment *comment)
{
    const Ogg::FieldListMap &fields = comment->fieldListMap();
    return std::any_of(fields.begin(), fields.end(), [](const auto &field) { return !field.second.isEmpty(); });
}

FieldTag fieldTag(File *file)
{
    const auto filled = [](const ID3v2::Tag *tag) { return tag && !tag->isEmpty() ? tag : nullptr; };
    if (auto *mpeg = dynamic_cast<MPEG::File *>(file))
        return {mpeg->hasID3v2Tag() ? filled(mpeg->ID3v2Tag(false)) : nullptr, nullptr};
    if (auto *wav = dynamic_cast<RIFF::WAV::File *>(file))
        return {wav->hasID3v2Tag() ? filled(wav->ID3v2Tag()) : nullptr, nullptr};
    if (auto *aiff = dynamic_cast<RIFF::AIFF::File *>(file))
        return {aiff->hasID3v2Tag() ? filled(aiff->tag()) : nullptr, nullptr};
    if (auto *flac = dynamic_cast<FLAC::File *>(file)) {
        const Ogg::XiphComment *comment = flac->hasXiphComment() ? flac->xiphComment(false) : nullptr;
        return {nullptr, comment && hasFields(comment) ? comment : nullptr};
    }
    if (const Ogg::XiphComment *comment = oggComment(file))
        return {nullptr, comment};
    return {};
}

// The tag library's names of the properties of text frames (by their IDs) and user texts (by
// their descriptions), which it keeps to its frames.
struct FrameKeys : ID3v2::Frame {
    using ID3v2::Frame::frameIDToKey;
    using ID3v2::Frame::txxxToKey;
};

// The place among fieldKeys of the key of text frames with this ID. The tag library names it
// by the ID alone, going through its tables; the answers are kept, per thread.
int textFrameKeyIndex(const ByteVector &id)
{
    if (id.size() != 4)
        return fieldKeyIndex(FrameKeys::frameIDToKey(id));
    const std::uint32_t code = id.toUInt(true);
    thread_local std::vector<std::pair<std::uint32_t, int>> known;
    for (const auto &[knownCode, index] : known)
        if (knownCode == code)
            return index;
    const int index = fieldKeyIndex(FrameKeys::frameIDToKey(id));
    if (known.size() < 512)
        known.emplace_back(code, index);
    return index;
}

// The place among fieldKeys of the property that MP4 items of this name give. The tag library
// names it by the item's name alone, so a tag of one such item tells it; the answers are kept,
// per thread.
int mp4ItemKeyIndex(const String &name)
{
    thread_local std::vector<std::pair<String, int>> known;
    for (const auto &[knownName, index] : known)
        if (knownName == name)
            return index;
    MP4::Tag alone;
    alone.setItem(name, MP4::Item(StringList(String("1"))));
    const PropertyMap properties = alone.properties();
    const int index = properties.size() == 1 ? fieldKeyIndex(properties.begin()->first) : noFieldKey;
    if (known.size() < 512)
        known.emplace_back(name, index);
    return index;
}

// As MP4::Tag::properties() sets the property of each item in turn: the track number as
// "n/total" (or "n"), the tempo as a number, the rest as their texts; then the musical key
// from its free-form item when no item gave it, as the property map is completed.
void readMp4Items(const MP4::Tag *tag, FieldValues &found)
{
    const MP4::ItemMap &items = tag->itemMap();
    for (const auto &[name, item] : items) {
        const int index = mp4ItemKeyIndex(name);
        if (index == noFieldKey)
            continue;
        const std::string_view key = fieldKeys[size_t(index)];
        if (key == "TRACKNUMBER") {
            const MP4::Item::IntPair pair = item.toIntPair();
            String value = String::number(pair.first);
            if (pair.second)
                value += "/" + String::number(pair.second);
            found.set(index, StringList(value));
        } else if (key == "BPM") {
            found.set(index, StringList(String::number(item.toInt())));
        } else {
            found.set(index, item.toStringList());
        }
    }
    const int keyIndex = fieldKeyIndex(keyProperty);
    if (!found.values[size_t(keyIndex)]) {
        for (const auto &[name, item] : items) {
            if (isMp4KeyItem(name) && !item.toStringList().isEmpty()) {
                found.set(keyIndex, item.toStringList());
                break;
            }
        }
    }
}

// As ID3v2::Tag::properties() merges the properties of each frame in turn, for the frames that
// can give a field's key: a text frame by its ID, a user text by its description, a comment
// by its own. A text frame's properties are its texts under its key, a user text's its texts
// after the description; genre numbers and dates are converted by the frame itself.
void readFrames(const ID3v2::Tag *tag, FieldValues &found)
{
    for (const ID3v2::Frame *frame : tag->frameList()) {
        const ByteVector &id = frame->frameID();
        const bool isText = !id.isEmpty() && id[0] == 'T' && id != "TIPL" && id != "TMCL";
        if ((!isText && id != "COMM") || dynamic_cast<const ID3v2::UnknownFrame *>(frame))
            continue;
        if (id == "COMM") {
            if (const auto *comment = dynamic_cast<const ID3v2::CommentsFrame *>(frame))
                found.add(comment->asProperties());
        } else if (id == "TXXX") {
            const auto *user = dynamic_cast<const ID3v2::UserTextIdentificationFrame *>(frame);
            if (!user)
                continue;
            const StringList fields = user->fieldList();
            if (fields.isEmpty())
                continue;
            const int index = fieldKeyIndex(FrameKeys::txxxToKey(fields.front()));
            if (index == noFieldKey)
                continue;
            StringList texts = fields;
            texts.erase(texts.begin());
            found.add(index, texts);
        } else if (const auto *text = dynamic_cast<const ID3v2::TextIdentificationFrame *>(frame)) {
            const int index = textFrameKeyIndex(id);
            if (index == noFieldKey)
                continue;
            const std::string_view key = fieldKeys[size_t(index)];
            if (key == "GENRE" || key == "DATE")
                found.add(text->asProperties());
            else
                found.add(index, text->fieldList());
        }
    }
}

struct StagedRating {
    String owner;
    int rating = 0;
};

// TagLib fills a few lookup tables on first use without a lock; fill them once, before any
// handle exists, so that handles on different threads only ever read them.
void warmUpTagLib()
{
    static const bool done = [] {
        PropertyMap map;
        for (const char *key : {"TITLE", "DATE", "COMMENT", "RATING", "MUSICBRAINZ_ALBUMID"})
            map.insert(key, StringList("x"));
        MP4::Tag mp4;
        mp4.setProperties(map);
        (void)mp4.properties();
        ID3v2::Tag id3;
        id3.setProperties(map);
        (void)id3.properties();
        return true;
    }();
    (void)done;
}

} // namespace

struct moravel::tagb_handle {
    // A handle that may save, on the file itself.
    tagb_handle(const char *path, const char *name)
    {
        auto own = std::make_unique<PosixStream>(path, name);
        posix = own.get();
        stream = std::move(own);
    }
    // A handle over another's parse, which it only reads.
    tagb_handle() = default;
    // A handle that only reads, through the file's read view: tag text too long to be read is
    // never read.
    explicit tagb_handle(const char *path)
    {
        if (auto view = moravel::ReadView::open(path))
            stream = std::make_unique<moravel::ReadViewStream>(std::move(view), path);
    }

    bool isOpen() const { return stream && stream->isOpen(); }
    bool writeFailed() const { return !posix || posix->failed(); }

    // Declared before the reference, so that it outlives the file reading from it.
    std::unique_ptr<IOStream> stream;
    PosixStream *posix = nullptr; // the stream, when the handle may save
    FileRef reference;
    // Another's parse, read only, in place of the reference.
    File *borrowed = nullptr;
    // The file's property map, made when first asked for: reading values needs none where
    // they can be read from the tag's own fields.
    std::optional<PropertyMap> properties;
    bool propertiesChanged = false;
    std::optional<std::vector<Picture>> stagedPictures;
    std::optional<StagedRating> stagedRating;
    std::map<std::string, String> stagedMp4Items;

    File *file() const { return borrowed ? borrowed : reference.file(); }
    MP4::Tag *mp4Tag() const
    {
        auto *mp4 = dynamic_cast<MP4::File *>(file());
        return mp4 ? mp4->tag() : nullptr;
    }
};

namespace moravel {

namespace {

// The handle over its file once parsed, when that is a valid file of its type.
tagb_handle *opened(std::unique_ptr<tagb_handle> handle, IOStream *stream)
{
    if (!handle->file() || !handle->file()->isValid())
        return nullptr;
    if (!looksLikeItsType(handle->file(), stream))
        return nullptr;
    return handle.release();
}

// The handle's property map (staged changes included), the MP4 key among the file's
// properties; read from the file when first asked for.
PropertyMap &propertiesOf(tagb_handle *handle)
{
    if (handle->properties)
        return *handle->properties;
    PropertyMap properties = handle->file()->properties();
    if (MP4::Tag *tag = handle->mp4Tag(); tag && !properties.contains(keyProperty)) {
        for (const auto &[name, item] : tag->itemMap()) {
            if (isMp4KeyItem(name) && !item.toStringList().isEmpty()) {
                properties.insert(keyProperty, item.toStringList());
                break;
            }
        }
    }
    return handle->properties.emplace(std::move(properties));
}

// A value as tagb_get_property hands it back: the values joined with "; ", or null when there
// are none or one is too long to be read.
char *propertyText(const StringList &values)
{
    if (values.isEmpty()
        || std::any_of(values.begin(), values.end(), [](const String &v) { return qint64(v.size()) > tagTextLimit; }))
        return nullptr;
    return tagb_dup_string(values.size() == 1 ? values.front() : values.toString("; "));
}

// The handle over its own stream, parsed now.
tagb_handle *parsedOwn(std::unique_ptr<tagb_handle> handle)
{
    if (!handle->isOpen())
        return nullptr;
    handle->reference = FileRef(handle->stream.get(), false);
    IOStream *stream = handle->stream.get();
    return opened(std::move(handle), stream);
}

} // namespace

tagb_handle *tagb_open(const char *path)
{
    return tagb_open_as(path, path);
}

tagb_handle *tagb_open_as(const char *path, const char *typeName)
{
    if (!path || !typeName)
        return nullptr;
    try {
        warmUpTagLib();
        return parsedOwn(std::make_unique<tagb_handle>(path, typeName));
    } catch (...) {
        return nullptr;
    }
}

tagb_handle *tagb_open_reading(const char *path)
{
    if (!path)
        return nullptr;
    try {
        warmUpTagLib();
        return parsedOwn(std::make_unique<tagb_handle>(path));
    } catch (...) {
        return nullptr;
    }
}

tagb_handle *tagb_open_asset(AssetMetadata &asset)
{
    try {
        warmUpTagLib();
        File *file = asset.tagFile();
        IOStream *stream = asset.tagStream();
        if (!file || !stream)
            return nullptr;
        auto handle = std::make_unique<tagb_handle>();
        handle->borrowed = file;
        return opened(std::move(handle), stream);
    } catch (...) {
        return nullptr;
    }
}

void tagb_close(tagb_handle *handle)
{
    delete handle;
}

char *tagb_get_property(tagb_handle *handle, const char *key)
{
    if (!handle || !key)
        return nullptr;
    try {
        const String name = utf8(key);
        const PropertyMap &properties = propertiesOf(handle);
        const auto found = properties.find(name.upper());
        if (found == properties.end())
            return nullptr;
        // Text too long to be read counts as absent.
        return propertyText(found->second);
    } catch (...) {
        return nullptr;
    }
}

void tagb_get_properties(tagb_handle *handle, const char *const *keys, size_t count, char **values)
{
    if (!values)
        return;
    std::fill(values, values + count, nullptr);
    if (!handle || !keys)
        return;
    try {
        std::vector<int> indices(count, noFieldKey);
        bool allFieldKeys = true;
        for (size_t i = 0; i < count; ++i) {
            indices[i] = keys[i] ? fieldKeyIndex(keys[i]) : noFieldKey;
            allFieldKeys = allFieldKeys && (!keys[i] || indices[i] != noFieldKey);
        }
        // Once made, the property map holds what is staged; it answers.
        if (!handle->properties && allFieldKeys) {
            const FieldTag tag = fieldTag(handle->file());
            const MP4::Tag *mp4 = tag.id3v2 || tag.xiph ? nullptr : handle->mp4Tag();
            if (tag.id3v2 || tag.xiph || mp4) {
                FieldValues found;
                if (tag.id3v2) {
                    readFrames(tag.id3v2, found);
                } else if (tag.xiph) {
                    // As the property map is made of the comment's fields.
                    for (const auto &[key, fieldValues] : tag.xiph->fieldListMap())
                        found.add(fieldKeyIndex(key), fieldValues);
                } else {
                    readMp4Items(mp4, found);
                }
                for (size_t i = 0; i < count; ++i)
                    if (keys[i] && found.values[size_t(indices[i])])
                        values[i] = propertyText(*found.values[size_t(indices[i])]);
                return;
            }
        }
        const PropertyMap &properties = propertiesOf(handle);
        for (size_t i = 0; i < count; ++i) {
            if (!keys[i]) {
                continue;
            } else if (indices[i] != noFieldKey) {
                // The map keeps its keys in upper case.
                const auto found = properties.SimplePropertyMap::find(fieldKeyStrings()[size_t(indices[i])]);
                if (found != properties.end())
                    values[i] = propertyText(found->second);
            } else {
                values[i] = tagb_get_property(handle, keys[i]);
            }
        }
    } catch (...) {
        for (size_t i = 0; i < count; ++i) {
            std::free(values[i]);
            values[i] = nullptr;
        }
    }
}

void tagb_set_property(tagb_handle *handle, const char *key, const char *value)
{
    if (!handle || !key)
        return;
    try {
        const String name = utf8(key);
        PropertyMap &properties = propertiesOf(handle);
        if (!value || !*value)
            properties.erase(name);
        else
            properties.replace(name, StringList(utf8(value)));
        handle->propertiesChanged = true;
    } catch (...) {
    }
}

bool tagb_read_front_cover(tagb_handle *handle, unsigned char **data, uint64_t *size)
{
    if (!handle || !data || !size)
        return false;
    try {
        const std::vector<Picture> pictures = readPictures(handle->file());
        if (pictures.empty())
            return false;
        const auto front = std::find_if(pictures.begin(), pictures.end(),
                                        [](const Picture &p) { return p.pictureType == "Front Cover"; });
        const Picture &chosen = front != pictures.end() ? *front : pictures.front();
        if (chosen.data.isEmpty())
            return false;
        auto *copy = static_cast<unsigned char *>(std::malloc(chosen.data.size()));
        if (!copy)
            return false;
        std::memcpy(copy, chosen.data.data(), chosen.data.size());
        *data = copy;
        *size = chosen.data.size();
        return true;
    } catch (...) {
        return false;
    }
}

void tagb_set_front_cover(tagb_handle *handle, const unsigned char *data, uint32_t size, const char *mimeType)
{
    if (!handle)
        return;
    try {
        std::vector<Picture> pictures;
        if (data)
            pictures.push_back({ByteVector(reinterpret_cast<const char *>(data), size), utf8(mimeType), String(),
                                String("Front Cover", String::Latin1)});
        handle->stagedPictures = std::move(pictures);
    } catch (...) {
    }
}

bool tagb_supports_id3v2(tagb_handle *handle)
{
    if (!handle)
        return false;
    File *file = handle->file();
    return dynamic_cast<MPEG::File *>(file) || dynamic_cast<RIFF::WAV::File *>(file)
        || dynamic_cast<RIFF::AIFF::File *>(file);
}

char *tagb_list_popm(tagb_handle *handle)
{
    if (!handle)
        return nullptr;
    try {
        ID3v2::Tag *tag = tagb_id3v2_tag(handle->file(), false);
        if (!tag)
            return nullptr;
        std::string listing;
        for (ID3v2::Frame *frame : tag->frameList("POPM")) {
            if (auto *popm = dynamic_cast<ID3v2::PopularimeterFrame *>(frame)) {
                listing += popm->email().to8Bit(true);
                listing += '\t';
                listing += std::to_string(popm->rating());
                listing += '\n';
            }
        }
        return listing.empty() ? nullptr : tagb_dup_bytes(listing);
    } catch (...) {
        return nullptr;
    }
}

void tagb_set_popm(tagb_handle *handle, const char *owner, int32_t rating)
{
    if (!handle || !owner)
        return;
    try {
        handle->stagedRating = StagedRating{utf8(owner), rating};
    } catch (...) {
    }
}

bool tagb_is_mp4(tagb_handle *handle)
{
    return handle && dynamic_cast<MP4::File *>(handle->file());
}

char *tagb_get_mp4_item(tagb_handle *handle, const char *name)
{
    if (!handle || !name)
        return nullptr;
    try {
        MP4::Tag *tag = handle->mp4Tag();
        const String itemName(name, String::Latin1);
        if (!tag || !tag->contains(itemName))
            return nullptr;
        const MP4::Item item = tag->item(itemName);
        switch (mp4ItemKind(itemName, item)) {
        case ItemKind::integer:
            return tagb_dup_string(String::number(item.toInt()));
        case ItemKind::byte:
            return tagb_dup_string(String::number(int(item.toByte())));
        case ItemKind::unsignedInteger:
            return tagb_dup_bytes(std::to_string(item.toUInt()));
        case ItemKind::stringList: {
            const StringList list = item.toStringList();
            return list.isEmpty() ? nullptr : tagb_dup_string(list.front());
        }
        case ItemKind::byteVectorList: {
            const ByteVectorList list = item.toByteVectorList();
            return list.isEmpty() ? nullptr : tagb_dup_string(String(list.front(), String::UTF8));
        }
        case ItemKind::other:
            return nullptr;
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

void tagb_set_mp4_item(tagb_handle *handle, const char *name, const char *value)
{
    if (!handle || !name)
        return;
    try {
        handle->stagedMp4Items[name] = utf8(value);
    } catch (...) {
    }
}

namespace {

void writeProperties(tagb_handle *handle)
{
    File *file = handle->file();
    PropertyMap &properties = propertiesOf(handle);
    file->setProperties(properties);
    if (MP4::Tag *tag = handle->mp4Tag()) {
        std::vector<String> keyItems;
        for (const auto &[name, item] : tag->itemMap())
            if (isMp4KeyItem(name))
                keyItems.push_back(name);
        for (const String &name : keyItems)
            tag->removeItem(name);
        if (properties.contains(keyProperty) && !properties[keyProperty].isEmpty())
            tag->setItem(String(mp4KeyItem, String::Latin1), MP4::Item(properties[keyProperty]));
    }
}

void writeRating(tagb_handle *handle, const StagedRating &staged)
{
    ID3v2::Tag *tag = tagb_id3v2_tag(handle->file(), true);
    if (!tag)
        return;
    unsigned int counter = 0;
    const ID3v2::FrameList frames = tag->frameList("POPM");
    for (ID3v2::Frame *frame : frames) {
        auto *popm = dynamic_cast<ID3v2::PopularimeterFrame *>(frame);
        if (popm && popm->email() == staged.owner) {
            counter = popm->counter();
            tag->removeFrame(popm, true);
        }
    }
    if (staged.rating > 0) {
        auto *popm = new ID3v2::PopularimeterFrame;
        popm->setEmail(staged.owner);
        popm->setRating(std::min(staged.rating, 255));
        popm->setCounter(counter);
        tag->addFrame(popm);
    }
}

// Whether the tags about to be saved fit the fields that hold their sizes. The tag library
// writes a size that does not fit cut to its field, which leaves a damaged file that it still
// reports as saved: a FLAC metadata block (a picture, the Vorbis comment) holds below 16 MiB,
// an ID3v2 tag below 256 MiB.
bool fitsItsFormat(File *file, ID3v2::Version version)
{
    constexpr unsigned int flacBlockLimit = 1u << 24;
    constexpr unsigned int id3v2TagLimit = 1u << 28;
    if (auto *flac = dynamic_cast<FLAC::File *>(file)) {
        for (FLAC::Picture *picture : flac->pictureList())
            if (picture->data().size() >= flacBlockLimit || picture->render().size() >= flacBlockLimit)
                return false;
        if (flac->hasXiphComment() && flac->xiphComment()->render(false).size() >= flacBlockLimit)
            return false;
    }
    if (ID3v2::Tag *tag = tagb_id3v2_tag(file, false)) {
        unsigned long long pictureBytes = 0;
        for (ID3v2::Frame *frame : tag->frameList("APIC"))
            if (auto *picture = dynamic_cast<ID3v2::AttachedPictureFrame *>(frame))
                pictureBytes += picture->picture().size();
        if (pictureBytes >= id3v2TagLimit || tag->render(version).size() >= id3v2TagLimit)
            return false;
    }
    return true;
}

bool saveFile(File *file, ID3v2::Version version)
{
    if (auto *mpeg = dynamic_cast<MPEG::File *>(file))
        return mpeg->save(MPEG::File::AllTags, File::StripNone, version, File::DoNotDuplicate);
    if (auto *wav = dynamic_cast<RIFF::WAV::File *>(file))
        return wav->save(RIFF::WAV::File::AllTags, File::StripNone, version);
    if (auto *aiff = dynamic_cast<RIFF::AIFF::File *>(file))
        return aiff->save(version);
    return file->save();
}

} // namespace

bool tagb_save(tagb_handle *handle)
{
    // A borrowed parse is only ever read: writing into it would change what its owner reads.
    if (!handle || handle->borrowed)
        return false;
    try {
        File *file = handle->file();
        const ID3v2::Version version = tagb_id3v2_version(file);
        if (handle->propertiesChanged)
            writeProperties(handle);
        if (handle->stagedPictures)
            writePictures(file, *handle->stagedPictures);
        if (MP4::Tag *tag = handle->mp4Tag()) {
            for (const auto &[name, value] : handle->stagedMp4Items) {
                const String itemName(name, String::Latin1);
                if (value.isEmpty())
                    tag->removeItem(itemName);
                else
                    tag->setItem(itemName, MP4::Item(StringList(value)));
            }
        }
        if (handle->stagedRating)
            writeRating(handle, *handle->stagedRating);
        if (!fitsItsFormat(file, version))
            return false;
        if (!handle->posix)
            return false; // a handle that only reads never saves
        const bool saved = saveFile(file, version);
        return saved && !handle->writeFailed();
    } catch (...) {
        return false;
    }
}

void tagb_free(void *pointer)
{
    std::free(pointer);
}

} // namespace moravel
