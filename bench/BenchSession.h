#pragma once

#include "core/access/FolderAccess.h"
#include "core/base/FileStore.h"
#include "platform/AudioEngine.h"
#include "platform/UserDefaults.h"
#include "session/SessionPrompts.h"
#include "session/SessionServices.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace moravel {

// A user who answers no prompt: benchmarks measure the session, never a dialog.
class NoPrompts final : public SessionPrompts {
public:
    std::optional<QUrl> chooseFolder(const FolderPanel &) override { return std::nullopt; }
    std::vector<QUrl> chooseItems(const OpenPanel &) override { return {}; }
    std::optional<OpenMode> askAddOrReplace(const AddOrReplaceAlert &) override { return std::nullopt; }
};

// What a benchmark's session stands on, kept in one folder: its settings, grants and stores,
// no prompts, no drives and no now-playing bridge, sound through a manually rendered engine,
// nothing run on the side. Each benchmark changes in `services()` what it measures.
struct BenchSessionParts {
    explicit BenchSessionParts(const QString &folder)
        : folder(folder)
        , defaults(folder + "/settings.json")
        , access(false, std::make_shared<FileStore>(QUrl::fromLocalFile(folder + "/grants")),
                 std::make_shared<SecurityScopedBookmarks>())
    {
    }

    SessionServices services()
    {
        return SessionServices{
            .defaults = defaults,
            .clock = Clock::steady(),
            .prompts = prompts,
            .folderAccess = access,
            .volumes = nullptr,
            .files = FileActions(),
            .places = {QUrl::fromLocalFile(folder + "/heard.sqlite"), QUrl::fromLocalFile(folder + "/waveforms.sqlite"),
                       QUrl::fromLocalFile(folder + "/playlist.json"), {}},
            .makePlayer = [] { return std::make_unique<AudioPlayer>(AudioEngine::manual(), Clock::steady()); },
            .makeNowPlaying = nullptr,
            .findOutputDevice = nullptr,
            .detach = [](std::function<void()>) {},
        };
    }

    QString folder;
    UserDefaults defaults;
    FolderAccess access;
    NoPrompts prompts;
};

} // namespace moravel
