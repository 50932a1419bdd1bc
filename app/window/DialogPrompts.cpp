#include "app/window/DialogPrompts.h"

#include "core/tracks/AudioFormats.h"
#include "platform/FolderListing.h"
#include "platform/LocalPath.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>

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

// The toolkit's panel leaves out names that are not UTF-8, which it cannot read back: a line
// under its list says how many the folder shown holds and how to open them, so that none goes
// missing without a word. Counted off the main thread; the answer for the folder shown last
// wins. Nothing for the desktop's own panel, which has no such list and shows them itself.
void noteUnlistedNames(QFileDialog &dialog)
{
    auto *layout = qobject_cast<QGridLayout *>(dialog.layout());
    if (!layout)
        return;
    auto *note = new QLabel(&dialog);
    note->setObjectName(QStringLiteral("unlistedNames"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->hide();
    layout->addWidget(note, layout->rowCount(), 0, 1, layout->columnCount());
    auto asked = std::make_shared<std::atomic<int>>(0);
    const auto look = [note = QPointer<QLabel>(note), asked](const QString &folder) {
        const int question = ++*asked;
        QThreadPool::globalInstance()->start([note, asked, folder, question] {
            const int count = DialogPrompts::unlistedNames(folder);
            QMetaObject::invokeMethod(
                qApp,
                [note, asked, count, question] {
                    if (!note || question != *asked)
                        return;
                    note->setText(count > 0 ? DialogPrompts::unlistedNamesText(count) : QString());
                    note->setVisible(count > 0);
                },
                Qt::QueuedConnection);
        });
    };
    // Every way to another folder (a double click, the path field, the side bar) goes through
    // the panel's model.
    if (auto *model = dialog.findChild<QFileSystemModel *>())
        QObject::connect(model, &QFileSystemModel::rootPathChanged, note, look);
    look(dialog.directory().absolutePath());
}

} // namespace

int DialogPrompts::unlistedNames(const QString &folder)
{
    int count = 0;
    int error = 0;
    for (const QByteArray &name : FolderListing::names(LocalPath::encode(folder), error)) {
        if (!name.startsWith('.') && LocalPath::holdsUndecodable(LocalPath::decode(name)))
            ++count;
    }
    return count;
}

QString DialogPrompts::unlistedNamesText(int count)
{
    if (count == 1)
        return QStringLiteral("One item here isn’t shown: its name isn’t UTF-8. Open this folder to play it, or "
                              "drop it on the window.");
    return QStringLiteral("%1 items here aren’t shown: their names aren’t UTF-8. Open this folder to play them, or "
                          "drop them on the window.")
        .arg(count);
}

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
    noteUnlistedNames(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    return LocalPath::inProgramForm(dialog.selectedUrls().constFirst());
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
    noteUnlistedNames(dialog);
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
