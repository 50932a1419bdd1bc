#include "app/tracklist/CoverThumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace moravel::CoverThumbnail {

namespace {

// Formats a cover may come in; vector formats (which can reference and render anything) and
// everything else the reader might recognise are not read.
bool isCoverFormat(const QByteArray &format)
{
    static const QSet<QByteArray> formats = {"jpeg", "jpg", "png", "gif", "bmp", "webp", "tiff", "tif", "heic", "heif"};
    return formats.contains(format.toLower());
}

} // namespace

QSize thumbnailSize(QSize source, int pixels)
{
    if (source.width() <= 0 || source.height() <= 0 || pixels < 1)
        return {};
    const int longer = std::max(source.width(), source.height());
    if (longer <= pixels)
        return source;
    const double scale = double(pixels) / longer;
    return QSize(std::max(1, int(std::lround(source.width() * scale))),
                 std::max(1, int(std::lround(source.height() * scale))));
}

bool isAcceptableSize(QSize source, const Limits &limits)
{
    return source.width() > 0 && source.height() > 0 && source.width() <= limits.largestSide &&
           source.height() <= limits.largestSide && qint64(source.width()) * source.height() <= limits.largestArea;
}

QImage decode(const QByteArray &bytes, int pixels, const Limits &limits)
{
    if (bytes.isEmpty() || pixels < 1)
        return {};
    pixels = std::min(pixels, largestThumbnail);
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(limits.allocationMB);
    reader.setAutoTransform(true);
    if (!isCoverFormat(reader.format()))
        return {};
    // The header tells the size for the usual formats; a picture that will not say is read
    // whole, within the allocation limit, and checked afterwards.
    const QSize source = reader.size();
    if (source.isValid()) {
        if (!isAcceptableSize(source, limits))
            return {};
        // JPEG pictures decode straight at a reduced scale; others are scaled after reading.
        const QSize target = thumbnailSize(source, pixels);
        if (target != source) {
            reader.setScaledSize(target);
            reader.setQuality(100);
        }
    }
    QImage image = reader.read();
    if (image.isNull() || !isAcceptableSize(image.size(), limits))
        return {};
    const QSize target = thumbnailSize(image.size(), pixels);
    if (image.size() != target)
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The list draws it many times: in the format painting takes without converting.
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    return image;
}

} // namespace moravel::CoverThumbnail
