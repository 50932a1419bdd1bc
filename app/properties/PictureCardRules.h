#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace moravel {

// What a picture card says about one embedded picture, as plain functions.
namespace PictureCardRules {

// The kind its bytes tell ("JPEG", "PNG", "GIF", "BMP", "WebP", "TIFF"), else "Image".
QString kindName(const QByteArray &data);

// The fact lines under the title: the decoded picture's pixel size ("1200 × 1200", left out
// when the bytes did not decode), the kind and the byte size ("246 KB").
QStringList factLines(const QImage &decoded, const QByteArray &data);

// The picture's bytes decoded, or a null image when they are not an image this desktop reads.
QImage decoded(const QByteArray &data);

} // namespace PictureCardRules
} // namespace moravel
