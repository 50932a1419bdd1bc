// The nine destination slots: setting them up, and their states as the destinations panel
// shows them.
#include "session/PlayerSession.h"

#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "platform/SystemError.h"
#include "session/FolderAccessPrompt.h"

namespace moravel {

namespace {

bool isSlotIndex(int slot)
{
    return slot >= 0 && slot < Destinations::slotCount;
}

QString folderName(const QUrl &folder)
{
    return FileName::lastComponent(FileName::pathOf(folder));
}

} // namespace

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

QString PlayerSession::slotKeyText(int slot) const
{
    // The key the user actually presses: by the default bindings Alt and a digit rates.
    if (std::optional<QString> key = m_keyBindings.shortcutText(QStringLiteral("send.") + QString::number(slot + 1)))
        return *key;
    return QStringLiteral("destination ") + QString::number(slot + 1);
}

void PlayerSession::chooseSlotFolder(int slot)
{
    if (!isSlotIndex(slot))
        return;
    FolderPanel panel;
    panel.message = QStringLiteral("Choose the folder for ") + slotKeyText(slot);
    panel.prompt = QStringLiteral("Assign");
    panel.canCreateFolders = true;
    if (const std::optional<QUrl> folder = m_prompts.chooseFolder(panel))
        assignSlot(*folder, slot);
}

void PlayerSession::assignSlot(const QUrl &folder, int slot)
{
    if (!isSlotIndex(slot))
        return;
    // The grant comes first and stays even when the slot cannot take the folder.
    m_folderAccess.grant({folder});
    Destinations changed = m_destinations;
    try {
        changed.setFolder(folder, slot);
    } catch (const SystemError &) {
        m_toasts->show(QStringLiteral("Couldn’t use that folder"), folderName(folder), std::nullopt, false, true);
        return;
    }
    setDestinations(std::move(changed));
    refreshSlotStates();
    std::optional<QString> label;
    if (const std::optional<DestinationSlot> assigned = m_destinations.slot(slot))
        label = assigned->label;
    m_toasts->show(QStringLiteral("Assigned to ") + slotKeyText(slot), label);
}

std::optional<QUrl> PlayerSession::grantSlotAccess(int slot)
{
    const std::optional<DestinationSlot> stored = m_destinations.slot(slot);
    if (!stored)
        return std::nullopt;
    DestinationSlot copy = *stored;
    const Resolution before = copy.resolve(m_folderAccess);
    if (before.kind != Resolution::Kind::needsAccess)
        return std::nullopt;
    if (!FolderAccessPrompt::request(m_prompts, m_folderAccess, {before.url}, QStringLiteral("to send tracks to ") + copy.label))
        return std::nullopt;
    // The slot points at the folder it needed, whatever the user picked to cover it; the new
    // bookmark is made now that the folder may be read.
    Destinations changed = m_destinations;
    try {
        changed.replaceFolder(before.url, slot);
    } catch (const SystemError &) {
        m_toasts->show(QStringLiteral("Couldn’t use that folder"), folderName(before.url), std::nullopt, false, true);
        return std::nullopt;
    }
    setDestinations(std::move(changed));
    refreshSlotStates();
    DestinationSlot now = m_destinations.slot(slot).value_or(copy);
    const Resolution after = now.resolve(m_folderAccess);
    if (after.kind != Resolution::Kind::available)
        return std::nullopt;
    return after.url;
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

void PlayerSession::revealSlot(int slot)
{
    std::optional<DestinationSlot> copy = m_destinations.slot(slot);
    if (!copy)
        return;
    // The resolved copy is not kept: showing a folder changes nothing.
    const Resolution resolution = copy->resolve(m_folderAccess);
    if (resolution.kind == Resolution::Kind::available && m_reveal)
        m_reveal({resolution.url});
}

void PlayerSession::clearSlot(int slot)
{
    Destinations changed = m_destinations;
    changed.clearSlot(slot);
    setDestinations(std::move(changed));
    refreshSlotStates();
}

std::vector<MenuDestination> PlayerSession::menuDestinations() const
{
    std::vector<MenuDestination> menu;
    for (int i = 0; i < Destinations::slotCount; ++i) {
        const std::optional<DestinationSlot> slot = m_destinations.slot(i);
        if (!slot)
            continue;
        const std::optional<Resolution> &state = m_slotStates[size_t(i)];
        menu.push_back({i, slot->label, state ? std::optional(state->kind) : std::nullopt, slot->mode});
    }
    return menu;
}

} // namespace moravel
