/*
 * Turns the player's callback-driven load into a blocking call by borrowing its two load
 * callbacks.
 */
#include "tests/support/PlayerLoads.h"

#include "core/playback/AudioPlayer.h"

#include <QTest>

#include <stdexcept>

namespace moravel::test {

std::optional<AudioFileError> loadNow(AudioPlayer &player, const QUrl &url)
{
    // Kept to be called from the wrappers and put back afterwards, even on a timeout, because the
    // wrappers refer to locals of this function.
    const auto loaded = player.onLoaded;
    const auto failed = player.onLoadFailed;
    bool done = false;
    std::optional<AudioFileError> error;
    player.onLoaded = [&](const QUrl &u) {
        done = true;
        if (loaded)
            loaded(u);
    };
    player.onLoadFailed = [&](const QUrl &u, const AudioFileError &e) {
        done = true;
        error = e;
        if (failed)
            failed(u, e);
    };
    player.load(url);
    // Returns at once if a callback already ran inside load.
    const bool finished = QTest::qWaitFor([&] { return done; }, 60000);
    player.onLoaded = loaded;
    player.onLoadFailed = failed;
    if (!finished)
        throw std::runtime_error("the load did not finish");
    return error;
}

} // namespace moravel::test
