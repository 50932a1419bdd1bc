// The track list's context menu: each entry works on the action targets as they are when it
// is chosen.
#include "session/PlayerSession.h"

#include "core/access/FolderAccess.h"

namespace moravel {

void PlayerSession::handleMenuAction(const TrackMenuAction &action)
{
    using Kind = TrackMenuAction::Kind;
    // Taken once: a panel or an access prompt may come between the choice and the send.
    const std::vector<QUrl> targets = actionTargets();
    switch (action.kind) {
    case Kind::send:
        if (action.slot < 0 || action.slot >= Destinations::slotCount || targets.empty())
            return;
        sendToAssignedSlot(action.slot, action.mode, targets);
        return;
    case Kind::chooseFolder: {
        if (targets.empty())
            return;
        const bool copies = action.mode == TransferMode::copy;
        FolderPanel panel;
        panel.message = copies ? QStringLiteral("Choose where to copy the tracks")
                               : QStringLiteral("Choose where to move the tracks");
        panel.prompt = copies ? QStringLiteral("Copy here") : QStringLiteral("Move here");
        panel.canCreateFolders = true;
        const std::optional<QUrl> folder = m_prompts.chooseFolder(panel);
        if (!folder)
            return;
        // Chosen by the user, so it stays usable in later runs.
        m_folderAccess.grant({*folder});
        send(targets, *folder, DestinationSlot::defaultLabel(*folder), action.mode);
        return;
    }
    case Kind::markHeard:
        if (!targets.empty())
            markHeard(targets, action.heard);
        return;
    case Kind::rate:
        if (!targets.empty())
            rate(targets, action.stars);
        return;
    case Kind::play:
        // The cursor track of a selection, not the first selected one.
        if (m_selectedID)
            play(*m_selectedID);
        else if (!targets.empty())
            play(targets.front());
        return;
    case Kind::reveal:
        perform(Command::revealInFinder());
        return;
    case Kind::removeFromPlaylist:
        removeFromPlaylist(targets);
        return;
    case Kind::trash:
        trash(targets);
        return;
    case Kind::properties:
        perform(Command::properties());
        return;
    case Kind::renameFromTags:
        if (!targets.empty())
            setRenameRequest(m_renameRequest + 1);
        return;
    case Kind::analyzeMusic:
        if (!targets.empty())
            setAnalyzeRequest(m_analyzeRequest + 1);
        return;
    case Kind::convertLast:
        if (!targets.empty())
            setConvertLastRequest(m_convertLastRequest + 1);
        return;
    case Kind::convertOptions:
        if (!targets.empty())
            setConvertOptionsRequest(m_convertOptionsRequest + 1);
        return;
    }
}

} // namespace moravel
