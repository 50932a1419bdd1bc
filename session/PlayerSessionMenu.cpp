// The track list's menu.
#include "session/PlayerSession.h"

namespace moravel {

void PlayerSession::handleMenuAction(const TrackMenuAction &action)
{
    using K = TrackMenuAction::Kind;
    const std::vector<QUrl> targets = actionTargets();
    switch (action.kind) {
    case K::send:
        // The slot's own key, turned round when the menu asks for the other mode.
        if (const std::optional<DestinationSlot> slot = m_destinations.slot(action.slot))
            sendToSlot(action.slot, action.mode != slot->mode);
        return;
    case K::chooseFolder:
        // Asking for the folder comes with the rest of the menu's seam.
        return;
    case K::markHeard:
        markHeard(targets, action.heard);
        return;
    case K::rate:
        rate(targets, action.stars);
        return;
    case K::play:
        if (m_selectedID)
            play(*m_selectedID);
        else if (!targets.empty())
            play(targets.front());
        return;
    case K::reveal:
        perform(Command::revealInFinder());
        return;
    case K::removeFromPlaylist:
        removeFromPlaylist(targets);
        return;
    case K::trash:
        trash(targets);
        return;
    case K::properties:
        perform(Command::properties());
        return;
    case K::renameFromTags:
        if (!targets.empty())
            setRenameRequest(m_renameRequest + 1);
        return;
    case K::analyzeMusic:
        if (!targets.empty())
            setAnalyzeRequest(m_analyzeRequest + 1);
        return;
    case K::convertLast:
        if (!targets.empty())
            setConvertLastRequest(m_convertLastRequest + 1);
        return;
    case K::convertOptions:
        if (!targets.empty())
            setConvertOptionsRequest(m_convertOptionsRequest + 1);
        return;
    }
}

} // namespace moravel
