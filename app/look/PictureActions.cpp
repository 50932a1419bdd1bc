#include "app/look/PictureActions.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace moravel::PictureActions {

std::optional<PictureFile::Target> choose(QWidget *parent, const QString &proposedName, const PictureFile::SaveType &type)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(type.filter);
    dialog.setDefaultSuffix(type.extension);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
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

} // namespace moravel::PictureActions
