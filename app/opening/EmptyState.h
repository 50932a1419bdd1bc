#pragma once

#include "app/opening/EmptyStateRules.h"
#include "app/opening/RecentFolderProbe.h"
#include "session/SessionPrompts.h"

#include <QScrollArea>
#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class QGridLayout;
class QVBoxLayout;

namespace moravel {

class AccessRequestView;
class PlayerSession;
class PrimaryButton;
class RecentFolderRow;
class ThemedLabel;
class ToggleSwitch;
class UserDefaults;

// The session's operations the empty window calls.
struct EmptyStateActions {
    std::function<void()> showOpenPanel;
    std::function<void(const std::vector<QUrl> &, OpenMode)> open;
    std::function<void()> grantPlaylistAccess;
    std::function<void()> resumePendingPlaylist;

    // The session's own.
    static EmptyStateActions of(PlayerSession &session);
};

// What fills the list area while the playlist is empty: on the left the invitation to drop a
// folder (with the open button, the "Include subfolders" switch and the session's message), or
// the request to grant access before the saved playlist opens again; on the right the recent
// folders, each judged off the main thread whether it can be reached, and the keys to know,
// which follow the key bindings. It reads the session and calls its operations; drops are the
// main window's.
//
// Main thread.
class EmptyState : public QScrollArea {
    Q_OBJECT

public:
    // Over the session's own operations and folder grants.
    EmptyState(PlayerSession &session, UserDefaults &defaults, QWidget *parent = nullptr);
    EmptyState(PlayerSession &session, UserDefaults &defaults, RecentFolderProbe::Judge judge,
               EmptyStateActions actions, QWidget *parent = nullptr);
    ~EmptyState() override;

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

    PlayerSession &m_session;
    UserDefaults &m_defaults;
    EmptyStateActions m_actions;
    RecentFolderProbe *m_probe;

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
