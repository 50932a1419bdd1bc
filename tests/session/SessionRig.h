#pragma once

// A session on a settings file, heard store and cache in a temporary folder, with a virtual
// clock, scripted prompts, a player on a manual engine and a now-playing sink that counts.

#include "core/access/FolderAccess.h"
#include "core/commands/Command.h"
#include "core/playback/AudioPlayer.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/MenuDestination.h"
#include "session/NowPlayingSink.h"
#include "session/PlayerSession.h"
#include "session/SessionPrompts.h"
#include "session/SessionServices.h"
#include "session/ToastCenter.h"
#include "session/TrackMenuAction.h"
// Every part, for the tests of the whole session.
#include "session/analysis/SessionAnalysis.h"
#include "session/commands/SessionCommands.h"
#include "session/filework/SessionFileWork.h"
#include "session/history/SessionUndo.h"
#include "session/keys/SessionKeys.h"
#include "session/list/SessionList.h"
#include "session/opening/SessionOpening.h"
#include "session/playback/HeardMarks.h"
#include "session/playback/SessionPlayback.h"
#include "session/shell/ShellState.h"
#include "session/slots/SessionSlots.h"
#include "session/tagwork/SessionTagWork.h"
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
#include <ostream>
#include <vector>

// Texts and URLs print as words when a comparison fails.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QUrl &url, std::ostream *out)
{
    *out << url.toString().toStdString();
}

namespace moravel::test {

class ScriptedPrompts final : public SessionPrompts {
public:
    std::vector<FolderPanel> panels;
    std::deque<std::optional<QUrl>> folders;
    std::vector<OpenPanel> openPanels;
    std::deque<std::vector<QUrl>> items;
    std::vector<AddOrReplaceAlert> alerts;
    std::deque<std::optional<OpenMode>> modes;

    std::optional<QUrl> chooseFolder(const FolderPanel &panel) override;
    std::vector<QUrl> chooseItems(const OpenPanel &panel) override;
    std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &alert) override;
};

struct SessionRig {
    // Grants enforced as in a sandbox, or not, as outside one; `bookmarks` makes them.
    explicit SessionRig(bool enforcesAccess = false,
                        std::shared_ptr<ScopedBookmarks> bookmarks = std::make_shared<SecurityScopedBookmarks>());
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
    // Waits until no scan runs and no track's file is opening: a minute at most, a safety
    // net. False when that did not happen.
    bool settle();
    // Plays on for `seconds` in beats of the ticker's period: renders each beat's sound on the
    // manual engine, moves the clock on, and hands over what the player reported. Then settles.
    void playFor(double seconds);

    TempFolder dir;
    VirtualClock clock;
    ScriptedPrompts prompts;
    FolderAccess folderAccess;
    // The registry the session gets instead, when a test made its own (one that reads a store
    // the test wrote first).
    FolderAccess *otherFolderAccess = nullptr;
    QString settingsPath;
    SessionPlaces places;
    FileActions files;
    Volumes *volumes = nullptr;
    std::function<std::optional<OutputDevice>(const QString &)> findOutputDevice = [](const QString &) {
        return std::optional<OutputDevice>();
    };
    // The player plays through SDL (its dummy driver in the tests) instead of a manual engine.
    bool soundOutput = false;
    // The player's engine, while the session lives; `render` moves a manual one on.
    AudioEngine *engine = nullptr;
    // What the session asked the file manager to show.
    std::vector<std::vector<QUrl>> revealed;
    int nowPlayingUpdates = 0;
    std::vector<std::function<void()>> detached;
    // Given to the session as its receiver of analysis plans; none hands them to its queue.
    std::function<void(const AnalysisPlan &)> deliverPlan;
    // File work runs on the session's own threads unless a test gives a runner.
    std::function<void(std::function<void()>)> runFileWork;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PlayerSession> session;
};

// A track of a scanned file with tags already read.
Track taggedTrack(const QString &path, int folderIndex, const QString &artist, const QString &title,
                  const QString &album, std::optional<qint64> size = 1000);

} // namespace moravel::test
