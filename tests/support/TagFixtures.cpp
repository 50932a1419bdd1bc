/*
 * Reads and writes tags in files on disk through TagLib. The functions that take a path open the
 * file anew, so one call's work reaches the next only through the saved file. The tag's place is
 * chosen by the concrete file type: MPEG, WAV and AIFF go through id3v2(), and the picture
 * functions then try FLAC, MP4 and Xiph comments. Small converters carry text and bytes between Qt
 * and TagLib, and a failed save is thrown as std::runtime_error. The last function opens nothing
 * and lays out an ID3v2.3 tag by hand.
 */
#include "tests/support/TagFixtures.h"

#include "platform/LocalPath.h"

#include <QFile>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <stdexcept>

using namespace TagLib;

namespace moravel::test {

namespace {

// The text is passed as a null-terminated string, so it ends at the first null character.
String text(const QString &s)
{
    return String(s.toUtf8().constData(), String::UTF8);
}

QString qtext(const String &s)
{
    // `true` asks for UTF-8; without it the result would be Latin-1.
    return QString::fromStdString(s.to8Bit(true));
}

ByteVector bytes(const QByteArray &b)
{
    return ByteVector(b.constData(), unsigned(b.size()));
}

// Copies the bytes, so the result outlives the frame or picture it came from.
QByteArray qbytes(const ByteVector &b)
{
    return QByteArray(b.data(), qsizetype(b.size()));
}

// `false` skips the audio properties, which nothing here asks for. The FileRef owns the file, so
// pointers to the file and its tags hold only while the caller keeps the returned reference.
FileRef openRef(const QString &path)
{
    FileRef ref(LocalPath::encode(path).constData(), false);
    if (ref.isNull())
        throw std::runtime_error("tag library cannot open " + path.toStdString());
    return ref;
}

// Null means that the format is not one of these three, and the picture functions then try others.
// `create` matters for MPEG only. `present` tells whether the file itself has a tag, which a
// non-null pointer does not prove; it is left untouched when null is returned, so set it to false
// beforehand.
ID3v2::Tag *id3v2(File *file, bool create, bool *present = nullptr)
{
    if (auto *mpeg = dynamic_cast<MPEG::File *>(file)) {
        if (present)
            *present = mpeg->hasID3v2Tag();
        return mpeg->ID3v2Tag(create);
    }
    if (auto *wav = dynamic_cast<RIFF::WAV::File *>(file)) {
        if (present)
            *present = wav->hasID3v2Tag();
        return wav->ID3v2Tag();
    }
    if (auto *aiff = dynamic_cast<RIFF::AIFF::File *>(file)) {
        if (present)
            *present = aiff->hasID3v2Tag();
        return aiff->tag();
    }
    return nullptr;
}

// Any version other than 4 is saved as 3. The version has no effect on formats that reach the last
// branch.
void save(File *file, int majorVersion)
{
    const auto version = majorVersion == 4 ? ID3v2::v4 : ID3v2::v3;
    bool saved = false;
    // An MPEG file ends up with ID3v2 alone: StripOthers removes its other tags, and
    // DoNotDuplicate keeps the values from being copied into another kind. The WAV branch strips
    // nothing.
    if (auto *mpeg = dynamic_cast<MPEG::File *>(file))
        saved = mpeg->save(MPEG::File::ID3v2, File::StripOthers, version, File::DoNotDuplicate);
    else if (auto *wav = dynamic_cast<RIFF::WAV::File *>(file))
        saved = wav->save(RIFF::WAV::File::AllTags, File::StripNone, version);
    else if (auto *aiff = dynamic_cast<RIFF::AIFF::File *>(file))
        saved = aiff->save(version);
    else
        saved = file->save();
    if (!saved)
        throw std::runtime_error("tag library cannot save");
}

int id3Version(File *file)
{
    bool present = false;
    ID3v2::Tag *tag = id3v2(file, false, &present);
    // The tag object can exist for a file without a tag, so its header's version counts only when
    // `present` is set.
    return present && tag ? int(tag->header()->majorVersion()) : 0;
}

} // namespace

// Replaces the title but adds the popularimeter frames to those already in the tag, so a second
// call on the same file accumulates them.
void writeId3v2(const QString &path, int majorVersion, const QString &title, const std::vector<PopmFrame> &frames)
{
    FileRef ref = openRef(path);
    ID3v2::Tag *tag = id3v2(ref.file(), true);
    if (!tag)
        throw std::runtime_error("no ID3v2 in " + path.toStdString());
    tag->setTitle(text(title));
    for (const PopmFrame &f : frames) {
        auto *popm = new ID3v2::PopularimeterFrame;
        popm->setEmail(text(f.owner));
        popm->setRating(f.rating);
        popm->setCounter(f.counter);
        // The tag takes ownership of the frame, so it must not be deleted here.
        tag->addFrame(popm);
    }
    save(ref.file(), majorVersion);
}

int id3v2MajorVersion(const QString &path)
{
    FileRef ref = openRef(path);
    return id3Version(ref.file());
}

std::vector<PopmFrame> popmFrames(const QString &path)
{
    FileRef ref = openRef(path);
    std::vector<PopmFrame> frames;
    // A file without ID3v2 gives an empty list. Frames that the library did not parse as
    // popularimeters are passed over by the cast.
    if (ID3v2::Tag *tag = id3v2(ref.file(), false))
        for (ID3v2::Frame *frame : tag->frameList("POPM"))
            if (auto *popm = dynamic_cast<ID3v2::PopularimeterFrame *>(frame))
                frames.push_back({qtext(popm->email()), popm->rating(), popm->counter()});
    return frames;
}

void addPicture(const QString &path, const Picture &picture)
{
    FileRef ref = openRef(path);
    File *file = ref.file();
    // Makes a new picture at each call, so nothing is allocated for formats that do not use it.
    // The FLAC file or Xiph comment that receives it becomes its owner.
    auto flacPicture = [&picture] {
        auto *p = new FLAC::Picture;
        p->setData(bytes(picture.data));
        p->setMimeType(text(picture.mimeType));
        p->setType(FLAC::Picture::Type(picture.type));
        return p;
    };
    if (ID3v2::Tag *tag = id3v2(file, true)) {
        auto *apic = new ID3v2::AttachedPictureFrame;
        apic->setPicture(bytes(picture.data));
        apic->setMimeType(text(picture.mimeType));
        apic->setType(ID3v2::AttachedPictureFrame::Type(picture.type));
        tag->addFrame(apic);
        // A version 4 tag stays version 4; anything else, including the 0 of a file without a tag,
        // is saved as version 3.
        save(file, id3Version(file) == 4 ? 4 : 3);
        return;
    }
    if (auto *flac = dynamic_cast<FLAC::File *>(file)) {
        flac->addPicture(flacPicture());
    } else if (auto *mp4 = dynamic_cast<MP4::File *>(file)) {
        // setItem replaces the whole item, so the present covers are fetched first and the new one
        // is added behind them.
        MP4::CoverArtList list = mp4->tag()->item("covr").toCoverArtList();
        // Every MIME type but image/png is marked as JPEG, and the picture's type is dropped.
        list.append(MP4::CoverArt(picture.mimeType == "image/png" ? MP4::CoverArt::PNG : MP4::CoverArt::JPEG,
                                  bytes(picture.data)));
        mp4->tag()->setItem("covr", list);
    } else if (auto *comment = dynamic_cast<Ogg::XiphComment *>(file->tag())) {
        // Ogg files are told by their comment, not by their file class, so Vorbis and Opus share
        // this branch.
        comment->addPicture(flacPicture());
    } else {
        throw std::runtime_error("no pictures in " + path.toStdString());
    }
    if (!file->save())
        throw std::runtime_error("tag library cannot save " + path.toStdString());
}

// Tries the formats in the same order as addPicture, but a format without pictures gives an empty
// list here instead of an exception.
std::vector<Picture> pictures(const QString &path)
{
    FileRef ref = openRef(path);
    File *file = ref.file();
    std::vector<Picture> found;
    auto fromFlac = [&found](const List<FLAC::Picture *> &list) {
        for (FLAC::Picture *p : list)
            found.push_back({qbytes(p->data()), qtext(p->mimeType()), int(p->type())});
    };
    if (ID3v2::Tag *tag = id3v2(file, false)) {
        for (ID3v2::Frame *frame : tag->frameList("APIC"))
            if (auto *apic = dynamic_cast<ID3v2::AttachedPictureFrame *>(frame))
                found.push_back({qbytes(apic->picture()), qtext(apic->mimeType()), int(apic->type())});
    } else if (auto *flac = dynamic_cast<FLAC::File *>(file)) {
        fromFlac(flac->pictureList());
    } else if (auto *mp4 = dynamic_cast<MP4::File *>(file)) {
        // With no type to read, -1 is reported, so a picture added with type 3 does not compare
        // equal to the one read back.
        for (const MP4::CoverArt &art : mp4->tag()->item("covr").toCoverArtList())
            found.push_back({qbytes(art.data()), art.format() == MP4::CoverArt::PNG ? "image/png" : "image/jpeg", -1});
    } else if (auto *comment = dynamic_cast<Ogg::XiphComment *>(file->tag())) {
        fromFlac(comment->pictureList());
    }
    return found;
}

void setPropertyValues(const QString &path, const QString &key, const QStringList &values)
{
    FileRef ref = openRef(path);
    // Starts from the full map because setProperties takes it as the complete set: a map with this
    // key alone would drop the other properties.
    PropertyMap map = ref.file()->properties();
    StringList list;
    for (const QString &v : values)
        list.append(text(v));
    map.replace(text(key), list);
    ref.file()->setProperties(map);
    if (!ref.file()->save())
        throw std::runtime_error("tag library cannot save " + path.toStdString());
}

QStringList propertyValues(const QString &path, const QString &key)
{
    FileRef ref = openRef(path);
    QStringList values;
    const PropertyMap map = ref.file()->properties();
    // An absent key gives an empty list, and the check keeps the lookup below to keys that exist.
    if (!map.contains(text(key)))
        return values;
    for (const String &v : map[text(key)])
        values << qtext(v);
    return values;
}

void setMp4IntegerItem(const QString &path, const QString &name, int value)
{
    MP4::File file(LocalPath::encode(path).constData(), false);
    file.tag()->setItem(String(name.toLatin1().constData(), String::Latin1), MP4::Item(value));
    if (!file.save())
        throw std::runtime_error("tag library cannot save " + path.toStdString());
}

std::optional<QString> mp4Item(const QString &path, const QString &name)
{
    MP4::File file(LocalPath::encode(path).constData(), false);
    const String itemName(name.toLatin1().constData(), String::Latin1);
    // A file that cannot be read as MP4 gives none, just as an absent item does.
    if (!file.isValid() || !file.tag()->contains(itemName))
        return std::nullopt;
    const MP4::Item item = file.tag()->item(itemName);
    // Text comes first, because an integer item has no strings and falls through to the number. Of
    // several strings only the first is returned.
    if (!item.toStringList().isEmpty())
        return qtext(item.toStringList().front());
    return QString::number(item.toInt());
}

QByteArray id3v2UserTextTag(int count)
{
    QByteArray frames;
    for (int n = 0; n < count; ++n) {
        // Latin-1 text: the description, its terminator, the value.
        const QByteArray body = '\0' + QByteArray("k") + QByteArray::number(n) + '\0' + QByteArray("v") + QByteArray::number(n);
        const auto size = std::uint32_t(body.size());
        frames += "TXXX";
        // Frame sizes in version 2.3 are plain 32-bit numbers, highest byte first, without the
        // 10-byte frame header. Frame 0 has a body of 1 + 2 + 1 + 2 = 6 bytes.
        for (int shift = 24; shift >= 0; shift -= 8)
            frames += char((size >> shift) & 0xFF);
        frames += QByteArray(2, '\0');
        frames += body;
    }
    // The length is given because the literal contains nulls, which would otherwise end it early.
    QByteArray tag("ID3\x03\x00\x00", 6);
    const auto size = std::uint32_t(frames.size());
    // Unlike the frame sizes, the tag size keeps 7 bits to a byte and leaves out the tag's own 10
    // bytes. Ten frames of 16 bytes are 160, written 00 00 01 20.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += char((size >> shift) & 0x7F);
    return tag + frames;
}

} // namespace moravel::test
