#pragma once

#include "app/look/FixedKeys.h"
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

// The picture kind its first bytes tell: FF D8 is JPEG, 89 50 4E 47 is PNG; none otherwise,
// also for data shorter than the pattern.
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

// The file the picture's bytes are saved as: the kind of image its bytes are, with its own
// extension; JPEG for bytes of no kind known.
struct SaveType {
    // "JPEG image"
    QString name;
    // "jpg", without the dot.
    QString extension;
    // The name filter of the save panel: "JPEG image (*.jpg *.jpeg)".
    QString filter;

    friend bool operator==(const SaveType &, const SaveType &) = default;
};
SaveType saveType(const QByteArray &data);

// A name made from a tag as one file name: without "/" and NUL, without leading dots;
// "Cover" when nothing is left.
QString cleanFileName(const QString &name);
// The album, else the title, else "Cover"; cleaned; with the type's extension.
QString proposedName(const std::optional<Track> &track, const SaveType &type);

// The toasts.
inline const QString copiedTitle = QStringLiteral("Copied the cover");
inline const QString copiedDetail = QStringLiteral("Paste it anywhere with ") + FixedKeys::paste();
inline const QString savedTitle = QStringLiteral("Saved the cover");
inline const QString saveFailedTitle = QStringLiteral("Couldn’t save the cover");

} // namespace LightboxRules
} // namespace moravel
