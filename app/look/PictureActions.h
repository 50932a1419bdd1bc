#pragma once

#include "app/look/FixedKeys.h"
#include "core/tags/PictureFile.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace moravel {

// What the views that copy and save an embedded picture share (the cover lightbox, the
// properties window's picture cards): the texts of their toasts and the save panel.
namespace PictureActions {

inline const QString copiedTitle = QStringLiteral("Copied the cover");
inline const QString copiedDetail = QStringLiteral("Paste it anywhere with ") + FixedKeys::paste();
inline const QString savedTitle = QStringLiteral("Saved the cover");
inline const QString saveFailedTitle = QStringLiteral("Couldn’t save the cover");

// The save panel for a picture's bytes: the standard file dialog in the user's Pictures
// folder, with the proposed name and the one type the file may have. A name that is taken is
// saved over only when the dialog's question about replacing it was answered yes. The chosen
// target, or none when cancelled. Runs the dialog modally on the main thread.
std::optional<PictureFile::Target> choose(QWidget *parent, const QString &proposedName,
                                          const PictureFile::SaveType &type);

// Writes the bytes to the target off the main thread (PictureFile::save); `done` is then called
// on the main thread with whether the file was written. It is called whatever became of the
// view that asked: the file was written or not.
void saveInBackground(QByteArray bytes, PictureFile::Target target, std::function<void(bool written)> done);

} // namespace PictureActions
} // namespace moravel
