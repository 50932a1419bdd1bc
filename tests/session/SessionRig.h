#pragma once

// A session on a settings file, heard store and cache in a temporary folder, with a virtual
// clock, scripted prompts, a player on a manual engine and a now-playing sink that counts.

#include "core/access/FolderAccess.h"
#include "platform/UserDefaults.h"
#include "session/NowPlayingSink.h"
#include "session/PlayerSession.h"
#include "session/SessionPrompts.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualClock.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace moravel::test {

class ScriptedPrompts final : public SessionPrompts {
public:
    std::vector<FolderPanel> panels;
    std::deque<std::optional<QUrl>> folders;
    std::vector<QString> labels;
    std::deque<std::optional<OpenMode>> modes;

    std::optional<QUrl> chooseFolder(const FolderPanel &panel) override;
    std::optional<OpenMode> askAddOrReplace(const QString &label) override;
};

struct SessionRig {
    SessionRig();
    ~SessionRig();

    // The settings file's text; empty when there is none.
    QByteArray settingsText() const;
    QJsonObject settingsObject() const;
    // Ends the session and its store first, so that nothing it still had to write lands on top.
    void writeSettings(const QByteArray &text);

    // Builds the session; the settings store is read from its file afresh (the previous one
    // written out first).
    PlayerSession &start();
    // Runs the detached work (pruning, cache copies) queued so far.
    void runDetached();

    TempFolder dir;
    VirtualClock clock;
    ScriptedPrompts prompts;
    // Not enforced, as outside a sandbox.
    FolderAccess folderAccess;
    QString settingsPath;
    SessionPlaces places;
    FileActions files;
    Volumes *volumes = nullptr;
    std::function<std::optional<OutputDevice>(const QString &)> findOutputDevice = [](const QString &) {
        return std::optional<OutputDevice>();
    };
    int nowPlayingUpdates = 0;
    std::vector<std::function<void()>> detached;
    // Given to the session as its receiver of analysis plans; none hands them to its queue.
    std::function<void(const AnalysisPlan &)> deliverPlan;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PlayerSession> session;
};

// A track of a scanned file with tags already read.
Track taggedTrack(const QString &path, int folderIndex, const QString &artist, const QString &title,
                  const QString &album, std::optional<qint64> size = 1000);

} // namespace moravel::test
