#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace moravel {

// How opened items join the playlist.
enum class OpenMode { add, replace };

// A modal folder chooser.
struct FolderPanel {
    QString message;
    // The confirming button's text ("Grant Access", "Assign").
    QString prompt;
    // Where it opens; none for wherever the panel last was.
    std::optional<QUrl> startingAt;
    bool canCreateFolders = false;
};

// The panels and alerts the session asks the user through. The interface implements them
// with dialogs; tests script the answers. Every call is modal and made on the main thread.
class SessionPrompts {
public:
    virtual ~SessionPrompts() = default;

    // The chosen folder; none when the panel was cancelled.
    virtual std::optional<QUrl> chooseFolder(const FolderPanel &panel) = 0;
    // Whether opened items named by `label` are added to the playlist or replace it; none
    // when the alert was cancelled.
    virtual std::optional<OpenMode> askAddOrReplace(const QString &label) = 0;
};

} // namespace moravel
