// The nine destination slots: their states as the destinations panel shows them.
#include "session/PlayerSession.h"

#include "core/access/FolderAccess.h"
#include "platform/SystemError.h"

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

// ---- interim slot operations (minimal bodies until the session's own land)

void PlayerSession::chooseSlotFolder(int slot)
{
    FolderPanel panel;
    panel.message = QStringLiteral("Choose the folder for ")
                    + m_keyBindings.shortcutText(QStringLiteral("send.") + QString::number(slot + 1))
                          .value_or(QStringLiteral("slot ") + QString::number(slot + 1));
    panel.prompt = QStringLiteral("Assign");
    panel.canCreateFolders = true;
    if (const std::optional<QUrl> folder = m_prompts.chooseFolder(panel))
        assignSlot(*folder, slot);
}

void PlayerSession::assignSlot(const QUrl &folder, int slot)
{
    m_folderAccess.grant({folder});
    Destinations changed = m_destinations;
    try {
        changed.setFolder(folder, slot);
    } catch (const SystemError &) {
        return;
    }
    setDestinations(std::move(changed));
    refreshSlotStates();
}

std::optional<QUrl> PlayerSession::grantSlotAccess(int)
{
    return std::nullopt;
}

void PlayerSession::relabelSlot(int slot, const QString &label)
{
    Destinations changed = m_destinations;
    changed.setLabel(label, slot);
    setDestinations(std::move(changed));
}

void PlayerSession::setSlotMode(int slot, TransferMode mode)
{
    Destinations changed = m_destinations;
    changed.setMode(mode, slot);
    setDestinations(std::move(changed));
}

void PlayerSession::revealSlot(int) {}

void PlayerSession::clearSlot(int slot)
{
    Destinations changed = m_destinations;
    changed.clearSlot(slot);
    setDestinations(std::move(changed));
    refreshSlotStates();
}

void PlayerSession::flashSlot(int slot)
{
    setActiveSlot(slot);
    if (m_activeSlotTask)
        m_activeSlotTask->cancel();
    m_activeSlotTask = m_clock.singleShot(1.2, this, [this] { setActiveSlot(std::nullopt); });
}

} // namespace moravel
