// Reading the playlist's tags in the background.
#include "session/PlayerSession.h"

namespace moravel {

// Tag loading comes with its own seam; until then tracks keep what the scan gave them.
void PlayerSession::loadTags(const std::vector<QUrl> &)
{
}

} // namespace moravel
