#pragma once

#include "app/destinations/DestinationSlotRules.h"

namespace moravel {

class DestinationsPanel;
class PlayerSession;

// Where the destinations panel meets the session: the panel is handed the session's
// destinations, slot states, lit slot and key bindings whenever one of them changes, and its
// slots' requests become the session's slot operations. The connections go with the panel.
// Main thread.
namespace DestinationsBinding {

DestinationsValue value(const PlayerSession &session);
DestinationSlotCallbacks callbacks(PlayerSession &session);

void bind(PlayerSession &session, DestinationsPanel &panel);

} // namespace DestinationsBinding

} // namespace moravel
