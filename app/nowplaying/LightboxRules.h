#pragma once

#include "core/tags/PictureFile.h"
#include "core/tracks/Track.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace moravel {

// What the cover lightbox shows, as plain functions: its texts, the facts line of the picture,
// and the name its picture is offered under. The kind of picture, the saved file's type and
// the clean name are PictureFile's, as for every view that saves a picture. The lightbox view
// only lays these out.
namespace LightboxRules {

// "1200 × 1200 · JPEG embedded in the file · 245 KB": the picture's pixel size, its kind
// (named only for JPEG and PNG, as PictureFile tells them by their first bytes) and its size
// in bytes; none unless there is both a picture and its bytes.
std::optional<QString> factsLine(const QImage &artwork, const std::optional<QByteArray> &data);

// The track block: the album, else the title; then artist and year, those present, joined
// by " · " (empty when neither is).
QString title(const Track &track);
QString subtitle(const Track &track);
// "Cover art of " and the album, else the title, else "the track" with no playing track.
QString pictureLabel(const std::optional<Track> &track);

// The album, else the title, else "Cover", as one clean file name with the type's extension
// (PictureFile::proposedName).
QString proposedName(const std::optional<Track> &track, const PictureFile::SaveType &type);

} // namespace LightboxRules
} // namespace moravel
