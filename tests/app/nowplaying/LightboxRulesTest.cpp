/*
 * Checks the texts of the cover lightbox without opening it: the facts line under the picture, the
 * names of track and picture, and the file name proposed for saving. The rules take a picture, its
 * raw bytes or a track and return a string, so the tests build small inputs in memory. The kind of
 * a picture is read from the first bytes of its data, and the names fall back step by step when
 * tags are absent.
 */
#include "app/nowplaying/LightboxRules.h"

#include "core/tracks/TrackFormat.h"
#include "tests/app/PictureBytes.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace moravel;
using test::filledPicture;

// Inside the namespace under test rather than using it: test files are compiled several to a
// unit, and a using-directive would carry its names into the files after this one.
namespace moravel::LightboxRules {

namespace {

// Gives the head followed by 'x' up to size bytes. A size no larger than the head adds nothing and
// cuts nothing, so the default of 0 means the head alone.
QByteArray bytes(std::initializer_list<unsigned char> head, qsizetype size = 0)
{
    QByteArray data;
    for (unsigned char b : head)
        data.append(char(b));
    if (data.size() < size)
        data.append(size - data.size(), 'x');
    return data;
}

QImage blackPicture(int width, int height)
{
    return filledPicture(width, height, Qt::black);
}

Track trackOnAlbum(std::optional<QString> album, std::optional<QString> artist = {}, std::optional<QString> year = {},
            std::optional<QString> title = {})
{
    // The path need not exist, as it only serves for its file name. Without album and title, the
    // name shown comes from here, minus the folder and the extension.
    Track t(QUrl::fromLocalFile("/music/Promos/03 Night Drive (Extended Mix).mp3"), 0);
    t.album = std::move(album);
    t.artist = std::move(artist);
    t.year = std::move(year);
    t.title = std::move(title);
    return t;
}

} // namespace

TEST(LightboxRules, factsLineNamesTheKindFromTheFirstBytes)
{
    struct Case {
        QByteArray data;
        // Carries its own trailing separator, so an unknown kind is the empty string and leaves no
        // double separator in the line.
        QString kind;
    } cases[] = {
        {bytes({0xFF, 0xD8, 0xFF, 0xE0}), "JPEG embedded in the file · "},
        {bytes({0xFF, 0xD8, 0x00}), "JPEG embedded in the file · "}, // the third byte is not looked at
        {bytes({0x89, 0x50, 0x4E, 0x47, 0x00}), "PNG embedded in the file · "}, // nor the rest of the signature
        {bytes({0x89, 0x50, 0x4E}), ""}, // shorter than the pattern
        {bytes({0xFF}), ""},
        {QByteArray(), ""},
        {QByteArray("GIF89a..."), ""}, // the facts line names only JPEG and PNG
        {QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), ""},
    };
    for (const Case &c : cases) {
        // The picture is the same 2 × 1 for each case, so a difference in the kind can come from
        // the bytes alone.
        const std::optional<QString> facts = factsLine(blackPicture(2, 1), c.data);
        ASSERT_TRUE(facts) << c.data.toHex().toStdString();
        EXPECT_EQ(*facts, "2 × 1 · " + c.kind + TrackFormat::size(c.data.size())) << c.data.toHex().toStdString();
    }
}

TEST(LightboxRules, factsLineOfALargeJpeg)
{
    // Sizes count in thousands: 245,760 bytes are 245.76 KB and show as 246 KB. Counting by 1024
    // would give 240.
    const QByteArray data = bytes({0xFF, 0xD8, 0xFF}, 245'760);
    EXPECT_EQ(factsLine(blackPicture(1200, 1200), data), "1200 × 1200 · JPEG embedded in the file · 246 KB");
    EXPECT_EQ(TrackFormat::size(245'760), "246 KB") << "the byte count as files show it";
}

TEST(LightboxRules, factsLineLeavesOutAKindItDoesNotKnowAndNeedsPictureAndBytes)
{
    EXPECT_EQ(factsLine(blackPicture(600, 400), QByteArray("GIF89a", 6)), "600 × 400 · 6 bytes");
    EXPECT_EQ(factsLine(blackPicture(500, 500), bytes({0x89, 0x50, 0x4E, 0x47}, 1'500'000)),
              "500 × 500 · PNG embedded in the file · 1.5 MB");
    // Without a picture or without its bytes there is no facts line, which is not the same as an
    // empty one.
    EXPECT_EQ(factsLine(QImage(), QByteArray("x")), std::nullopt);
    EXPECT_EQ(factsLine(blackPicture(1, 1), std::nullopt), std::nullopt);
}

TEST(LightboxRules, theTrackBlockNamesTheAlbumElseTheTitle)
{
    // The order is album, then title tag, then file name. An empty album tag is passed over like
    // an absent one.
    EXPECT_EQ(title(trackOnAlbum("Late Hours", "Kess", "2024")), "Late Hours");
    EXPECT_EQ(title(trackOnAlbum(std::nullopt, "Kess")), "03 Night Drive (Extended Mix)") << "the file name without a title tag";
    EXPECT_EQ(title(trackOnAlbum(std::nullopt, {}, {}, "Night Drive")), "Night Drive");
    EXPECT_EQ(title(trackOnAlbum("", {}, {}, "Night Drive")), "Night Drive") << "an empty album tag names nothing";

    // The separator stands between two parts that are there. With one part missing it goes too,
    // and with neither the text is empty.
    EXPECT_EQ(subtitle(trackOnAlbum("A", "Kess", "2024")), "Kess · 2024");
    EXPECT_EQ(subtitle(trackOnAlbum("A", std::nullopt, "2024")), "2024");
    EXPECT_EQ(subtitle(trackOnAlbum("A", "Kess")), "Kess");
    EXPECT_EQ(subtitle(trackOnAlbum("A")), "");
    EXPECT_EQ(subtitle(trackOnAlbum("A", "<b>Kess</b> & Co")), "<b>Kess</b> & Co") << "tags are plain text";
}

TEST(LightboxRules, thePictureIsNamedForTheTrack)
{
    EXPECT_EQ(pictureLabel(trackOnAlbum("Late Hours")), "Cover art of Late Hours");
    EXPECT_EQ(pictureLabel(trackOnAlbum(std::nullopt, {}, {}, "Night Drive")), "Cover art of Night Drive");
    EXPECT_EQ(pictureLabel(std::nullopt), "Cover art of the track");
}

TEST(LightboxRules, proposedNameFromTheAlbumTitleOrCover)
{
    // The type, and with it the extension, comes from the bytes. The first two of a JPEG and the
    // first four of a PNG are enough.
    const PictureFile::SaveType jpeg = PictureFile::saveType(bytes({0xFF, 0xD8}));
    const PictureFile::SaveType png = PictureFile::saveType(bytes({0x89, 0x50, 0x4E, 0x47}));
    // A slash in a tag would split the name into folder and file, so it becomes a hyphen. The
    // leading dot below is dropped, since it would make a hidden file on Unix systems.
    EXPECT_EQ(proposedName(trackOnAlbum("Late/Hours"), png), "Late-Hours.png");
    EXPECT_EQ(proposedName(trackOnAlbum(std::nullopt, {}, {}, ".hidden"), jpeg), "hidden.jpg");
    EXPECT_EQ(proposedName(std::nullopt, jpeg), "Cover.jpg");
    EXPECT_EQ(proposedName(std::nullopt, png), "Cover.png");
}

} // namespace moravel::LightboxRules
