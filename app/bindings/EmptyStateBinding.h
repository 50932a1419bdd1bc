#pragma once

#include "app/opening/EmptyState.h"

namespace moravel {

class PlayerSession;

// Where the empty window meets the session: the access request and the message, the loading
// state, the key bindings and the recent folders (judged again when drives come or go) are
// handed to it as they change; its buttons and recent folders open, grant and resume through
// the session. The connections go with the view. Main thread.
namespace EmptyStateBinding {

// The session's operations behind the view's actions.
EmptyStateActions actions(PlayerSession &session);
// Whether a recent folder can be reached, by the session's folder grants.
RecentFolderProbe::Judge judge(const PlayerSession &session);

void bind(PlayerSession &session, EmptyState &view);

} // namespace EmptyStateBinding

} // namespace moravel
