#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace moravel {

// Album covers as the track list draws them: a small image decoded from a cover file's bytes at
// the size the list needs, never at the picture's own size. The bytes come from files and tags
// (AlbumCover), so they are untrusted: only raster formats are read, a picture with absurd
// dimensions is refused before it is decoded, and the reader may allocate no more than
// `Limits::allocationMB`, so a small file that claims a huge picture (a decompression bomb)
// gives no cover instead of exhausting memory.
//
// Any thread: decoding blocks, so the list calls it on a worker.
namespace CoverThumbnail {

// What a cover picture may be.
struct Limits {
    // What the image reader may allocate for one picture, in megabytes.
    int allocationMB = 256;
    // Pictures with a longer side, or more pixels, are not covers.
    int largestSide = 16384;
    qint64 largestArea = 100'000'000;
};

// No list asks for more; a larger request is held to it.
inline constexpr int largestThumbnail = 1024;

// The size of the thumbnail of a picture of `source` for `pixels`: the picture scaled down,
// keeping its proportions, until its longer side is `pixels`; a smaller picture keeps its size
// (covers are not scaled up). Empty for an empty source or a size below 1.
QSize thumbnailSize(QSize source, int pixels);

// Whether a picture of that size may be decoded at all.
bool isAcceptableSize(QSize source, const Limits &limits = {});

// The thumbnail of the picture in `bytes` whose longer side is at most `pixels` (kept within
// `largestThumbnail`), turned the way the picture's orientation says; a null image when the
// bytes are no picture this reader may read, or when the picture is refused.
QImage decode(const QByteArray &bytes, int pixels, const Limits &limits = {});

// What a thumbnail costs in the cover cache: 4 bytes per pixel.
inline qint64 cost(const QImage &image)
{
    return qint64(image.width()) * image.height() * 4;
}

} // namespace CoverThumbnail

} // namespace moravel
