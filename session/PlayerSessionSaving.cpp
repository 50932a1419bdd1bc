// The playlist as it outlives the run: the debounced save and the restore at launch.
#include "session/PlayerSession.h"

namespace moravel {

// The debounced save comes with the saved playlist; until then nothing is written.
void PlayerSession::scheduleSave()
{
}

// The restore comes with the saved playlist; until then each run starts empty.
void PlayerSession::restoreSavedPlaylist()
{
}

// The background load of a saved playlist comes with the saved playlist.
void PlayerSession::loadSavedPlaylist(const std::vector<QString> &, const std::optional<QString> &)
{
}

} // namespace moravel
