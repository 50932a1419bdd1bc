#pragma once

#include "session/SessionPrompts.h"

#include <QPointer>
#include <QWidget>

namespace moravel {

// The session's questions to the user, as modal dialogs over the main window: the folder
// chooser, the open panel (folders and audio files together) and the add-or-replace alert.
// Every text the session hands over is shown as plain text.
// Main thread.
class DialogPrompts final : public SessionPrompts {
public:
    // The window the dialogs stand over; none until the main window is made.
    void setWindow(QWidget *window) { m_window = window; }

    std::optional<QUrl> chooseFolder(const FolderPanel &panel) override;
    std::vector<QUrl> chooseItems(const OpenPanel &panel) override;
    std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &alert) override;

    // The name filter of the open panel: the audio files the program reads.
    static QString audioFilter();
    // How many items of the folder the toolkit's panel leaves out, their names not being UTF-8
    // (hidden ones aside), and the line under its list that says so.
    static int unlistedNames(const QString &folder);
    static QString unlistedNamesText(int count);

private:
    QPointer<QWidget> m_window;
};

} // namespace moravel
