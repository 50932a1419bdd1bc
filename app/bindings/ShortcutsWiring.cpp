/*
 * Builds the shortcut editor from a value of callbacks, so that the pane itself needs neither the
 * session nor the desktop's dialogs. Edits go into the session through storeBindings, and the
 * session's change signal brings the bindings back to the pane. The dialogs run modally inside
 * their callbacks and return the answer directly.
 */
#include "app/bindings/ShortcutsWiring.h"

#include "app/shortcuts/ShortcutsPane.h"
#include "session/PlayerSession.h"
#include "session/ToastCenter.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace moravel {

namespace {

const QString jsonFiles = QStringLiteral("JSON files (*.json)");

// Returns the chosen path, or nothing when the dialog is cancelled. The proposed name counts only
// when saving.
std::optional<QString> chooseFile(QWidget *parent, QFileDialog::AcceptMode mode, const QString &proposedName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    dialog.setNameFilter(jsonFiles);
    // A name typed without an ending gets this one: "keys" becomes "keys.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (mode == QFileDialog::AcceptOpen) {
        dialog.setWindowTitle(QStringLiteral("Import Shortcuts"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDirectory(QDir::homePath());
    } else {
        dialog.setWindowTitle(QStringLiteral("Export Shortcuts"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDirectory(QDir::homePath());
        dialog.selectFile(proposedName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

ShortcutsPane *makeShortcutsPane(PlayerSession &session, QWidget *parent)
{
    // The dialogs open over the pane, which exists only once the value is made.
    auto pane = std::make_shared<QPointer<QWidget>>();

    // The callbacks share one holder for the pane, filled in after the pane is made from this
    // value. It is a guarded pointer, so a dialog asked for without a pane simply has no parent.
    ShortcutsPaneValue value;
    value.bindings = session.keyBindings();
    value.storeBindings = [&session](const KeyBindings &bindings) { session.setKeyBindings(bindings); };
    value.chooseImportFile = [pane] { return chooseFile(*pane, QFileDialog::AcceptOpen, {}); };
    value.chooseExportFile = [pane](const QString &name) { return chooseFile(*pane, QFileDialog::AcceptSave, name); };
    value.confirmRestore = [pane] {
        const ShortcutRules::RestoreQuestion question = ShortcutRules::restoreQuestion();
        QMessageBox box(*pane);
        box.setIcon(QMessageBox::Question);
        // Plain text keeps Qt from reading the question's words as markup.
        box.setTextFormat(Qt::PlainText);
        box.setWindowTitle(question.title);
        box.setText(question.title);
        box.setInformativeText(question.text);
        QPushButton *restore = box.addButton(question.confirm, QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        // Enter on the untouched dialog cancels, so the bindings are not replaced by a stray key
        // press.
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        // With a custom button the result of exec() does not name the choice, so the clicked
        // button is compared. Escape counts as Cancel and gives false.
        return box.clickedButton() == restore;
    };
    value.showToast = [&session](const ShortcutRules::ToastText &toast) {
        session.toasts().show(toast.title, toast.detail, std::nullopt, false, toast.isWarning);
    };

    auto *view = new ShortcutsPane(std::move(value), parent);
    *pane = view;
    QObject::connect(&session, &PlayerSession::keyBindingsChanged, view,
                     [view, &session] { view->setBindings(session.keyBindings()); });
    return view;
}

} // namespace moravel
