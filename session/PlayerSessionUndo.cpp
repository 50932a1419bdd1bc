// The undo and redo dispatcher.
#include "session/PlayerSession.h"

namespace moravel {

// Undo and redo come with the undo steps; until then there is nothing to undo.
void PlayerSession::undo()
{
}

void PlayerSession::redo()
{
}

} // namespace moravel
