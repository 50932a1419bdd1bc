#include "session/SessionServices.h"

#include "core/access/FolderAccess.h"
#include "core/analysis/WaveformCache.h"
#include "core/tracks/AlbumFolder.h"
#include "core/tracks/HeardTracks.h"
#include "core/tracks/SavedPlaylist.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"

#include <QThreadPool>

namespace moravel {

SessionPlaces SessionPlaces::standard()
{
    return {HeardTracks::defaultURL(), WaveformCache::defaultLocation(), SavedPlaylist::fileURL(),
            AlbumFolder::standardFolders()};
}

SessionServices SessionServices::standard(SessionPrompts &prompts,
                                          std::function<std::unique_ptr<NowPlayingSink>(PlayerSession &)> makeNowPlaying)
{
    SessionServices services{
        .defaults = UserDefaults::standard(),
        .clock = Fade::Clock::steady(),
        .prompts = prompts,
        .folderAccess = FolderAccess::shared(),
        .volumes = &Volumes::shared(),
        .files = FileActions(),
        .places = SessionPlaces::standard(),
        .makePlayer = [] { return std::make_unique<AudioPlayer>(); },
        .makeNowPlaying = std::move(makeNowPlaying),
        .findOutputDevice = &OutputDevices::find,
        .detach = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); },
    };
    return services;
}

} // namespace moravel
