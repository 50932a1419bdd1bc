/*
 * Turns a picture's bytes into the image and the short texts a card displays, judging the kind by
 * the bytes alone.
 */
#include "app/properties/PictureCardRules.h"

#include "core/tags/PictureFile.h"
#include "core/tracks/TrackFormat.h"

namespace moravel::PictureCardRules {

QString kindName(const QByteArray &data)
{
    const std::optional<PictureFile::Kind> kind = PictureFile::kind(data);
    return kind ? PictureFile::kindName(*kind) : QStringLiteral("Image");
}

// Gives three lines for a decoded picture and two for bytes that did not decode, so the kind is
// not at a fixed index.
QStringList factLines(const QImage &decoded, const QByteArray &data)
{
    QStringList lines;
    if (!decoded.isNull())
        lines.append(QStringLiteral("%1 × %2").arg(decoded.width()).arg(decoded.height()));
    lines.append(kindName(data));
    lines.append(TrackFormat::size(data.size()));
    return lines;
}

QImage decoded(const QByteArray &data)
{
    return QImage::fromData(data);
}

} // namespace moravel::PictureCardRules
