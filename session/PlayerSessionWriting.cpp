// Tag, rating and key/BPM writes.
#include "session/PlayerSession.h"

namespace moravel {

// Ratings come with the tag writes; until then a rating key does nothing.
void PlayerSession::rate(const std::vector<QUrl> &, int)
{
}

} // namespace moravel
