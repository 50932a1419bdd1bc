#pragma once

#include "app/opening/EmptyStateRules.h"
#include "app/opening/RecentFolderProbe.h"
#include "core/commands/KeyBindings.h"
#include "session/AccessRequest.h"
#include "session/SessionPrompts.h"

#include <QScrollArea>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QVBoxLayout;

namespace moravel {

class AccessRequestView;
class PrimaryButton;
class RecentFolderRow;
class ThemedLabel;
class ToggleSwitch;
class UserDefaults;

// What the empty window asks for.
struct EmptyStateActions {
    std::function<void()> showOpenPanel;
    std::function<void(const std::vector<QUrl> &, OpenMode)> open;
    std::function<void()> grantPlaylistAccess;
    std::function<void()> resumePendingPlaylist;
};

// What fills the list area while the playlist is empty: on the left the invitation to drop a
// folder (with the open button, the "Include subfolders" switch and the session's message), or
// the request to grant access before the saved playlist opens again; on the right the recent
// folders, each judged off the main thread whether it can be reached, and the keys to know,
// which follow the key bindings. It shows what it is handed and asks through its actions; the
// "Include subfolders" switch is the setting's own; drops are the main window's.
//
// Main thread.
class EmptyState : public QScrollArea {
    Q_OBJECT

public:
    // `judge` tells whether a recent folder can be reached (asked off the main thread).
    EmptyState(UserDefaults &defaults, RecentFolderProbe::Judge judge, EmptyStateActions actions,
               QWidget *parent = nullptr);
    ~EmptyState() override;

    // The request to grant access before the saved playlist opens again (none: the drop
    // invitation shows) and the message under the invitation.
    void setAccessRequest(const std::optional<AccessRequest> &request);
    void setMessage(const std::optional<QString> &message);
    // While a folder loads, the open button waits.
    void setLoading(bool isLoading);
    void setKeyBindings(const KeyBindings &keys);
    // The recent folders, judged again now.
    void setRecentFolders(std::vector<RecentFolder> folders);
    // Drives came or went: the recent folders are judged again.
    void rejudgeRecentFolders() { judgeRecentFolders(); }

    // What shows, as the labels read.
    bool showsAccessRequest() const;
    QString accessExplanation() const;
    // Empty while no message shows.
    QString messageText() const;
    bool opensFolder() const;
    bool includesSubfolders() const;
    std::vector<EmptyStateRules::KeyRow> keyRows() const;
    // The recent folders as judged last; none until the first judgement is back.
    std::vector<RecentFolderRow *> recentRows() const;
    bool showsRecentFolders() const;
    RecentFolderProbe &probe() const { return *m_probe; }

    // The buttons, for driving the view as a user would.
    PrimaryButton *openButton() const { return m_openButton; }
    ToggleSwitch *subfoldersSwitch() const { return m_subfolders; }
    QWidget *leftColumn() const { return m_left; }
    QWidget *rightColumn() const { return m_right; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLeftColumn();
    void showLoading();
    void showSubfolders();
    void showKeys();
    void judgeRecentFolders();
    void showRecentFolders(const std::vector<RecentFolderProbe::Finding> &findings);

    UserDefaults &m_defaults;
    EmptyStateActions m_actions;
    RecentFolderProbe *m_probe;
    std::optional<AccessRequest> m_request;
    std::optional<QString> m_messageValue;
    bool m_isLoading = false;
    KeyBindings m_keyBindings = KeyBindings::defaults();
    std::vector<RecentFolder> m_recentFolders;

    QWidget *m_left = nullptr;
    QWidget *m_right = nullptr;
    QWidget *m_drop = nullptr;
    AccessRequestView *m_access = nullptr;
    PrimaryButton *m_openButton = nullptr;
    ToggleSwitch *m_subfolders = nullptr;
    QWidget *m_message = nullptr;
    ThemedLabel *m_messageText = nullptr;
    QWidget *m_recentBlock = nullptr;
    QVBoxLayout *m_recentRows = nullptr;
    QWidget *m_keysGrid = nullptr;
    QGridLayout *m_keys = nullptr;
};

} // namespace moravel
