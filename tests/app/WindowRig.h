#pragma once

// A main window over a session whose settings, stores and cache live in a temporary folder,
// with a virtual clock, prompts that answer nothing, and a player on a manual engine.

#include "app/window/AppWindows.h"
#include "app/window/MainWindow.h"
#include "core/access/FolderAccess.h"
#include "core/tracks/Track.h"
#include "platform/UserDefaults.h"
#include "session/PlayerSession.h"
#include "session/SessionPrompts.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VirtualClock.h"

#include <functional>
#include <memory>
#include <vector>

namespace moravel::test {

using WindowClock = VirtualClock;

class SilentPrompts final : public SessionPrompts {
public:
    std::optional<QUrl> chooseFolder(const FolderPanel &) override { return std::nullopt; }
    std::vector<QUrl> chooseItems(const OpenPanel &) override { return {}; }
    std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &) override { return std::nullopt; }
};

struct WindowRig {
    // `reveal` is the session's way to the file manager (none: it shows nothing).
    explicit WindowRig(std::function<void(const std::vector<QUrl> &)> reveal = nullptr);
    ~WindowRig();

    // Puts `count` tracks named "Track 1" … into the playlist and rebuilds the visible list.
    void setTracks(int count);
    MainWindow &showWindow();

    TempFolder dir;
    VirtualClock clock;
    FolderAccess folderAccess;
    SilentPrompts prompts;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PlayerSession> session;
    std::unique_ptr<AppWindows> windows;
    std::unique_ptr<MainWindow> window;
};

} // namespace moravel::test
