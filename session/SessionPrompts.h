#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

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

    friend bool operator==(const FolderPanel &, const FolderPanel &) = default;
};

// The open panel: folders and audio files, several at once.
struct OpenPanel {
    QString message;
    QString prompt;

    friend bool operator==(const OpenPanel &, const OpenPanel &) = default;
};

// The question whether opened items are added to the playlist or replace it, with its texts.
struct AddOrReplaceAlert {
    // What was opened, as `PlayerSession::sourceLabel` names it.
    QString label;
    QString message;
    QString informativeText;
    // The buttons in the order shown; the first gives add, the second replace.
    QString addButton;
    QString replaceButton;
    QString cancelButton;

    friend bool operator==(const AddOrReplaceAlert &, const AddOrReplaceAlert &) = default;
};

// The panels and alerts the session asks the user through. The interface implements them
// with dialogs; tests script the answers. Every call is modal and made on the main thread.
class SessionPrompts {
public:
    virtual ~SessionPrompts() = default;

    // The chosen folder; none when the panel was cancelled.
    virtual std::optional<QUrl> chooseFolder(const FolderPanel &panel) = 0;
    // The chosen folders and files; none chosen when the panel was cancelled.
    virtual std::vector<QUrl> chooseItems(const OpenPanel &panel) = 0;
    // Add or replace; none when the alert was cancelled or closed otherwise.
    virtual std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &alert) = 0;
};

} // namespace moravel
