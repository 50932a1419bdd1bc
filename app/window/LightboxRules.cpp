/*
 * Works out the words and file details of a cover picture from a track and the picture's raw
 * bytes, with no changing state and nothing written to disk. The kind of picture is judged by its
 * leading bytes alone, not by a name or tag, and both kind lookups rest on the same prefix test.
 * The texts fall back from one tag to the next, and the proposed file name is the title text,
 * cleaned, with the extension of the kind found.
 */
#include "app/window/LightboxRules.h"

#include "core/tracks/TrackFormat.h"

#include <QStringList>

namespace moravel::LightboxRules {

namespace {

const QString separator = QStringLiteral(" · ");

// The length test comes before any byte is read, so short or empty data simply fails to match.
// With four bytes at offset 8, the data must hold at least 12.
bool startsWith(const QByteArray &data, std::initializer_list<unsigned char> pattern, qsizetype at = 0)
{
    if (data.size() < at + qsizetype(pattern.size()))
        return false;
    qsizetype i = at;
    for (unsigned char byte : pattern)
        if (static_cast<unsigned char>(data[i++]) != byte)
            return false;
    return true;
}

// A value a track has: present and not empty.
const QString *present(const std::optional<QString> &value)
{
    // Points into the track's own optional, so the result is good only while that track lives
    // unchanged.
    return value && !value->isEmpty() ? &*value : nullptr;
}

} // namespace

std::optional<PictureKind> pictureKind(const QByteArray &data)
{
    if (startsWith(data, {0xFF, 0xD8}))
        return PictureKind::jpeg;
    if (startsWith(data, {0x89, 0x50, 0x4E, 0x47}))
        return PictureKind::png;
    // GIF and WebP bytes end here too, so factsLine names no kind for them although saveType knows
    // both.
    return std::nullopt;
}

std::optional<QString> factsLine(const QImage &artwork, const std::optional<QByteArray> &data)
{
    if (artwork.isNull() || !data)
        return std::nullopt;
    QStringList parts;
    parts.append(QStringLiteral("%1 × %2").arg(artwork.width()).arg(artwork.height()));
    if (const auto kind = pictureKind(*data))
        parts.append((*kind == PictureKind::jpeg ? QStringLiteral("JPEG") : QStringLiteral("PNG"))
                     + QStringLiteral(" embedded in the file"));
    parts.append(TrackFormat::size(data->size()));
    return parts.join(separator);
}

QString title(const Track &track)
{
    if (const QString *album = present(track.album))
        return *album;
    return track.displayTitle();
}

QString subtitle(const Track &track)
{
    QStringList parts;
    if (const QString *artist = present(track.artist))
        parts.append(*artist);
    if (const QString *year = present(track.year))
        parts.append(*year);
    return parts.join(separator);
}

QString pictureLabel(const std::optional<Track> &track)
{
    return QStringLiteral("Cover art of ") + (track ? title(*track) : QStringLiteral("the track"));
}

SaveType saveType(const QByteArray &data)
{
    struct Known {
        std::initializer_list<unsigned char> pattern;
        qsizetype at;
        SaveType type;
    };
    static const SaveType jpeg{QStringLiteral("JPEG image"), QStringLiteral("jpg"), QStringLiteral("JPEG image (*.jpg *.jpeg)")};
    static const Known known[] = {
        {{0x89, 0x50, 0x4E, 0x47}, 0, {QStringLiteral("PNG image"), QStringLiteral("png"), QStringLiteral("PNG image (*.png)")}},
        {{'G', 'I', 'F', '8'}, 0, {QStringLiteral("GIF image"), QStringLiteral("gif"), QStringLiteral("GIF image (*.gif)")}},
        {{'W', 'E', 'B', 'P'}, 8, {QStringLiteral("WebP image"), QStringLiteral("webp"), QStringLiteral("WebP image (*.webp)")}},
        {{'I', 'I', '*', 0}, 0, {QStringLiteral("TIFF image"), QStringLiteral("tiff"), QStringLiteral("TIFF image (*.tiff *.tif)")}},
        {{'M', 'M', 0, '*'}, 0, {QStringLiteral("TIFF image"), QStringLiteral("tiff"), QStringLiteral("TIFF image (*.tiff *.tif)")}},
        {{'B', 'M'}, 0, {QStringLiteral("BMP image"), QStringLiteral("bmp"), QStringLiteral("BMP image (*.bmp)")}},
    };
    // For WebP, bytes 0 to 3 must be RIFF and 8 to 11 WEBP; other RIFF data matches no entry and
    // ends as JPEG.
    for (const Known &k : known) {
        // WebP sits in a RIFF container.
        if (k.at == 8 && !startsWith(data, {'R', 'I', 'F', 'F'}))
            continue;
        if (startsWith(data, k.pattern, k.at))
            return k.type;
    }
    return jpeg;
}

QString cleanFileName(const QString &name)
{
    QString cleaned = name;
    // Slashes go before the dots are counted: "/.front" becomes ".front" and then "front". The
    // other way round, the dot would be left leading.
    cleaned.remove(QLatin1Char('/'));
    cleaned.remove(QChar(u'\0'));
    qsizetype dots = 0;
    while (dots < cleaned.size() && cleaned[dots] == QLatin1Char('.'))
        ++dots;
    cleaned.remove(0, dots);
    return cleaned.isEmpty() ? QStringLiteral("Cover") : cleaned;
}

QString proposedName(const std::optional<Track> &track, const SaveType &type)
{
    const QString base = track ? title(*track) : QStringLiteral("Cover");
    return cleanFileName(base) + QLatin1Char('.') + type.extension;
}

} // namespace moravel::LightboxRules
