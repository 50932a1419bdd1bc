/*
 * Puts together the places and services that the running program hands to a session. Shared
 * services are taken from app by reference, while the player and the now-playing bridge are passed
 * as functions, so neither is made until the session asks.
 */
#include "session/SessionServices.h"

#include "core/analysis/WaveformCache.h"
#include "core/tracks/AlbumFolder.h"
#include "core/tracks/HeardTracks.h"
#include "core/tracks/SavedPlaylist.h"
#include "session/AppServices.h"

#include <QThreadPool>

namespace moravel {

SessionPlaces SessionPlaces::standard()
{
    // Filled by position: the first three are all QUrl, so a swapped pair would still compile and
    // point one store at another's file.
    return {HeardTracks::defaultURL(), WaveformCache::defaultLocation(), SavedPlaylist::fileURL(),
            AlbumFolder::standardFolders()};
}

SessionServices SessionServices::standard(AppServices &app, SessionPrompts &prompts,
                                          std::function<std::unique_ptr<NowPlayingSink>(PlayerSession &)> makeNowPlaying)
{
    // The result, and the clock captured for makePlayer, refer to app's services and to prompts,
    // which must outlive them. runFileWork is not named here and so keeps its null default.
    return {
        .defaults = app.defaults,
        .clock = app.clock,
        .prompts = prompts,
        .folderAccess = app.folderAccess,
        .volumes = &app.volumes,
        .files = FileActions(),
        .places = SessionPlaces::standard(),
        .makePlayer = [&clock = app.clock] { return std::make_unique<AudioPlayer>(std::make_unique<AudioEngine>(), clock); },
        .makeNowPlaying = std::move(makeNowPlaying),
        .findOutputDevice = &OutputDevices::find,
        .detach = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); },
        .deliverPlan = nullptr,
        .reveal = nullptr, // the interface's
    };
}

} // namespace moravel
