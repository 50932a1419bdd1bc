/*
 * Keeps the window toolbar and its filter field showing the session's state, and passes their
 * actions back to it. Each signal makes the view read the session afresh, so no copy of the state
 * is kept here. Binding the toolbar also binds the filter field inside it.
 */
#include "app/bindings/ToolbarBinding.h"

#include "app/toolbar/FilterField.h"
#include "core/commands/Command.h"
#include "session/PlayerSession.h"

namespace moravel::ToolbarBinding {

WindowToolbar::Value value(const PlayerSession &session)
{
    return {.groupsByAlbum = session.groupsByAlbum(), .showsDestinations = session.showsDestinations()};
}

void bind(PlayerSession &session, FilterField &filter)
{
    auto *s = &session;
    QObject::connect(s, &PlayerSession::filterTextChanged, &filter, [s, &filter] { filter.setFilterText(s->filterText()); });
    QObject::connect(s, &PlayerSession::tracksChanged, &filter, [s, &filter] { filter.setPlaylistEmpty(s->tracks().empty()); });
    QObject::connect(s, &PlayerSession::filterFocusRequestChanged, &filter,
                     [s, &filter] { filter.setFocusRequest(s->filterFocusRequest()); });
    filter.setOnEdit([s](const QString &text) { s->setFilterText(text); });
    // Signals tell only of later changes, so the field is first filled from the session by hand.
    filter.setFilterText(session.filterText());
    filter.setPlaylistEmpty(session.tracks().empty());
    filter.setFocusRequest(session.filterFocusRequest());
}

void bind(PlayerSession &session, WindowToolbar &toolbar)
{
    auto *s = &session;
    // Grouping is in effect by the grouping choice and the sort.
    for (auto signal : {&PlayerSession::isGroupingChanged, &PlayerSession::sortChanged,
                        &PlayerSession::showsDestinationsChanged, &PlayerSession::groupsChanged})
        QObject::connect(s, signal, &toolbar, [s, &toolbar] { toolbar.setValue(value(*s)); });
    // These callbacks hold a bare pointer, so the session must outlive the toolbar's use of them.
    toolbar.setCallbacks({.toggleGrouping = [s] { s->toggleGrouping(); },
                          .toggleDestinations = [s] { s->perform(Command::toggleDestinations()); },
                          .open = [s] { s->showOpenPanel(); },
                          .toggleCompact = [s] { s->perform(Command::toggleCompact()); }});
    // Sets the switches at the start, through the same value() that the signals use.
    toolbar.setValue(value(session));
    bind(session, *toolbar.filter());
}

} // namespace moravel::ToolbarBinding
