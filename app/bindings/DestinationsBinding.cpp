/*
 * Passes the session's state to the panel as one whole value, and the panel's requests back as
 * session calls. Any of four signals rebuilds the full value through value(), which also fills the
 * panel once at the start.
 */
#include "app/bindings/DestinationsBinding.h"

#include "app/destinations/DestinationsPanel.h"
#include "session/PlayerSession.h"

namespace moravel::DestinationsBinding {

DestinationsValue value(const PlayerSession &session)
{
    return {.destinations = session.destinations(),
            .slotStates = session.slotStates(),
            .activeSlot = session.activeSlot(),
            .keys = session.keyBindings()};
}

DestinationSlotCallbacks callbacks(PlayerSession &session)
{
    // The callbacks copy this pointer, so they outlast this function but must not be called once
    // the session has gone.
    auto *s = &session;
    return {.chooseFolder = [s](int slot) { s->chooseSlotFolder(slot); },
            // The folder it gives back is for sends; here the new state shows it.
            .grantAccess = [s](int slot) { s->grantSlotAccess(slot); },
            .setMode = [s](int slot, TransferMode mode) { s->setSlotMode(slot, mode); },
            .reveal = [s](int slot) { s->revealSlot(slot); },
            .clear = [s](int slot) { s->clearSlot(slot); },
            .relabel = [s](int slot, const QString &label) { s->relabelSlot(slot, label); },
            .assign = [s](const QUrl &folder, int slot) { s->assignSlot(folder, slot); },
            .swap =
                [s](int source, int target) {
                    // Folder, bookmark, label and mode move; keys, colours and numbers stay with
                    // the places.
                    Destinations swapped = s->destinations();
                    // The swap is made on a copy, so the session sees one finished change and not
                    // a half-swapped state.
                    swapped.swapSlots(source, target);
                    s->setDestinations(std::move(swapped));
                    // Comes after the new destinations are set, so that the states are refreshed
                    // for the slots as swapped.
                    s->refreshSlotStates();
                }};
}

void bind(PlayerSession &session, DestinationsPanel &panel)
{
    auto *s = &session;
    // The list works because the four signals share one member-pointer type; a signal with other
    // parameters needs its own connect.
    for (auto signal : {&PlayerSession::destinationsChanged, &PlayerSession::slotStatesChanged,
                        &PlayerSession::activeSlotChanged, &PlayerSession::keyBindingsChanged})
        QObject::connect(s, signal, &panel, [s, &panel] { panel.setValue(value(*s)); });
    panel.setCallbacks(callbacks(session));
    panel.setValue(value(session));
}

} // namespace moravel::DestinationsBinding
