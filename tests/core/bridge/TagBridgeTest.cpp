/*
 * Drives the C bridge to the tag library against audio files built in a temporary folder. Most
 * tests follow one path: prepare a file with fixtures, open a handle, stage changes, save, close,
 * then read the file back by means that do not use the handle. Staged properties show at once
 * through the same handle, while a staged cover and the file itself change only with the save.
 * Texts and image bytes that the bridge returns belong to the caller and are released with
 * tagb_free. The last tests hold the reading of many properties in one call against the reading of
 * one key at a time.
 */
#include "core/bridge/TagBridge.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include "platform/ReadView.h"

#include <QFile>
#include <taglib/aifffile.h>
#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace moravel;
using namespace moravel::test;

namespace {

// The unique_ptr calls this only for a non-null pointer, so a refused open needs no special case
// when the Handle goes out of scope.
struct Closer {
    void operator()(tagb_handle *h) const { tagb_close(h); }
};
using Handle = std::unique_ptr<tagb_handle, Closer>;

// Gives an empty Handle when the bridge refuses the file, which tests check as a boolean. The
// encoded name is a temporary that lives until the end of the return statement, so its pointer is
// good for the call and no longer.
Handle open(const QString &path)
{
    return Handle(tagb_open(QFile::encodeName(path).constData()));
}

// A bridge text, copied and freed; none for null.
std::optional<std::string> take(char *text)
{
    // Null means that there is no value. It stays distinct from an empty text, so a test expecting
    // nullopt fails if the bridge hands back "".
    if (!text)
        return std::nullopt;
    // The copy has to come before the free, since the returned text is gone afterwards.
    std::string copy(text);
    tagb_free(text);
    return copy;
}

// Takes a raw handle so that it also works on a temporary: in frontCover(open(path).get()) the
// Handle lives until the whole expression ends, by which time the bytes are copied.
std::optional<QByteArray> frontCover(tagb_handle *h)
{
    unsigned char *data = nullptr;
    uint64_t size = 0;
    // On false there is no picture, so nothing is read from data and nothing is freed.
    if (!tagb_read_front_cover(h, &data, &size))
        return std::nullopt;
    // Built with an explicit size, because image bytes may contain zeros that would cut a plain C
    // string short. This constructor makes a deep copy, which lets the buffer be freed on the next
    // line.
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    tagb_free(data);
    return bytes;
}

} // namespace

// Refusals and acceptances stand together: without the loop over the formats at the end, a bridge
// that refuses everything would pass.
TEST(TagBridge, opensOnlyAudioFilesTheTagLibraryHandles)
{
    TempFolder folder;
    // A folder named like an audio file, so that a bridge going by the extension alone would be
    // caught.
    const QString folderPath = folder.makeFolder("album.flac");
    for (const char *name : {"notes.mp3", "notes.wav", "notes.aiff", "notes.flac", "notes.m4a", "notes.ogg", "notes"})
        EXPECT_FALSE(open(folder.write(name, "this is not audio at all, just some words"))) << name;
    EXPECT_FALSE(open(folder.write("empty.wav", "")));
    EXPECT_FALSE(open(folder.path("missing.flac")));
    EXPECT_FALSE(open(folderPath));
    // Called directly, because the open helper always passes a pointer to an encoded name and so
    // cannot produce a null path.
    EXPECT_FALSE(tagb_open(nullptr));
    for (AudioFormat format : allAudioFormats())
        EXPECT_TRUE(open(taggableFile(folder, format))) << fileExtension(format).toStdString();
}

// The getters have to answer null or false. The setters and the release calls return nothing, so
// for them the check is that the test gets to its end.
TEST(TagBridge, nullArgumentsGiveNothing)
{
    tagb_close(nullptr);
    tagb_free(nullptr);
    EXPECT_FALSE(tagb_get_property(nullptr, "TITLE"));
    EXPECT_FALSE(tagb_list_popm(nullptr));
    EXPECT_FALSE(tagb_get_mp4_item(nullptr, "rate"));
    EXPECT_FALSE(tagb_is_mp4(nullptr));
    EXPECT_FALSE(tagb_supports_id3v2(nullptr));
    EXPECT_FALSE(tagb_save(nullptr));
    unsigned char *data = nullptr;
    uint64_t size = 0;
    EXPECT_FALSE(tagb_read_front_cover(nullptr, &data, &size));
    tagb_set_property(nullptr, "TITLE", "x");
    tagb_set_front_cover(nullptr, nullptr, 0, nullptr);
    tagb_set_popm(nullptr, "x", 1);
    tagb_set_mp4_item(nullptr, "rate", "1");
}

TEST(TagBridge, propertiesJoinValuesAndSeeStagedChanges)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::flac);
    setPropertyValues(path, "ARTIST", {"First", "Second"});
    Handle h = open(path);
    ASSERT_TRUE(h);
    // Two values of one key come back as a single text, joined with a semicolon and a space.
    EXPECT_EQ(take(tagb_get_property(h.get(), "ARTIST")), "First; Second");
    EXPECT_EQ(take(tagb_get_property(h.get(), "TITLE")), std::nullopt);
    EXPECT_EQ(take(tagb_get_property(h.get(), nullptr)), std::nullopt);

    // An empty text stages a removal: the key then reads as null, not as "". A null text does the
    // same further down.
    tagb_set_property(h.get(), "ARTIST", "");
    EXPECT_EQ(take(tagb_get_property(h.get(), "ARTIST")), std::nullopt);
    tagb_set_property(h.get(), "TITLE", "Ünïcode ♫");
    EXPECT_EQ(take(tagb_get_property(h.get(), "TITLE")), "Ünïcode ♫");
    // Nothing reaches the file before the save.
    EXPECT_EQ(propertyValues(path, "ARTIST"), QStringList({"First", "Second"}));
    // Closing without a save drops what was staged, so the file must still hold both artists.
    h.reset();
    EXPECT_EQ(propertyValues(path, "ARTIST"), QStringList({"First", "Second"}));

    // A new handle starts from the file again, so the changes have to be staged a second time
    // before they can be saved.
    h = open(path);
    tagb_set_property(h.get(), "ARTIST", nullptr);
    tagb_set_property(h.get(), "TITLE", "Ünïcode ♫");
    ASSERT_TRUE(tagb_save(h.get()));
    h.reset();
    EXPECT_EQ(propertyValues(path, "ARTIST"), QStringList());
    EXPECT_EQ(propertyValues(path, "TITLE"), QStringList({"Ünïcode ♫"}));
}

TEST(TagBridge, frontCoverPrefersTheFrontCoverElseTakesTheFirstPicture)
{
    // M4A is left out because its cover items carry no picture type, so there is no front cover to
    // prefer.
    for (AudioFormat format : {AudioFormat::mp3, AudioFormat::wav, AudioFormat::aiff, AudioFormat::flac, AudioFormat::ogg,
                               AudioFormat::opus}) {
        SCOPED_TRACE(fileExtension(format).toStdString());
        TempFolder folder;
        const QString path = taggableFile(folder, format);
        {
            // The inner block closes the handle before addPicture rewrites the same file.
            Handle h = open(path);
            EXPECT_FALSE(frontCover(h.get()));
        }
        // The last value is the picture type, 4 for a back cover and 3 for a front cover. With
        // only a back cover present, that one has to be returned.
        addPicture(path, {"back", "image/jpeg", 4});
        EXPECT_EQ(frontCover(open(path).get()), QByteArray("back"));
        // The front cover is added after the back cover and still has to win, so the type counts
        // for more than the order of adding.
        addPicture(path, {"front", "image/png", 3});
        EXPECT_EQ(frontCover(open(path).get()), QByteArray("front"));
    }
}

TEST(TagBridge, stagedCoverIsWrittenOnlyBySaveAndReplacesEveryPicture)
{
    for (AudioFormat format : {AudioFormat::mp3, AudioFormat::wav, AudioFormat::aiff, AudioFormat::flac, AudioFormat::ogg,
                               AudioFormat::opus, AudioFormat::m4a}) {
        SCOPED_TRACE(fileExtension(format).toStdString());
        TempFolder folder;
        const QString path = taggableFile(folder, format);
        addPicture(path, {"old front", "image/jpeg", 3});
        addPicture(path, {"old back", "image/jpeg", 4});

        Handle h = open(path);
        // Seven bytes that form no complete image. The bridge is expected to store them as given,
        // with the MIME type it is told, and not to decode them.
        const unsigned char image[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
        tagb_set_front_cover(h.get(), image, sizeof image, "image/png");
        // A staged cover differs from a staged property: reading through the same handle still
        // gives the old picture until the save.
        EXPECT_EQ(frontCover(h.get()), QByteArray("old front"));
        ASSERT_TRUE(tagb_save(h.get()));
        h.reset();

        const auto written = pictures(path);
        // Two pictures went in and one comes out, so the save removes the old back cover as well
        // as the old front cover.
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].data, QByteArray(reinterpret_cast<const char *>(image), sizeof image));
        EXPECT_EQ(written[0].mimeType, "image/png");
        // The type is compared only where the format can store one, which M4A cannot.
        if (format != AudioFormat::m4a) {
            EXPECT_EQ(written[0].type, 3);
        }

        h = open(path);
        // Null data with size 0 stages the removal of every picture, the counterpart of a null
        // text for a property.
        tagb_set_front_cover(h.get(), nullptr, 0, nullptr);
        ASSERT_TRUE(tagb_save(h.get()));
        h.reset();
        EXPECT_TRUE(pictures(path).empty());
    }
}

TEST(TagBridge, popularimeterFramesOfTheStagedOwnerAreReplacedOthersKept)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::mp3);
    // Each frame is given as owner, rating and play counter. The counters differ, so a mix-up
    // between frames would show in the comparisons below.
    writeId3v2(path, 3, "Song", {{"other@example.com", 64, 3}, {"X", 200, 17}, {"third", 1, 0}});
    {
        Handle h = open(path);
        EXPECT_TRUE(tagb_supports_id3v2(h.get()));
        // The listing has one line for each frame, with owner, tab and rating, in the order of the
        // tag. The play counter is not part of it.
        EXPECT_EQ(take(tagb_list_popm(h.get())), "other@example.com\t64\nX\t200\nthird\t1\n");
        tagb_set_popm(h.get(), "X", 100);
        // A rating takes one byte in the frame, so 300 is out of range and has to be stored as
        // 255, the expected value below.
        tagb_set_popm(h.get(), "X", 300); // the later call wins
        ASSERT_TRUE(tagb_save(h.get()));
    }
    // The frame of X moves from the middle to the end with its new rating but keeps its counter of
    // 17. The other two keep their values and their order.
    const std::vector<PopmFrame> expected = {{"other@example.com", 64, 3}, {"third", 1, 0}, {"X", 255, 17}};
    EXPECT_EQ(popmFrames(path), expected);
    {
        Handle h = open(path);
        // Rating 0 removes the owner's frame together with its counter, where a frame holding 0
        // might have been expected.
        tagb_set_popm(h.get(), "X", 0);
        ASSERT_TRUE(tagb_save(h.get()));
    }
    const std::vector<PopmFrame> others = {{"other@example.com", 64, 3}, {"third", 1, 0}};
    EXPECT_EQ(popmFrames(path), others);
}

// Null is wanted in three situations: an MP3 without a tag, an MP3 whose ID3v2 tag has no such
// frame, and a format without ID3v2. An empty listing would fail, since take keeps "" apart from
// null.
TEST(TagBridge, popularimeterListingIsNullWithoutFrames)
{
    TempFolder folder;
    const QString mp3 = taggableFile(folder, AudioFormat::mp3);
    EXPECT_EQ(take(tagb_list_popm(open(mp3).get())), std::nullopt);
    writeId3v2(mp3, 4, "Song");
    EXPECT_EQ(take(tagb_list_popm(open(mp3).get())), std::nullopt);
    EXPECT_EQ(take(tagb_list_popm(open(taggableFile(folder, AudioFormat::flac)).get())), std::nullopt);
}

TEST(TagBridge, ratingOnAFileWithoutId3v2CreatesNoFrame)
{
    TempFolder folder;
    // An MP3 without a tag gets one; formats without ID3v2 ignore the staged rating.
    const QString mp3 = taggableFile(folder, AudioFormat::mp3);
    {
        Handle h = open(mp3);
        tagb_set_popm(h.get(), "Windows Media Player 9 Series", 196);
        ASSERT_TRUE(tagb_save(h.get()));
    }
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. A frame made from nothing starts with counter 0.
    EXPECT_EQ(popmFrames(mp3), (std::vector<PopmFrame>{{"Windows Media Player 9 Series", 196, 0}}));
    EXPECT_EQ(id3v2MajorVersion(mp3), 3);

    for (AudioFormat format : {AudioFormat::flac, AudioFormat::m4a, AudioFormat::ogg}) {
        const QString path = taggableFile(folder, format);
        Handle h = open(path);
        EXPECT_FALSE(tagb_supports_id3v2(h.get()));
        tagb_set_popm(h.get(), "Windows Media Player 9 Series", 196);
        // Dropping a rating that the format cannot hold does not count as a failure, so the save
        // still reports true.
        ASSERT_TRUE(tagb_save(h.get()));
        // The new handle is opened before the assignment closes the old one. That does no harm
        // here, as the save has already finished.
        h = open(path);
        EXPECT_EQ(take(tagb_list_popm(h.get())), std::nullopt);
        // The dropped rating must not turn up in another place either, such as a RATING property
        // or an MP4 rate item.
        EXPECT_EQ(take(tagb_get_property(h.get(), "RATING")), std::nullopt);
        EXPECT_EQ(take(tagb_get_mp4_item(h.get(), "rate")), std::nullopt);
    }
}

TEST(TagBridge, savingKeepsId3v24AndWritesEverythingElseAs23)
{
    // One row is a format with its ID3v2 major version before and after a save. For example {mp3,
    // 0, 3} says that an MP3 without a tag has an ID3v2.3 tag once a title is saved, while {mp3,
    // 4, 4} says that 2.4 is not lowered.
    struct Case {
        AudioFormat format;
        int before; // 0: no tag
        int after;
    } cases[] = {
        {AudioFormat::mp3, 4, 4}, {AudioFormat::mp3, 3, 3}, {AudioFormat::mp3, 0, 3},
        {AudioFormat::wav, 4, 4}, {AudioFormat::wav, 3, 3}, {AudioFormat::wav, 0, 3},
        {AudioFormat::aiff, 4, 4}, {AudioFormat::aiff, 3, 3}, {AudioFormat::aiff, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(fileExtension(c.format).toStdString() + " v" + std::to_string(c.before));
        TempFolder folder;
        const QString path = taggableFile(folder, c.format);
        if (c.before)
            writeId3v2(path, c.before, "Before");
        // Checks the starting point, with 0 standing for no tag. If the fixture already brought a
        // 2.3 tag, the rows that start at 0 would pass without testing anything.
        ASSERT_EQ(id3v2MajorVersion(path), c.before);
        Handle h = open(path);
        tagb_set_property(h.get(), "TITLE", "After");
        ASSERT_TRUE(tagb_save(h.get()));
        h.reset();
        EXPECT_EQ(id3v2MajorVersion(path), c.after);
        EXPECT_EQ(propertyValues(path, "TITLE"), QStringList({"After"}));
    }
}

TEST(TagBridge, mp4ItemsReadByKindAndStagedRemovalsApply)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::m4a);
    setMp4IntegerItem(path, "rate", 80);
    // The property BPM is stored in the integer item tmpo, which is read under that name further
    // down.
    setPropertyValues(path, "BPM", {"128"});
    {
        // An unsigned item above the range of int.
        TagLib::MP4::File file(QFile::encodeName(path).constData(), false);
        // 4,000,000,000 lies above 2,147,483,647, the largest 32-bit int. Read as a signed number
        // it would come out as -294967296, so the bridge has to tell the kinds of items apart.
        file.tag()->setItem("cnID", TagLib::MP4::Item(4'000'000'000u));
        ASSERT_TRUE(file.save());
    }
    Handle h = open(path);
    EXPECT_TRUE(tagb_is_mp4(h.get()));
    EXPECT_EQ(take(tagb_get_mp4_item(h.get(), "rate")), "80");
    EXPECT_EQ(take(tagb_get_mp4_item(h.get(), "tmpo")), "128");
    EXPECT_EQ(take(tagb_get_mp4_item(h.get(), "cnID")), "4000000000");
    EXPECT_EQ(take(tagb_get_mp4_item(h.get(), "\xa9" "too")).has_value(), true); // the encoder's text item
    EXPECT_EQ(take(tagb_get_mp4_item(h.get(), "gone")), std::nullopt);

    tagb_set_mp4_item(h.get(), "rate", nullptr);
    tagb_set_mp4_item(h.get(), "tmpo", "ignored");
    tagb_set_mp4_item(h.get(), "tmpo", nullptr); // the later call wins
    tagb_set_mp4_item(h.get(), "\xa9" "grp", "Grouping");
    ASSERT_TRUE(tagb_save(h.get()));
    h.reset();
    EXPECT_EQ(mp4Item(path, "rate"), std::nullopt);
    EXPECT_EQ(mp4Item(path, "tmpo"), std::nullopt);
    // The same item as the one staged above. The bridge takes its name with the single byte 0xA9,
    // while this helper takes a QString with the character U+00A9.
    EXPECT_EQ(mp4Item(path, QStringLiteral(u"\u00a9grp")), "Grouping");

    // Other types have no MP4 items.
    Handle flac = open(taggableFile(folder, AudioFormat::flac));
    EXPECT_FALSE(tagb_is_mp4(flac.get()));
    EXPECT_EQ(take(tagb_get_mp4_item(flac.get(), "rate")), std::nullopt);
}

TEST(TagBridge, mp4ItemsAreWrittenIntoAFileThatHadNoTags)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::m4a);
    // Turning the user data box into free space leaves the file without any item list.
    QByteArray bytes = contents(path);
    // The search starts at the moov box, so that the same four letters earlier in the file are not
    // hit. A failed search gives -1, which the next line stops.
    const qsizetype udta = bytes.indexOf("udta", bytes.indexOf("moov"));
    ASSERT_GT(udta, 0);
    // Both names are four bytes long, so box sizes and the offsets to the audio data stay right
    // and the file still opens as MP4.
    bytes.replace(udta, 4, "free");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Writes out what QFile still buffers. Without it the tag library could see an incomplete file
    // in the next line.
    file.close();
    // Makes sure that the change to the bytes had its effect; otherwise the test would only repeat
    // the case of a file with an existing item list.
    ASSERT_FALSE(TagLib::MP4::File(QFile::encodeName(path).constData(), false).hasMP4Tag());
    Handle h = open(path);
    ASSERT_TRUE(h);
    tagb_set_mp4_item(h.get(), "rate", "80");
    ASSERT_TRUE(tagb_save(h.get()));
    h.reset();
    EXPECT_EQ(mp4Item(path, "rate"), "80");
}

TEST(TagBridge, mp4KeepsTheMusicalKeyInItsFreeFormItem)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::m4a);
    {
        Handle h = open(path);
        tagb_set_property(h.get(), "INITIALKEY", "8A");
        ASSERT_TRUE(tagb_save(h.get()));
    }
    // The property has to land in exactly this free-form item with its lower-case name, and the
    // next line checks that reading finds it again under the property key.
    EXPECT_EQ(mp4Item(path, "----:com.apple.iTunes:initialkey"), "8A");
    EXPECT_EQ(take(tagb_get_property(open(path).get(), "INITIALKEY")), "8A");
    {
        Handle h = open(path);
        tagb_set_property(h.get(), "INITIALKEY", nullptr);
        ASSERT_TRUE(tagb_save(h.get()));
    }
    EXPECT_EQ(mp4Item(path, "----:com.apple.iTunes:initialkey"), std::nullopt);
}

TEST(TagBridge, aFailedSaveReportsFalseAndLeavesTheHandleUsable)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::flac);
    setPropertyValues(path, "TITLE", {"Kept"});
    const QByteArray before = contents(path);
    shareWithOthers(folder.path());
    // Leaves reading possible and takes writing away, so the open succeeds and only the save can
    // fail.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // On Unix, root is not bound by file permission bits, so the calls run through
    // whereFilePermissionsHold. The lambda asserts nothing itself; it returns its findings as
    // bytes, which are compared outside.
    const auto result = whereFilePermissionsHold([&] {
        Handle h = open(path);
        if (!h)
            return QByteArray("no handle");
        tagb_set_property(h.get(), "TITLE", "Changed");
        const bool saved = tagb_save(h.get());
        // Read after the failed save: the staged title must still be there, although the file
        // holds "Kept". Together with the result of the save this gives "failed Changed".
        const auto title = take(tagb_get_property(h.get(), "TITLE"));
        return QByteArray(saved ? "saved " : "failed ") + QByteArray::fromStdString(title.value_or("none"));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "failed Changed");
    // Compares the whole file and not just the title, so a save that fails halfway through its
    // writing would be noticed.
    EXPECT_EQ(contents(path), before);
}

namespace {

// Names the encoding explicitly, since TagLib takes a plain char pointer as Latin-1 by default and
// would garble anything beyond ASCII.
TagLib::String tagText(const QString &text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

// Adds frames to the ID3v2 tag of an MP3, WAV or AIFF file straight through the tag library,
// and saves the tag as ID3v2.`version`.
void addFrames(const QString &path, int version, const std::function<void(TagLib::ID3v2::Tag &)> &add)
{
    using namespace TagLib;
    // The false skips the reading of audio properties, as only the tags matter here.
    FileRef ref(QFile::encodeName(path).constData(), false);
    const auto id3Version = version == 4 ? ID3v2::v4 : ID3v2::v3;
    bool saved = false;
    // The save calls differ from type to type, hence the casts. If the file cannot be opened or is
    // of another type, each cast gives null, saved stays false and the function throws.
    if (auto *mpeg = dynamic_cast<MPEG::File *>(ref.file())) {
        // The true creates the tag if the MP3 has none. The WAV and AIFF classes have a tag object
        // in any case, so their getters need no such argument.
        add(*mpeg->ID3v2Tag(true));
        // StripNone leaves other tags in place, and DoNotDuplicate keeps TagLib from copying
        // values between ID3v2 and ID3v1, which would add a tag that the case did not ask for.
        saved = mpeg->save(MPEG::File::AllTags, File::StripNone, id3Version, File::DoNotDuplicate);
    } else if (auto *wav = dynamic_cast<RIFF::WAV::File *>(ref.file())) {
        add(*wav->ID3v2Tag());
        saved = wav->save(RIFF::WAV::File::AllTags, File::StripNone, id3Version);
    } else if (auto *aiff = dynamic_cast<RIFF::AIFF::File *>(ref.file())) {
        add(*aiff->tag());
        saved = aiff->save(id3Version);
    }
    if (!saved)
        throw std::runtime_error("cannot add frames to " + path.toStdString());
}

// Several texts become several values of one frame. The frame is returned as a bare pointer
// because Tag::addFrame takes ownership of it; a caller that does not add it has to delete it.
TagLib::ID3v2::TextIdentificationFrame *textFrame(const char *id, const QStringList &texts)
{
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    TagLib::StringList list;
    for (const QString &text : texts)
        list.append(tagText(text));
    frame->setText(list);
    return frame;
}

// Builds a TXXX frame, where the description and not the frame id says which field it holds.
// Ownership passes to the tag as with textFrame.
TagLib::ID3v2::UserTextIdentificationFrame *userText(const QString &description, const QStringList &texts)
{
    TagLib::StringList list;
    for (const QString &text : texts)
        list.append(tagText(text));
    return new TagLib::ID3v2::UserTextIdentificationFrame(tagText(description), list, TagLib::String::UTF8);
}

// The description decides the property key: an empty one gives COMMENT, while "iTunNORM" gives
// COMMENT:ITUNNORM, which the last test reads.
TagLib::ID3v2::CommentsFrame *comment(const QString &description, const QString &text)
{
    auto *frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
    frame->setDescription(tagText(description));
    frame->setText(tagText(text));
    return frame;
}

// Every field of the program, through the property map, in each format's own way.
void setEveryField(const QString &path)
{
    // Sets the same eleven keys that fieldKeys lists. The values include shapes that two ways of
    // reading could treat differently: several artists and genres, a track number with its total,
    // and a full date.
    setPropertyValues(path, "TITLE", {"A title"});
    setPropertyValues(path, "ARTIST", {"First", "Second"});
    setPropertyValues(path, "ALBUM", {"An album"});
    setPropertyValues(path, "ALBUMARTIST", {"Various"});
    setPropertyValues(path, "DATE", {"2019-05-01"});
    setPropertyValues(path, "GENRE", {"House", "Techno"});
    setPropertyValues(path, "TRACKNUMBER", {"3/12"});
    setPropertyValues(path, "BPM", {"124"});
    setPropertyValues(path, "INITIALKEY", {"8A"});
    // The outer spaces are deliberate test data: a reading that trims them would differ from one
    // that does not.
    setPropertyValues(path, "COMMENT", {"  Warm-up  "});
    setPropertyValues(path, "RATING", {"80"});
}

// The frames other programs write: user texts that name fields (and one with no text),
// comments with and without descriptions, genre numbers, an ISO date with its time, a key in
// both its frame and a user text, a rating in a popularimeter frame.
void addOthersFrames(TagLib::ID3v2::Tag &tag)
{
    // The description matches the key COMMENT regardless of case, so this text meets the real
    // comment frames below under one key and both readings have to combine them alike.
    tag.addFrame(userText("comment", {"8A - 124"}));
    tag.addFrame(userText("INITIALKEY", {"9B"}));
    // Two values within a single frame, in contrast to the comments, where several frames share a
    // key.
    tag.addFrame(userText("bpm", {"125", "126"}));
    tag.addFrame(userText("Rating", {"60"}));
    tag.addFrame(userText("MusicBrainz Album Id", {"abc"}));
    tag.addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8));
    tag.addFrame(comment("iTunNORM", "00000 00000"));
    tag.addFrame(comment("", "A second comment"));
    tag.addFrame(comment("Comment", "A third comment"));
    tag.addFrame(textFrame("TKEY", {"Am"}));
    // Two genres are given by their ID3v1 numbers, one plain and one in brackets (17 is Rock, 9 is
    // Metal), next to one in words.
    tag.addFrame(textFrame("TCON", {"17", "(9)", "Deep House"}));
    // TDRC belongs to ID3v2.4, so the cases that save as 2.3 make TagLib convert it to the older
    // date frames. In 2.4 the property map puts a space in place of the T, which the direct
    // reading has to match.
    tag.addFrame(textFrame("TDRC", {"2020-06-07T08:09:10"}));
    // A frame that is present but has an empty text, which is not the same as a missing frame.
    tag.addFrame(textFrame("TPE2", {""}));
    tag.addFrame(textFrame("TSSE", {"Encoder 1.0"}));
}

// A PNG signature of 8 bytes and 5000 filler bytes, 5008 in all. It is stored and never decoded;
// its size puts a sizeable block among the fields to be read.
QByteArray cover()
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    return png + QByteArray(5000, 'p');
}

// The tag function receives the path of a fresh file and prepares it. It is a std::function
// because the table holds plain functions as well as lambdas, one of them with a capture.
struct ReadingCase {
    const char *name;
    AudioFormat format;
    std::function<void(const QString &)> tag;
};

// The fields' property keys, as the tag reading asks for them, and keys of other properties.
const std::array<const char *, 11> fieldKeys = {"TITLE", "ARTIST", "ALBUM", "ALBUMARTIST", "DATE", "GENRE",
                                                "TRACKNUMBER", "BPM", "INITIALKEY", "RATING", "COMMENT"};

} // namespace

// The fields' values read straight from a tag's frames or fields are what the tag library's
// property map holds, file for file: MP3s with ID3v2.3 and 2.4 tags as the program and as other
// programs write them, FLAC with a Vorbis comment, an ID3v2 tag or both, M4A, Ogg Vorbis, Opus,
// WAV with ID3v2, RIFF INFO or both, AIFF; with and without covers, ratings, comments and
// several values.
TEST(TagBridge, fieldValuesReadFromTheTagAreThoseOfThePropertyMap)
{
    using namespace TagLib;
    // One character above the limit, in plain ASCII so that characters and UTF-8 bytes come to the
    // same number.
    const QString tooLong(int(tagTextLimit) + 1, u't');
    const std::vector<ReadingCase> cases = {
        {"untagged mp3", AudioFormat::mp3, [](const QString &) {}},
        {"mp3 2.3", AudioFormat::mp3,
         [](const QString &path) {
             setEveryField(path);
             writeId3v2(path, 3, "A title", {{"Windows Media Player 9 Series", 196, 0}, {"other", 64, 2}});
         }},
        {"mp3 2.4 with cover", AudioFormat::mp3,
         [](const QString &path) {
             setEveryField(path);
             writeId3v2(path, 4, "A title", {{"Windows Media Player 9 Series", 255, 0}});
             addPicture(path, {cover(), "image/png", 3});
         }},
        {"mp3 2.3 of other programs", AudioFormat::mp3, [](const QString &path) { addFrames(path, 3, addOthersFrames); }},
        {"mp3 2.4 of other programs with cover", AudioFormat::mp3,
         [](const QString &path) {
             addFrames(path, 4, addOthersFrames);
             addPicture(path, {cover(), "image/jpeg", 4});
         }},
        {"mp3 with a title too long to read", AudioFormat::mp3,
         [&tooLong](const QString &path) {
             // The artist is added after the oversized title, so the case also covers a normal
             // field that shares the tag with one over the limit.
             addFrames(path, 4, [&tooLong](ID3v2::Tag &tag) {
                 tag.addFrame(textFrame("TIT2", {tooLong}));
                 tag.addFrame(textFrame("TPE1", {"Artist"}));
             });
         }},
        {"mp3 with ID3v1 only", AudioFormat::mp3,
         [](const QString &path) {
             // Only the ID3v1 tag is filled and saved, so title, genre and year have no ID3v2
             // frames to come from.
             MPEG::File file(QFile::encodeName(path).constData(), false);
             file.ID3v1Tag(true)->setTitle("Old title");
             file.ID3v1Tag(true)->setGenre("Rock");
             file.ID3v1Tag(true)->setYear(1999);
             file.save(MPEG::File::ID3v1);
         }},
        {"flac", AudioFormat::flac, setEveryField},
        {"flac with cover and lower-case fields", AudioFormat::flac,
         [](const QString &path) {
             {
                 // The block destroys the FLAC file object before addPicture opens the same path;
                 // otherwise two objects would hold the file at once.
                 FLAC::File file(QFile::encodeName(path).constData(), false);
                 Ogg::XiphComment *comment = file.xiphComment(true);
                 comment->addField("title", "lower");
                 comment->addField("Artist", "One");
                 // The false adds to the field instead of replacing it. Names ignore case, so
                 // ARTIST holds "One" and "Two"; with the default, only "Two" would remain.
                 comment->addField("ARTIST", "Two", false);
                 comment->addField("comment", "");
                 comment->addField("initialkey", "10B");
                 file.save();
             }
             addPicture(path, {cover(), "image/png", 3});
         }},
        {"flac with ID3v2 and a Vorbis comment", AudioFormat::flac,
         [](const QString &path) {
             // The title is in both tags with different texts and the artist only in ID3v2. The
             // case thus shows whether both readings prefer the same tag and agree on mixing
             // values from the two.
             setPropertyValues(path, "TITLE", {"From the comment"});
             FLAC::File file(QFile::encodeName(path).constData(), false);
             file.ID3v2Tag(true)->setTitle("From ID3v2");
             file.ID3v2Tag(true)->setArtist("Only in ID3v2");
             file.save();
         }},
        {"flac with ID3v2 only", AudioFormat::flac,
         [](const QString &path) {
             FLAC::File file(QFile::encodeName(path).constData(), false);
             file.ID3v2Tag(true)->setTitle("From ID3v2");
             file.save();
         }},
        {"m4a", AudioFormat::m4a, setEveryField},
        {"m4a with cover and rating item", AudioFormat::m4a,
         [](const QString &path) {
             setEveryField(path);
             setMp4IntegerItem(path, "rate", 60);
             addPicture(path, {cover(), "image/png", 3});
         }},
        {"m4a of other programs", AudioFormat::m4a,
         [](const QString &path) {
             MP4::File file(QFile::encodeName(path).constData(), false);
             MP4::Tag *tag = file.tag();
             // The octal escape \251 is the byte 0xA9, the same one that the MP4 tests above write
             // as \xa9.
             tag->setItem("\251nam", StringList("A title"));
             StringList artists("First");
             artists.append("Second");
             tag->setItem("\251ART", artists);
             // A track 5 with total 0, meaning that no total is known. The next M4A case has 7 of
             // 9, so both forms of the pair are read.
             tag->setItem("trkn", MP4::Item(5, 0));
             tag->setItem("tmpo", MP4::Item(128));
             tag->setItem("\251day", StringList("2018"));
             tag->setItem("\251cmt", StringList("8A - 124"));
             // Two items whose names differ only in case hold different keys, Am and Bm, so both
             // readings have to settle on the same result.
             tag->setItem("----:com.apple.iTunes:INITIALKEY", StringList("Am"));
             tag->setItem("----:com.apple.iTunes:initialkey", StringList("Bm"));
             // Here the rating is a text item, while the case before stores it as an integer.
             tag->setItem("rate", StringList("80"));
             tag->setItem("\251too", StringList("Encoder"));
             file.save();
         }},
        {"m4a with its key item only", AudioFormat::m4a,
         [](const QString &path) {
             MP4::File file(QFile::encodeName(path).constData(), false);
             file.tag()->setItem("----:com.apple.iTunes:initialkey", StringList("Cm"));
             file.tag()->setItem("trkn", MP4::Item(7, 9));
             file.save();
         }},
        {"ogg", AudioFormat::ogg, setEveryField},
        {"ogg with cover", AudioFormat::ogg,
         [](const QString &path) {
             setEveryField(path);
             addPicture(path, {cover(), "image/png", 3});
         }},
        {"opus with cover", AudioFormat::opus,
         [](const QString &path) {
             setEveryField(path);
             addPicture(path, {cover(), "image/png", 3});
         }},
        {"untagged wav", AudioFormat::wav, [](const QString &) {}},
        {"wav with ID3v2 and RIFF INFO", AudioFormat::wav, setEveryField},
        {"wav with ID3v2 of other programs", AudioFormat::wav, [](const QString &path) { addFrames(path, 4, addOthersFrames); }},
        {"wav with RIFF INFO only", AudioFormat::wav,
         [](const QString &path) {
             // Only the INFO tag is saved, so the fields have to come from RIFF INFO without any
             // ID3v2 tag to help.
             RIFF::WAV::File file(QFile::encodeName(path).constData(), false);
             file.InfoTag()->setTitle("Info title");
             file.InfoTag()->setComment("Info comment");
             file.InfoTag()->setYear(2001);
             file.save(RIFF::WAV::File::Info);
         }},
        {"aiff", AudioFormat::aiff,
         [](const QString &path) {
             setEveryField(path);
             addPicture(path, {cover(), "image/png", 3});
         }},
        {"aiff of other programs", AudioFormat::aiff, [](const QString &path) { addFrames(path, 3, addOthersFrames); }},
    };

    TempFolder folder;
    int n = 0;
    for (const ReadingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The running number gives each case a file of its own in the shared folder, so no case
        // finds the tags of an earlier one.
        const QString path = taggableFile(folder, c.format, QString("case %1").arg(n++));
        c.tag(path);
        // Each reading on a handle of its own, so that neither sees the other's property map.
        const Handle direct = open(path);
        const Handle mapped = open(path);
        ASSERT_TRUE(direct && mapped);
        // Starts with null entries, so an entry that the call did not fill would read as missing
        // and not as a stray pointer.
        std::array<char *, fieldKeys.size()> values{};
        // Keys and results are parallel arrays of the same length: values[i] answers fieldKeys[i].
        // Each text in it is the caller's, and take frees them one by one in the loop.
        tagb_get_properties(direct.get(), fieldKeys.data(), fieldKeys.size(), values.data());
        for (size_t i = 0; i < fieldKeys.size(); ++i)
            EXPECT_EQ(take(values[i]), take(tagb_get_property(mapped.get(), fieldKeys[i]))) << fieldKeys[i];
    }
}

// Keys of other properties, null keys, and what is staged: each as tagb_get_property gives it.
TEST(TagBridge, propertiesReadTogetherAreThoseReadOneByOne)
{
    TempFolder folder;
    const QString path = taggableFile(folder, AudioFormat::mp3);
    addFrames(path, 4, addOthersFrames);
    const std::array<const char *, 4> keys = {"TITLE", "COMMENT:ITUNNORM", nullptr, "MUSICBRAINZ_ALBUMID"};
    const Handle h = open(path);
    std::array<char *, keys.size()> values{};
    tagb_get_properties(h.get(), keys.data(), keys.size(), values.data());
    // The frames of addOthersFrames include no title, so this key has to come back as null.
    EXPECT_EQ(take(values[0]), std::nullopt);
    EXPECT_EQ(take(values[1]), "00000 00000");
    EXPECT_EQ(take(values[2]), std::nullopt);
    EXPECT_EQ(take(values[3]), "abc");

    tagb_set_property(h.get(), "TITLE", "Staged");
    // Asked for in lower case although it was staged as TITLE, so keys have to match regardless of
    // case here too. The addresses of the two single pointers serve as arrays of one.
    const char *title = "title";
    char *value = nullptr;
    tagb_get_properties(h.get(), &title, 1, &value);
    EXPECT_EQ(take(value), "Staged");

    // The array still holds the pointers that take has freed above. With a null handle the bridge
    // has to overwrite every entry with null, or a caller could free a text twice.
    tagb_get_properties(nullptr, keys.data(), keys.size(), values.data());
    EXPECT_EQ(values, (std::array<char *, keys.size()>{}));
    // Without an array for the results there is nothing to compare; the call only has to return.
    tagb_get_properties(h.get(), keys.data(), keys.size(), nullptr);
}
