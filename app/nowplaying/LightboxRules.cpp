/*
 * Builds the lightbox's texts from a picture, its bytes and a track. The functions hold no state;
 * the title made here also feeds the picture label and the proposed file name, so the three agree
 * on album before title.
 */
#include "app/nowplaying/LightboxRules.h"

#include "core/tracks/TrackFormat.h"

#include <QStringList>

namespace moravel::LightboxRules {

namespace {

const QString separator = QStringLiteral(" · ");

// A value a track has: present and not empty.
const QString *present(const std::optional<QString> &value)
{
    // Points into the caller's optional, without a copy, so the result is valid just as long as
    // that track is alive and unchanged.
    return value && !value->isEmpty() ? &*value : nullptr;
}

} // namespace

std::optional<QString> factsLine(const QImage &artwork, const std::optional<QByteArray> &data)
{
    if (artwork.isNull() || !data)
        return std::nullopt;
    QStringList parts;
    parts.append(QStringLiteral("%1 × %2").arg(artwork.width()).arg(artwork.height()));
    if (const std::optional<PictureFile::Kind> kind = PictureFile::kind(*data);
        kind == PictureFile::Kind::jpeg || kind == PictureFile::Kind::png)
        parts.append(PictureFile::kindName(*kind) + QStringLiteral(" embedded in the file"));
    // This is the length of the encoded bytes, not the memory the decoded picture takes.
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

QString proposedName(const std::optional<Track> &track, const PictureFile::SaveType &type)
{
    // With no track the empty name is passed on, and PictureFile chooses the fallback.
    return PictureFile::proposedName(track ? title(*track) : QString(), type);
}

} // namespace moravel::LightboxRules
