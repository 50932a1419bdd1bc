#pragma once

#include "core/base/Clock.h"
#include "core/files/FileActions.h"
#include "core/playback/AudioPlayer.h"
#include "core/playback/OutputDevices.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace moravel {

struct AnalysisPlan;
struct AppServices;
class FolderAccess;
class NowPlayingSink;
class PlayerSession;
class SessionPrompts;
class UserDefaults;
class Volumes;

// Where the session keeps its own files.
struct SessionPlaces {
    // "heard.sqlite" in the application folder.
    QUrl heardStore;
    // "waveforms.sqlite" in the caches folder.
    QUrl waveformCache;
    // "playlist.json" in the application folder.
    QUrl savedPlaylist;
    // The home folder and its standard folders, never sent or trashed as one album folder.
    std::vector<QUrl> standardFolders;

    // The user's folders (~/.local/share/Moravel, ~/.cache/Moravel, the home folder).
    static SessionPlaces standard();
};

// Everything from outside that the session works with, handed over once when it is built.
// The program's own come from `standard`; tests put in a store and grants in a temporary
// folder, a virtual clock, scripted prompts, a player on a manual engine and a now-playing
// sink that records.
struct SessionServices {
    // The settings.
    UserDefaults &defaults;
    // The time and timers of debounces, the position ticker and toasts.
    Clock &clock;
    SessionPrompts &prompts;
    // The folder grants; its change notices reach the session.
    FolderAccess &folderAccess;
    // Drives coming and going; none for a session that does not follow them.
    Volumes *volumes = nullptr;
    FileActions files;
    SessionPlaces places;

    // The playback engine, made at its step of the start-up.
    std::function<std::unique_ptr<AudioPlayer>()> makePlayer;
    // The now-playing bridge for the session being built; none makes no bridge.
    std::function<std::unique_ptr<NowPlayingSink>(PlayerSession &)> makeNowPlaying;
    // The output device with a stored uid, if it is connected now.
    std::function<std::optional<OutputDevice>(const QString &uid)> findOutputDevice = &OutputDevices::find;
    // Runs work that nobody waits for (cache pruning and copies) off the main thread.
    std::function<void(std::function<void()>)> detach;
    // Receives each analysis plan off the main thread, in order, in place of the session's
    // analysis queue; none hands plans to the queue (tests that feed the queue's streams by
    // hand keep it idle with a receiver that does nothing).
    std::function<void(const AnalysisPlan &)> deliverPlan = nullptr;
    // Runs one piece of file work (a trash, a send job) off the main thread; none uses the
    // session's own pool. The work hands its result back to the session by a queued call.
    std::function<void(std::function<void()>)> runFileWork = nullptr;
    // Shows the items selected in the file manager.
    std::function<void(const std::vector<QUrl> &)> reveal = nullptr;

    // The program's: the services main() made once (settings, grants, drives, the steady
    // clock), the user's folders, the real Trash, the sound output and the thread pool; the
    // prompts and the now-playing bridge are the interface's.
    static SessionServices standard(AppServices &app, SessionPrompts &prompts,
                                    std::function<std::unique_ptr<NowPlayingSink>(PlayerSession &)> makeNowPlaying);
};

} // namespace moravel
