/*
 * Puts each question in a modal dialog built for that one call and turns the answer into an
 * optional. Both methods block in exec() until the dialog closes, and an empty result means the
 * user chose nothing. The parent window is held weakly, so a dialog opened before it is set, or
 * after it is destroyed, has no parent.
 */
#include "app/DialogPrompts.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace moravel {

DialogPrompts::DialogPrompts(std::function<size_t()> trackCount)
    : m_trackCount(std::move(trackCount))
{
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

std::optional<OpenMode> DialogPrompts::askAddOrReplace(const QString &label)
{
    // Calling an empty std::function would throw, so a missing counter reads as 0 tracks.
    const size_t count = m_trackCount ? m_trackCount() : 0;
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("Add ") + label + QStringLiteral(" to the playlist?"));
    // The label is filled in last, so that a name containing "%1" is not taken for a marker by a
    // later arg().
    box.setInformativeText(QStringLiteral("The playlist has %1 %2. Replace it to start again with only %3.")
                               .arg(count)
                               .arg(count == 1 ? QStringLiteral("track") : QStringLiteral("tracks"))
                               .arg(label));
    // Both texts hold the names of what was opened: plain text, never markup.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton *add = box.addButton(QStringLiteral("Add to playlist"), QMessageBox::AcceptRole);
    QPushButton *replace = box.addButton(QStringLiteral("Replace playlist"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return picks the answer that keeps the current playlist.
    box.setDefaultButton(add);
    box.exec();
    if (box.clickedButton() == add)
        return OpenMode::add;
    if (box.clickedButton() == replace)
        return OpenMode::replace;
    // Cancel, and closing the box without an answer, both end here.
    return std::nullopt;
}

} // namespace moravel
