#pragma once

#include <QByteArray>
#include <QImage>
#include <QUrl>

#include <optional>

class QMimeData;

namespace moravel {

// Cover bytes from what the user hands the tag editor: an image file chosen or dropped, or
// what the clipboard holds. A picture is known by its bytes, never by its name: JPEG and PNG
// bytes go in unchanged, any other image the image reader decodes becomes a JPEG at quality 90
// at its own pixel size, and anything else is no cover. Nothing over `sizeLimit` is read.
namespace CoverBytes {

// 50 MB.
inline constexpr qint64 sizeLimit = 50'000'000;

// The image as JPEG at quality 90; none for a null image or when encoding fails.
std::optional<QByteArray> jpegData(const QImage &image);
// The bytes unchanged when they are a JPEG or a PNG, else the image they decode to as a JPEG;
// none when they are over the limit or no image.
std::optional<QByteArray> fromBytes(const QByteArray &bytes);
// A local image file's cover: its size checked before a byte is read, then `fromBytes`. None
// when it is missing, unreadable, over the limit or no image. Blocking: off the main thread.
std::optional<QByteArray> artworkData(const QUrl &file);

// What the clipboard offers, taken on the main thread (where the clipboard is read) without
// reading any file or decoding: the first local file, PNG data within the limit, an image.
struct Pasted {
    std::optional<QUrl> file;
    std::optional<QByteArray> png;
    QImage image;
};
Pasted pasted(const QMimeData *data);
// The first of the three that gives a cover: the file as `artworkData`, the PNG data as
// `fromBytes`, the image as `jpegData`. Blocking: off the main thread.
std::optional<QByteArray> pastedArtwork(const Pasted &pasted);

} // namespace CoverBytes
} // namespace moravel
