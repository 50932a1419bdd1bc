#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace moravel {

// A picture as a file of its own: what kind of image its bytes are, the name it is offered
// under, and writing the bytes out unchanged. Shared by every view that saves an embedded
// picture (the cover lightbox, the properties window's picture cards).
namespace PictureFile {

// The kinds told by their first bytes: FF D8 JPEG; 89 50 4E 47 PNG; "GIF8" GIF; "BM" BMP;
// "RIFF", four bytes, "WEBP" WebP; "II*\0" or "MM\0*" TIFF. Data shorter than a pattern does
// not match it.
enum class Kind { jpeg, png, gif, bmp, webp, tiff };
std::optional<Kind> kind(const QByteArray &data);

// "JPEG", "PNG", "GIF", "BMP", "WebP", "TIFF".
QString kindName(Kind kind);

// The file the bytes are saved as: its own kind with its own extension; JPEG for bytes of no
// kind known.
struct SaveType {
    // "JPEG image"
    QString name;
    // "jpg", without the dot.
    QString extension;
    // The name filter of a save panel: "JPEG image (*.jpg *.jpeg)".
    QString filter;

    friend bool operator==(const SaveType &, const SaveType &) = default;
};
SaveType saveType(const QByteArray &data);

// A tag made into one file name: "/", ":" and "\" become "-", NUL goes, spaces at either end
// and leading dots go (no hidden file); "Cover" when nothing is left.
QString cleanedName(const QString &name);
// The cleaned `base` with the type's extension: "Late Hours.jpg".
QString proposedName(const QString &base, const SaveType &type);

// Where a save goes: the path, and whether the user agreed to replace a file already there
// (a save panel asked). Without that agreement nothing that is there is ever replaced.
struct Target {
    QString path;
    bool replaces = false;

    friend bool operator==(const Target &, const Target &) = default;
};

// Writes `data` unchanged to the target, whole or not at all: through a hidden temporary
// file in the same folder that then takes the name. A name that is taken fails with EEXIST
// unless the target replaces. Throws SystemError; nothing is left behind on failure. Blocks
// on the disk: call it off the main thread.
void save(const QByteArray &data, const Target &target);

} // namespace PictureFile
} // namespace moravel
