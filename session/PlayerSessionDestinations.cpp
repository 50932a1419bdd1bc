// The nine destination slots: their states as the destinations panel shows them.
#include "session/PlayerSession.h"

namespace moravel {

void PlayerSession::refreshSlotStates()
{
    Destinations resolved = m_destinations;
    std::vector<std::optional<Resolution>> states(Destinations::slotCount);
    for (int i = 0; i < Destinations::slotCount; ++i) {
        std::optional<DestinationSlot> slot = resolved.slot(i);
        if (!slot)
            continue;
        states[size_t(i)] = slot->resolve(m_folderAccess);
        // Resolving follows a folder that moved; the slot keeps that.
        resolved.setSlot(std::move(slot), i);
    }
    setSlotStates(std::move(states));
    if (resolved != m_destinations)
        setDestinations(std::move(resolved));
}

} // namespace moravel
