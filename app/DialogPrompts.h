#pragma once

#include "session/SessionPrompts.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace moravel {

// The session's questions to the user as modal dialogs over the main window.
// Main thread.
class DialogPrompts final : public SessionPrompts {
public:
    // `trackCount` tells how many tracks the playlist holds, for the add-or-replace question.
    explicit DialogPrompts(std::function<size_t()> trackCount = {});

    // The window the dialogs stand over; none until the main window is made.
    void setWindow(QWidget *window) { m_window = window; }

    std::optional<QUrl> chooseFolder(const FolderPanel &panel) override;
    std::optional<OpenMode> askAddOrReplace(const QString &label) override;

private:
    QPointer<QWidget> m_window;
    std::function<size_t()> m_trackCount;
};

} // namespace moravel
