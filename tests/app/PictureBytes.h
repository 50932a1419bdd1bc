#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace moravel::test {

// A picture of one colour.
inline QImage filledPicture(int width, int height, QColor colour = QColor(40, 120, 200))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The bytes a file of the picture in `format` ("PNG", "JPEG", …) holds.
inline QByteArray encodedPicture(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray encodedPicture(int width, int height, const char *format, QColor colour = QColor(40, 120, 200))
{
    return encodedPicture(filledPicture(width, height, colour), format);
}

} // namespace moravel::test
