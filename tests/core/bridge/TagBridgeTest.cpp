#include "core/bridge/TagBridge.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/FileTree.h"
#include "tests/support/TagFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

#include <QFile>
#include <taglib/mp4file.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace moravel;
using namespace moravel::test;

namespace {

struct Closer {
    void operator()(tagb_handle *h) const { tagb_close(h); }
};
using Handle = std::unique_ptr<tagb_handle, Closer>;

Handle open(const QString &path)
{
    return Handle(tagb_open(QFile::encodeName(path).constData()));
}

// A bridge text, copied and freed; none for null.
std::optional<std::string> take(char *text)
{
    if (!text)
        return std::nullopt;
    std::string copy(text);
    tagb_free(text);
    return copy;
}

std::optional<QByteArray> frontCover(tagb_handle *h)
{
    unsigned char *data = nullptr;
    uint64_t size = 0;
    if (!tagb_read_front_cover(h, &data, &size))
        return std::nullopt;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    tagb_free(data);
    return bytes;
}

} // namespace

TEST(TagBridge, opensOnlyAudioFilesTheTagLibraryHandles)
{
    TempFolder folder;
    const QString folderPath = folder.makeFolder("album.flac");
    for (const char *name : {"notes.mp3", "notes.wav", "notes.aiff", "notes.flac", "notes.m4a", "notes.ogg", "notes"})
        EXPECT_FALSE(open(folder.write(name, "this is not audio at all, just some words"))) << name;
    EXPECT_FALSE(open(folder.write("empty.wav", "")));
    EXPECT_FALSE(open(folder.path("missing.flac")));
    EXPECT_FALSE(open(folderPath));
    EXPECT_FALSE(tagb_open(nullptr));
    for (AudioFormat format : allAudioFormats())
        EXPECT_TRUE(open(taggableFile(folder, format))) << fileExtension(format).toStdString();
}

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
    EXPECT_EQ(take(tagb_get_property(h.get(), "ARTIST")), "First; Second");
    EXPECT_EQ(take(tagb_get_property(h.get(), "TITLE")), std::nullopt);
    EXPECT_EQ(take(tagb_get_property(h.get(), nullptr)), std::nullopt);

    tagb_set_property(h.get(), "ARTIST", "");
    EXPECT_EQ(take(tagb_get_property(h.get(), "ARTIST")), std::nullopt);
    tagb_set_property(h.get(), "TITLE", "Ünïcode ♫");
    EXPECT_EQ(take(tagb_get_property(h.get(), "TITLE")), "Ünïcode ♫");
    // Nothing reaches the file before the save.
    EXPECT_EQ(propertyValues(path, "ARTIST"), QStringList({"First", "Second"}));
    h.reset();
    EXPECT_EQ(propertyValues(path, "ARTIST"), QStringList({"First", "Second"}));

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
    for (AudioFormat format : {AudioFormat::mp3, AudioFormat::wav, AudioFormat::aiff, AudioFormat::flac, AudioFormat::ogg,
                               AudioFormat::opus}) {
        SCOPED_TRACE(fileExtension(format).toStdString());
        TempFolder folder;
        const QString path = taggableFile(folder, format);
        {
            Handle h = open(path);
            EXPECT_FALSE(frontCover(h.get()));
        }
        addPicture(path, {"back", "image/jpeg", 4});
        EXPECT_EQ(frontCover(open(path).get()), QByteArray("back"));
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
        const unsigned char image[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
        tagb_set_front_cover(h.get(), image, sizeof image, "image/png");
        EXPECT_EQ(frontCover(h.get()), QByteArray("old front"));
        ASSERT_TRUE(tagb_save(h.get()));
        h.reset();

        const auto written = pictures(path);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].data, QByteArray(reinterpret_cast<const char *>(image), sizeof image));
        EXPECT_EQ(written[0].mimeType, "image/png");
        if (format != AudioFormat::m4a) {
            EXPECT_EQ(written[0].type, 3);
        }

        h = open(path);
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
    writeId3v2(path, 3, "Song", {{"other@example.com", 64, 3}, {"X", 200, 17}, {"third", 1, 0}});
    {
        Handle h = open(path);
        EXPECT_TRUE(tagb_supports_id3v2(h.get()));
        EXPECT_EQ(take(tagb_list_popm(h.get())), "other@example.com\t64\nX\t200\nthird\t1\n");
        tagb_set_popm(h.get(), "X", 100);
        tagb_set_popm(h.get(), "X", 300); // the later call wins
        ASSERT_TRUE(tagb_save(h.get()));
    }
    const std::vector<PopmFrame> expected = {{"other@example.com", 64, 3}, {"third", 1, 0}, {"X", 255, 17}};
    EXPECT_EQ(popmFrames(path), expected);
    {
        Handle h = open(path);
        tagb_set_popm(h.get(), "X", 0);
        ASSERT_TRUE(tagb_save(h.get()));
    }
    const std::vector<PopmFrame> others = {{"other@example.com", 64, 3}, {"third", 1, 0}};
    EXPECT_EQ(popmFrames(path), others);
}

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
    EXPECT_EQ(popmFrames(mp3), (std::vector<PopmFrame>{{"Windows Media Player 9 Series", 196, 0}}));
    EXPECT_EQ(id3v2MajorVersion(mp3), 3);

    for (AudioFormat format : {AudioFormat::flac, AudioFormat::m4a, AudioFormat::ogg}) {
        const QString path = taggableFile(folder, format);
        Handle h = open(path);
        EXPECT_FALSE(tagb_supports_id3v2(h.get()));
        tagb_set_popm(h.get(), "Windows Media Player 9 Series", 196);
        ASSERT_TRUE(tagb_save(h.get()));
        h = open(path);
        EXPECT_EQ(take(tagb_list_popm(h.get())), std::nullopt);
        EXPECT_EQ(take(tagb_get_property(h.get(), "RATING")), std::nullopt);
        EXPECT_EQ(take(tagb_get_mp4_item(h.get(), "rate")), std::nullopt);
    }
}

TEST(TagBridge, savingKeepsId3v24AndWritesEverythingElseAs23)
{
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
    setPropertyValues(path, "BPM", {"128"});
    {
        // An unsigned item above the range of int.
        TagLib::MP4::File file(QFile::encodeName(path).constData(), false);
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
    const qsizetype udta = bytes.indexOf("udta", bytes.indexOf("moov"));
    ASSERT_GT(udta, 0);
    bytes.replace(udta, 4, "free");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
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
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const auto result = whereFilePermissionsHold([&] {
        Handle h = open(path);
        if (!h)
            return QByteArray("no handle");
        tagb_set_property(h.get(), "TITLE", "Changed");
        const bool saved = tagb_save(h.get());
        const auto title = take(tagb_get_property(h.get(), "TITLE"));
        return QByteArray(saved ? "saved " : "failed ") + QByteArray::fromStdString(title.value_or("none"));
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, "failed Changed");
    EXPECT_EQ(contents(path), before);
}
