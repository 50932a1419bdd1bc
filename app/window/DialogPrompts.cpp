#include "app/window/DialogPrompts.h"

#include "core/tracks/AudioFormats.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace moravel {

namespace {

// An open panel in which folders can be chosen as well as files: its Open button takes what is
// selected or typed, folders included; a double click still goes into a folder.
class OpenItemsDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    QStringList chosen;

    void accept() override
    {
        QStringList items;
        for (const QString &path : selectedFiles()) {
            if (QFileInfo::exists(path))
                items.append(path);
        }
        if (items.isEmpty())
            return; // a typed name that is not there
        chosen = items;
        QDialog::accept();
    }
};

} // namespace

QString DialogPrompts::audioFilter()
{
    QStringList patterns;
    for (const QString &extension : AudioFormats::extensions())
        patterns.append(QStringLiteral("*.") + extension);
    std::sort(patterns.begin(), patterns.end());
    return QStringLiteral("Audio files (%1)").arg(patterns.join(QLatin1Char(' ')));
}

std::optional<QUrl> DialogPrompts::chooseFolder(const FolderPanel &panel)
{
    QFileDialog dialog(m_window, panel.message);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::ReadOnly, !panel.canCreateFolders);
    if (!panel.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    if (panel.startingAt)
        dialog.setDirectoryUrl(*panel.startingAt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return dialog.selectedUrls().constFirst();
}

std::vector<QUrl> DialogPrompts::chooseItems(const OpenPanel &panel)
{
    OpenItemsDialog dialog(m_window, panel.message);
    // The panel of the toolkit itself, which can take folders and files at once.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(audioFilter());
    dialog.setOption(QFileDialog::ReadOnly);
    if (!panel.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    std::vector<QUrl> urls;
    for (const QString &path : dialog.chosen)
        urls.push_back(QUrl::fromLocalFile(path));
    return urls;
}

std::optional<OpenMode> DialogPrompts::askAddOrReplace(const AddOrReplaceAlert &alert)
{
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    // Both texts hold the names of what was opened: plain text, never markup.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton *add = box.addButton(alert.addButton, QMessageBox::AcceptRole);
    QPushButton *replace = box.addButton(alert.replaceButton, QMessageBox::DestructiveRole);
    box.addButton(alert.cancelButton, QMessageBox::RejectRole);
    box.setDefaultButton(add);
    box.exec();
    if (box.clickedButton() == add)
        return OpenMode::add;
    if (box.clickedButton() == replace)
        return OpenMode::replace;
    return std::nullopt;
}

} // namespace moravel
