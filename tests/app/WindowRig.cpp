/*
 * Builds a real main window over a session whose settings, stores and trash lie in the rig's own
 * folder. Construction goes from the settings to the session, then to the windows that refer to
 * both, and destruction goes the other way. Tests fill the playlist first or later, and show the
 * window when they need it active.
 */
#include "tests/app/WindowRig.h"

#include "core/base/FileStore.h"
#include "core/tracks/TrackTags.h"
#include "platform/AudioEngine.h"
#include "session/SessionServices.h"

#include <QTest>
#include <gtest/gtest.h>

namespace moravel::test {

// The folder access is built from the temporary folder in the initializer list, so that folder
// must be declared before it in the class.
WindowRig::WindowRig(std::function<void(const std::vector<QUrl> &)> reveal)
    : folderAccess(false, std::make_shared<FileStore>(dir.url("grants")), std::make_shared<SecurityScopedBookmarks>())
{
    defaults = std::make_unique<UserDefaults>(dir.path("config/settings.json"));
    // No key guide over the window unless a test asks for it.
    defaults->set(QStringLiteral("hasSeenKeyGuide"), true);
    FileActions files;
    files.testTrash = QUrl::fromLocalFile(dir.makeFolder("trash"));
    // The work given to detach is dropped, not run, and no output device is ever found. The player
    // factory captures the rig, so the rig must stay in place while the session lives.
    SessionServices services{
        .defaults = *defaults,
        .clock = clock,
        .prompts = prompts,
        .folderAccess = folderAccess,
        .volumes = nullptr,
        .files = files,
        .places = {dir.url("data/heard.sqlite"), dir.url("cache/waveforms.sqlite"), dir.url("data/playlist.json"), {}},
        .makePlayer = [this] { return std::make_unique<AudioPlayer>(AudioEngine::manual(), clock); },
        .makeNowPlaying = {},
        .findOutputDevice = [](const QString &) { return std::optional<OutputDevice>(); },
        .detach = [](std::function<void()>) {},
        .reveal = std::move(reveal),
    };
    session = std::make_unique<PlayerSession>(std::move(services));
    windows = std::make_unique<AppWindows>(*session, *defaults);
    window = std::make_unique<MainWindow>(*session, *defaults, *windows);
}

WindowRig::~WindowRig()
{
    // Users go before what they refer to, whatever the order of the members.
    window.reset();
    windows.reset();
    session.reset();
}

void WindowRig::setTracks(int count)
{
    std::vector<Track> tracks;
    for (int i = 0; i < count; ++i) {
        // Only the path is made up here, no file is written; the title is therefore applied by
        // hand.
        Track track(QUrl::fromLocalFile(dir.path(QStringLiteral("music/%1.mp3").arg(i + 1))), i);
        TrackTags tags;
        tags.title = QStringLiteral("Track %1").arg(i + 1);
        track.applyTags(tags);
        tracks.push_back(track);
    }
    session->setTracks(std::move(tracks));
    session->rebuildIndex();
    session->refreshOrder();
}

MainWindow &WindowRig::showWindow()
{
    window->show();
    window->activateWindow();
    // An ASSERT would not compile here, as it returns without a value.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
}

} // namespace moravel::test
