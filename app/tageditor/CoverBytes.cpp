/*
 * Turns a file, raw bytes or clipboard contents into cover bytes, with an empty optional for
 * whatever gives none. Files and clipboard PNG data pass through fromBytes, which returns JPEG and
 * PNG as they are and decodes the rest; decoded and clipboard images end in jpegData. Clipboard
 * use has two steps: pasted collects the offers cheaply, then pastedArtwork does the slow work.
 */
#include "app/tageditor/CoverBytes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>

namespace moravel::CoverBytes {

namespace {

bool isJpeg(const QByteArray &bytes)
{
    // Only the leading signature is compared; nothing is decoded.
    return bytes.startsWith("\xFF\xD8\xFF");
}

bool isPng(const QByteArray &bytes)
{
    // The eight-byte PNG signature holds no zero byte, so a plain string literal can carry it
    // whole.
    return bytes.startsWith("\x89PNG\r\n\x1A\n");
}

} // namespace

std::optional<QByteArray> jpegData(const QImage &image)
{
    if (image.isNull() || image.sizeInBytes() > sizeLimit)
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> fromBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > sizeLimit)
        return std::nullopt;
    if (isJpeg(bytes) || isPng(bytes))
        return bytes;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The buffer has no file name to go by, so the format is found from the bytes.
    reader.setDecideFormatFromContent(true);
    // The pixels an image of the limit's size may unpack to, at most.
    reader.setAllocationLimit(int(4 * sizeLimit / (1024 * 1024)));
    const QImage image = reader.read();
    // A failed read gives a null image, which jpegData turns into no cover.
    return jpegData(image);
}

std::optional<QByteArray> artworkData(const QUrl &file)
{
    if (!file.isLocalFile())
        return std::nullopt;
    QFile f(file.toLocalFile());
    if (!f.open(QIODevice::ReadOnly) || QFileInfo(f).isDir())
        return std::nullopt;
    if (f.size() > sizeLimit)
        return std::nullopt;
    // A file that grows while it is read is still read no further than the limit.
    const QByteArray bytes = f.read(sizeLimit + 1);
    // The one byte beyond the limit lets fromBytes notice a file that has grown and refuse it,
    // rather than accept a cut-off picture.
    return fromBytes(bytes);
}

Pasted pasted(const QMimeData *data)
{
    Pasted found;
    if (!data)
        return found;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile()) {
            found.file = url;
            // Later files are ignored, even if this one turns out to be no picture.
            break;
        }
    }
    if (data->hasFormat(QStringLiteral("image/png"))) {
        const QByteArray png = data->data(QStringLiteral("image/png"));
        if (!png.isEmpty() && png.size() <= sizeLimit)
            found.png = png;
    }
    // The image is fetched only without usable PNG data, so an empty or oversized PNG falls back
    // to it.
    if (!found.png && data->hasImage())
        found.image = qvariant_cast<QImage>(data->imageData());
    return found;
}

std::optional<QByteArray> pastedArtwork(const Pasted &pasted)
{
    // A source that gives no cover does not end the search; the next one is tried.
    if (pasted.file)
        if (auto bytes = artworkData(*pasted.file))
            return bytes;
    if (pasted.png)
        if (auto bytes = fromBytes(*pasted.png))
            return bytes;
    // With no image on offer this one is null, and the result is none.
    return jpegData(pasted.image);
}

} // namespace moravel::CoverBytes
