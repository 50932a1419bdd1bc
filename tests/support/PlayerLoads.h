#pragma once

#include "platform/AudioFileReader.h"

#include <QUrl>

#include <optional>

namespace moravel {
class AudioPlayer;
}

namespace moravel::test {

// Loads the file into the player and runs queued calls until the load has finished (a
// minute at most, as a safety net). The error when it failed; none when it loaded. The
// player's own load callbacks are called as well.
std::optional<AudioFileError> loadNow(AudioPlayer &player, const QUrl &url);

} // namespace moravel::test
