#pragma once

#include "core/tags/PictureFile.h"
#include "core/tracks/Track.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace moravel {

// What the cover lightbox shows and does, as plain functions: its texts, the facts line of
// the picture, and how the picture is saved (the kind of file, its proposed name). The
// lightbox view only lays these out.
namespace LightboxRules {

// The picture kind the facts line names: JPEG or PNG as PictureFile tells them; none for
// every other kind.
enum class PictureKind { jpeg, png };
std::optional<PictureKind> pictureKind(const QByteArray &data);

// "1200 × 1200 · JPEG embedded in the file · 245 KB": the picture's pixel size, its kind
// (left out when unknown) and its size in bytes; none unless there is both a picture and its
// bytes.
std::optional<QString> factsLine(const QImage &artwork, const std::optional<QByteArray> &data);

// The track block: the album, else the title; then artist and year, those present, joined
// by " · " (empty when neither is).
QString title(const Track &track);
QString subtitle(const Track &track);
// "Cover art of " and the album, else the title, else "the track" with no playing track.
QString pictureLabel(const std::optional<Track> &track);

// The file the picture's bytes are saved as (PictureFile::saveType).
using SaveType = PictureFile::SaveType;
// The album, else the title, else "Cover", as one clean file name (PictureFile::cleanedName)
// with the type's extension.
QString proposedName(const std::optional<Track> &track, const SaveType &type);

} // namespace LightboxRules
} // namespace moravel
