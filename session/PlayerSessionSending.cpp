// Sends to destination slots.
#include "session/PlayerSession.h"

namespace moravel {

// Sending comes with the send jobs; until then a send key does nothing.
void PlayerSession::sendToSlot(int, bool)
{
}

} // namespace moravel
