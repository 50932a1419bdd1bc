/*
 * Saving a picture takes two steps that the caller joins: a modal dialog yields a target, and a
 * pool thread then writes the bytes to it. The target carries the path together with whether a
 * file was there when it was chosen. The outcome comes back as a single flag, without the reason
 * for a failure.
 */
#include "app/look/PictureActions.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThreadPool>

#include <exception>

namespace moravel::PictureActions {

std::optional<PictureFile::Target> choose(QWidget *parent, const QString &proposedName, const PictureFile::SaveType &type)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(type.filter);
    dialog.setDefaultSuffix(type.extension);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Without an existing Pictures folder the dialog keeps its own starting directory.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        dialog.setDirectory(pictures);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().first();
    // The dialog asks before it accepts a name that is taken; a name taken only after that
    // answer is never saved over.
    return PictureFile::Target{path, QFileInfo(path).exists()};
}

void saveInBackground(QByteArray bytes, PictureFile::Target target, std::function<void(bool written)> done)
{
    QThreadPool::globalInstance()->start([bytes = std::move(bytes), target = std::move(target), done = std::move(done)] {
        bool written = true;
        // An exception must not escape the pool's task, so a failed save becomes a false flag
        // here.
        try {
            PictureFile::save(bytes, target);
        } catch (const std::exception &) {
            written = false;
        }
        // Queued to the application object, so `done` runs later from the main thread's event
        // loop. It must not be empty, and has to check for itself that a widget it uses still
        // exists.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done, written] { done(written); }, Qt::QueuedConnection);
    });
}

} // namespace moravel::PictureActions
