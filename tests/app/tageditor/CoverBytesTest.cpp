// Covers from image files and the clipboard: known by their bytes, never by their names;
// JPEG and PNG kept byte for byte, other images turned into JPEG, anything else no cover, and
// nothing read past the size limit.
#include "app/tageditor/CoverBytes.h"

#include "tests/app/PictureBytes.h"
#include "tests/support/TempFolder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace moravel;
using namespace moravel::test;

namespace {

// Width and height differ, so a cover with its sides swapped would be noticed.
QByteArray encodedCover(const char *format, int width = 40, int height = 30)
{
    return test::encodedPicture(width, height, format, QColor(200, 40, 90));
}

// Looks only at the three bytes that open a JPEG; no value at all counts as no JPEG.
bool isJpeg(const std::optional<QByteArray> &bytes)
{
    return bytes && bytes->startsWith("\xFF\xD8\xFF");
}

// Decodes the bytes to get the size, so bytes that are no picture fail the comparison too.
QSize sizeOf(const QByteArray &bytes)
{
    return QImage::fromData(bytes).size();
}

} // namespace

TEST(CoverBytes, imageFilesAreKnownByTheirBytes)
{
    TempFolder dir;
    const QByteArray jpeg = encodedCover("JPEG"), png = encodedCover("PNG"), bmp = encodedCover("BMP");
    struct Case {
        const char *name;
        QByteArray bytes;
        enum { unchanged, asJpeg, none } expected;
    };
    // Names and contents disagree on purpose: a JPEG called .png must come back unchanged, and a
    // BMP called .jpg must still be converted. The BMP cut to 20 bytes keeps its opening signature
    // but has no pixels, so a matching start alone is not enough for an image that needs
    // converting.
    const Case cases[] = {
        {"cover.jpg", jpeg, Case::unchanged},
        {"jpeg named.png", jpeg, Case::unchanged},
        {"png named.jpg", png, Case::unchanged},
        {"no extension", png, Case::unchanged},
        {"cover.bmp", bmp, Case::asJpeg},
        {"bmp named.jpg", bmp, Case::asJpeg},
        {"text.png", "not a picture at all", Case::none},
        {"empty.jpg", "", Case::none},
        {"cut short.bmp", bmp.left(20), Case::none},
    };
    for (const Case &c : cases) {
        const std::optional<QByteArray> cover = CoverBytes::artworkData(QUrl::fromLocalFile(dir.write(c.name, c.bytes)));
        switch (c.expected) {
        case Case::unchanged:
            EXPECT_EQ(cover, c.bytes) << c.name;
            break;
        case Case::asJpeg:
            // The assertion has to come before the value is dereferenced; when it fails, it ends
            // the whole test, including the remaining cases.
            ASSERT_TRUE(isJpeg(cover)) << c.name;
            EXPECT_EQ(sizeOf(*cover), QSize(40, 30)) << c.name << ": at its own pixel size";
            break;
        case Case::none:
            EXPECT_EQ(cover, std::nullopt) << c.name;
            break;
        }
    }
    EXPECT_EQ(CoverBytes::artworkData(dir.url("missing.jpg")), std::nullopt);
    EXPECT_EQ(CoverBytes::artworkData(dir.url()), std::nullopt) << "a folder";
}

TEST(CoverBytes, aFileOverTheLimitIsNotRead)
{
    TempFolder dir;
    // A JPEG's first bytes, then a hole up to one byte over the limit (no disk is used).
    const QString path = dir.write("huge.jpg", "\xFF\xD8\xFF\xE0");
    {
        // The inner scope closes the file before the cover is read from it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(CoverBytes::sizeLimit + 1));
    }
    EXPECT_EQ(CoverBytes::artworkData(QUrl::fromLocalFile(path)), std::nullopt);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Shrinking by one byte puts the file exactly at the limit, which is still accepted. Four
        // bytes followed by a hole are no complete picture, so getting the full size back also
        // shows that a JPEG is passed on by its first bytes, without being decoded.
        ASSERT_TRUE(f.resize(CoverBytes::sizeLimit));
    }
    const auto atTheLimit = CoverBytes::artworkData(QUrl::fromLocalFile(path));
    ASSERT_TRUE(atTheLimit);
    EXPECT_EQ(atTheLimit->size(), CoverBytes::sizeLimit);
}

TEST(CoverBytes, theClipboardIsTriedFileThenPngThenImage)
{
    TempFolder dir;
    const QByteArray jpeg = encodedCover("JPEG"), png = encodedCover("PNG");
    const QString jpegFile = dir.write("copied.jpg", jpeg);
    const QString textFile = dir.write("notes.png", "just text");
    // The size of 12 by 8 differs from the 40 by 30 of the encoded covers, so the result reveals
    // which source was used.
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);

    // Runs both steps on fresh clipboard data. The data is gone when the lambda returns, so the
    // result must own its bytes.
    const auto paste = [](const std::function<void(QMimeData &)> &fill) {
        QMimeData data;
        fill(data);
        return CoverBytes::pastedArtwork(CoverBytes::pasted(&data));
    };
    EXPECT_EQ(paste([&](QMimeData &d) { d.setUrls({QUrl::fromLocalFile(jpegFile)}); }), jpeg);
    // A file that gives nothing falls through to the PNG data.
    EXPECT_EQ(paste([&](QMimeData &d) {
                  // The copied file has a picture's name but holds text, so it is turned down for
                  // its contents.
                  d.setUrls({QUrl::fromLocalFile(textFile)});
                  d.setData("image/png", png);
              }),
              png);
    // Only remote URLs: the image is taken.
    const auto fromImage = paste([&](QMimeData &d) {
        d.setUrls({QUrl("https://example.com/cover.jpg")});
        d.setImageData(image);
    });
    ASSERT_TRUE(isJpeg(fromImage));
    EXPECT_EQ(sizeOf(*fromImage), QSize(12, 8));
    EXPECT_EQ(paste([](QMimeData &) {}), std::nullopt);
    // Having no clipboard data at all is allowed and gives no cover.
    EXPECT_EQ(CoverBytes::pastedArtwork(CoverBytes::pasted(nullptr)), std::nullopt);
    // PNG data that is no picture is no cover.
    EXPECT_EQ(paste([](QMimeData &d) { d.setData("image/png", "garbage"); }), std::nullopt);
}

TEST(CoverBytes, jpegDataOfAnImage)
{
    // The source format has an alpha channel, which JPEG cannot store, so this also covers
    // converting such an image. A null image has nothing to encode and gives no value, not empty
    // bytes.
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const auto bytes = CoverBytes::jpegData(image);
    ASSERT_TRUE(isJpeg(bytes));
    EXPECT_EQ(sizeOf(*bytes), QSize(7, 5));
    EXPECT_EQ(CoverBytes::jpegData(QImage()), std::nullopt);
}
