// Cover thumbnails from untrusted bytes: the size they come out at, the picture's orientation,
// and pictures that are refused before they can cost much.
#include "app/tracklist/CoverThumbnail.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace moravel;

namespace {

// The transform is handed to the writer as a mark on the picture, not applied to `image` here. For
// JPEG, Qt stores it as metadata, so the pixels stay as they were and a reader has to turn them.
QByteArray encoded(const QImage &image, const char *format,
                   QImageIOHandler::Transformations transform = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transform);
    // EXPECT because gtest's ASSERT macros work only in functions returning void. After a failed
    // write the test goes on with whatever bytes there are.
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// A new QImage holds uninitialised pixels until `fill`. The alpha of `colour` lasts only in a
// format that has an alpha channel, which the default has not.
QImage filled(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// A picture whose left half is red and right half blue, to see which way it ends up.
QImage halves(int width, int height)
{
    QImage image = filled(width, height, Qt::red);
    // The right part takes width − width / 2, so an odd width leaves no column unpainted. The
    // temporary painter ends with this statement, before the image is returned.
    QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

// The header of an uncompressed 24-bit BMP of the size, without its pixels.
QByteArray bmpHeader(qint32 width, qint32 height)
{
    QByteArray bytes(54, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bytes.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // BMP rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes, and (30 + 3) & ~3
    // gives 32.
    const quint32 rowBytes = (quint32(width) * 3 + 3) & ~3u;
    put32(2, 54 + rowBytes * quint32(height));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 24);
    return bytes;
}

TEST(CoverThumbnailTest, keepsProportionsAndNeverScalesUp)
{
    struct Case {
        QSize source;
        int pixels;
        QSize expected;
    };
    // The expected `{}` is an invalid QSize (−1 × −1), the answer when the source is empty or no
    // pixels are asked for. 1 × 5000 at 80 would be a fraction of a pixel wide, so the short side
    // is held at 1.
    const Case cases[] = {
        {{1200, 1200}, 240, {240, 240}}, {{3000, 1500}, 240, {240, 120}}, {{1500, 3000}, 160, {80, 160}},
        {{100, 50}, 240, {100, 50}},     {{240, 240}, 240, {240, 240}},   {{1, 5000}, 80, {1, 80}},
        {{0, 100}, 240, {}},             {{100, 100}, 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CoverThumbnail::thumbnailSize(c.source, c.pixels), c.expected) << c.source.width() << "x" << c.source.height();
}

TEST(CoverThumbnailTest, decodesAJpegAtTheWantedSize)
{
    const QImage thumbnail = CoverThumbnail::decode(encoded(filled(1200, 1200, QColor(200, 30, 40)), "jpeg"), 240);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.size(), QSize(240, 240));
    EXPECT_EQ(CoverThumbnail::cost(thumbnail), 240 * 240 * 4);
    const QColor centre = thumbnail.pixelColor(120, 120);
    // JPEG is lossy, so the colour is compared within 8 steps.
    EXPECT_NEAR(centre.red(), 200, 8);
    EXPECT_NEAR(centre.green(), 30, 8);
    EXPECT_NEAR(centre.blue(), 40, 8);
}

TEST(CoverThumbnailTest, aSmallPictureKeepsItsSizeAndItsAlpha)
{
    // At 100 × 60 the picture already fits in 240 and is not scaled. Its ARGB32 pixels still come
    // back premultiplied, with the alpha of 128 unchanged.
    const QImage thumbnail = CoverThumbnail::decode(
        encoded(filled(100, 60, QColor(0, 0, 255, 128), QImage::Format_ARGB32), "png"), 240);
    EXPECT_EQ(thumbnail.size(), QSize(100, 60));
    EXPECT_EQ(thumbnail.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(thumbnail.pixelColor(50, 30).alpha(), 128);
}

TEST(CoverThumbnailTest, takesThePicturesOrientation)
{
    // Stored 400 × 200 with red on the left, marked as turned a quarter clockwise: shown, it
    // stands upright with red at the top.
    const QImage thumbnail =
        CoverThumbnail::decode(encoded(halves(400, 200), "jpeg", QImageIOHandler::TransformationRotate90), 160);
    // The size is fitted after turning: 400 × 200 becomes 200 × 400, and its longer side of 400
    // shrinks to 160. The samples at y 20 and 140 keep clear of the colour border at 80, where
    // scaling and JPEG blur the halves.
    ASSERT_EQ(thumbnail.size(), QSize(80, 160));
    EXPECT_GT(thumbnail.pixelColor(40, 20).red(), 200);
    EXPECT_GT(thumbnail.pixelColor(40, 140).blue(), 200);
}

TEST(CoverThumbnailTest, asksNoMoreThanTheLargestThumbnail)
{
    // The source has to be larger than the largest thumbnail, since nothing is scaled up and a
    // small picture would not reach the limit.
    const QImage thumbnail = CoverThumbnail::decode(encoded(filled(3000, 1500, Qt::green), "png"), 100000);
    EXPECT_EQ(thumbnail.size(), QSize(CoverThumbnail::largestThumbnail, CoverThumbnail::largestThumbnail / 2));
}

TEST(CoverThumbnailTest, refusesWhatIsNoRasterPicture)
{
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                           "<rect width=\"100\" height=\"100\" fill=\"red\"/></svg>";
    EXPECT_TRUE(CoverThumbnail::decode(svg, 240).isNull());
    EXPECT_TRUE(CoverThumbnail::decode("not a picture at all", 240).isNull());
    EXPECT_TRUE(CoverThumbnail::decode({}, 240).isNull());
    // Forty bytes hold the PNG signature and the header chunk (8 + 25 = 33), so the size can be
    // read, but no pixel data follows.
    EXPECT_TRUE(CoverThumbnail::decode(encoded(filled(10, 10, Qt::red), "png").left(40), 240).isNull());
}

TEST(CoverThumbnailTest, refusesPicturesTooLargeBeforeDecodingThem)
{
    // A few dozen bytes claiming a picture of 40,000 × 40,000 pixels.
    EXPECT_TRUE(CoverThumbnail::decode(bmpHeader(40000, 40000), 240).isNull());
    EXPECT_TRUE(CoverThumbnail::decode(bmpHeader(20000, 10), 240).isNull());

    // The same picture decodes under the default limits, so the refusals below come from the one
    // limit each call lowers: 300 exceeds a side of 250, and 300 × 200 = 60,000 exceeds an area of
    // 50,000.
    const QByteArray picture = encoded(filled(300, 200, Qt::red), "png");
    EXPECT_FALSE(CoverThumbnail::decode(picture, 240).isNull());
    EXPECT_TRUE(CoverThumbnail::decode(picture, 240, {.largestSide = 250}).isNull());
    EXPECT_TRUE(CoverThumbnail::decode(picture, 240, {.largestArea = 50'000}).isNull());
}

TEST(CoverThumbnailTest, theReaderAllocatesNoMoreThanItsLimit)
{
    // 2000 × 2000 pixels need about 16 MB once decoded, whatever the size of the file.
    const QByteArray picture = encoded(filled(2000, 2000, Qt::red), "bmp");
    EXPECT_FALSE(CoverThumbnail::decode(picture, 240, {.allocationMB = 64}).isNull());
    EXPECT_TRUE(CoverThumbnail::decode(picture, 240, {.allocationMB = 8}).isNull());
}

} // namespace
