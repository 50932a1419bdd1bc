// The nine destination slots: setting them up, and their states as the destinations panel
// shows them.
#include "session/slots/SessionSlots.h"

#include "core/access/FolderAccess.h"
#include "core/base/FileName.h"
#include "platform/SystemError.h"
#include "platform/UserDefaults.h"
#include "platform/Volumes.h"
#include "session/FolderAccessPrompt.h"
#include "session/Property.h"
#include "session/SessionPrompts.h"
#include "session/ToastCenter.h"
#include "session/keys/SessionKeys.h"

namespace moravel {

namespace {

// How long a slot stays active after flashSlot, counted from the latest flash.
constexpr double slotFlashSeconds = 1.2;

// Slots count from 0, so with nine of them 0 to 8 pass and 9 does not. Key names and texts shown
// to the user take slot + 1.
bool isSlotIndex(int slot)
{
    return slot >= 0 && slot < Destinations::slotCount;
}

QString folderName(const QUrl &folder)
{
    return FileName::lastComponent(FileName::pathOf(folder));
}

} // namespace

// Reads the stored destinations but resolves none and connects to nothing: states come from
// refreshSlotStates, and drive and grant notices start with observeDrivesAndAccess.
SessionSlots::SessionSlots(SessionKeys &keys, ToastCenter &toasts, SessionPrompts &prompts, FolderAccess &folderAccess,
                           UserDefaults &defaults, Clock &clock, std::function<void(const std::vector<QUrl> &)> reveal,
                           QObject *parent)
    : QObject(parent)
    , m_keys(keys)
    , m_toasts(toasts)
    , m_prompts(prompts)
    , m_folderAccess(folderAccess)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_reveal(std::move(reveal))
    , m_destinations(Destinations::read(defaults))
{
}

void SessionSlots::observeDrivesAndAccess(Volumes *volumes)
{
    // Without a volumes object only changes of folder grants are followed.
    if (volumes) {
        m_volumeObservers = {
            connect(volumes, &Volumes::mounted, this, [this] { drivesChanged(); }),
            connect(volumes, &Volumes::unmounted, this, [this] { drivesChanged(); }),
            connect(volumes, &Volumes::renamed, this, [this] { drivesChanged(); }),
        };
    }
    // Grants change on any thread; the notice arrives here on the main thread.
    m_accessObserver = connect(&m_folderAccess.notifier(), &FolderAccessNotifier::folderAccessDidChange, this,
                               [this] { accessChanged(); });
}

void SessionSlots::setDestinations(Destinations destinations)
{
    if (assignProperty(m_destinations, std::move(destinations)))
        emit destinationsChanged();
    // Writes the member, since the parameter may have been moved from by now. This happens on
    // every call, changed or not, which is why refreshSlotStates and resolveSlot compare before
    // they call.
    m_destinations.write(m_defaults);
}

void SessionSlots::setActiveSlot(std::optional<int> slot)
{
    if (assignProperty(m_activeSlot, slot))
        emit activeSlotChanged();
}

void SessionSlots::setSlotStates(std::vector<std::optional<Resolution>> states)
{
    if (assignProperty(m_slotStates, std::move(states)))
        emit slotStatesChanged();
}

void SessionSlots::setVolumesChanged(int count)
{
    if (assignProperty(m_volumesChanged, count))
        emit volumesChangedChanged();
}

void SessionSlots::drivesChanged()
{
    // Grants on a drive that came back open again.
    m_folderAccess.openAll();
    // Must follow openAll, because resolving a slot goes through the grants.
    refreshSlotStates();
    // Counted up even when the slot states come out equal, so listeners hear of a drive change
    // that slotStatesChanged would not report.
    setVolumesChanged(m_volumesChanged + 1);
}

void SessionSlots::accessChanged()
{
    refreshSlotStates();
    setVolumesChanged(m_volumesChanged + 1);
}

// Resolves every filled slot on a copy of the destinations and publishes the results together,
// giving one notice at most for the states and one for the destinations.
void SessionSlots::refreshSlotStates()
{
    Destinations resolved = m_destinations;
    std::vector<std::optional<Resolution>> states(Destinations::slotCount);
    for (int i = 0; i < Destinations::slotCount; ++i) {
        std::optional<DestinationSlot> slot = resolved.slot(i);
        // An empty slot keeps its entry without a value, so that index i in the states is still
        // slot i.
        if (!slot)
            continue;
        states[size_t(i)] = slot->resolve(m_folderAccess);
        // Resolving follows a folder that moved; the slot keeps that.
        resolved.setSlot(std::move(slot), i);
    }
    // The states go out before the destinations, so a listener to slotStatesChanged still sees the
    // folders as they were before a move was followed.
    setSlotStates(std::move(states));
    if (resolved != m_destinations)
        setDestinations(std::move(resolved));
}

// Does for one slot what refreshSlotStates does for all, and returns the result. An empty slot
// gives none and leaves the stored states alone.
std::optional<SessionSlots::Resolution> SessionSlots::resolveSlot(int slot)
{
    const std::optional<DestinationSlot> stored = m_destinations.slot(slot);
    if (!stored)
        return std::nullopt;
    DestinationSlot resolved = *stored;
    const Resolution resolution = resolved.resolve(m_folderAccess);
    if (resolved != *stored) {
        Destinations changed = m_destinations;
        changed.setSlot(resolved, slot);
        setDestinations(std::move(changed));
    }
    std::vector<std::optional<Resolution>> states = m_slotStates;
    // Makes the index below valid even if fewer states were held: from an empty list, slot 4 gives
    // nine entries with only the one at index 4 filled.
    states.resize(Destinations::slotCount);
    states[size_t(slot)] = resolution;
    setSlotStates(std::move(states));
    return resolution;
}

// Slot 0 looks up the key for "send.1" and, when that has no shortcut, reads "destination 1".
QString SessionSlots::slotKeyText(int slot) const
{
    // The key the user actually presses: by the default bindings Alt and a digit rates.
    if (std::optional<QString> key = m_keys.shortcutText(QStringLiteral("send.") + QString::number(slot + 1)))
        return *key;
    return QStringLiteral("destination ") + QString::number(slot + 1);
}

void SessionSlots::chooseSlotFolder(int slot)
{
    if (!isSlotIndex(slot))
        return;
    FolderPanel panel;
    panel.message = QStringLiteral("Choose the folder for ") + slotKeyText(slot);
    panel.prompt = QStringLiteral("Assign");
    panel.canCreateFolders = true;
    // A panel closed without a choice leaves the slot as it was.
    if (const std::optional<QUrl> folder = m_prompts.chooseFolder(panel))
        assignSlot(*folder, slot);
}

void SessionSlots::assignSlot(const QUrl &folder, int slot)
{
    if (!isSlotIndex(slot))
        return;
    // The grant comes first and stays even when the slot cannot take the folder.
    m_folderAccess.grant({folder});
    // Edited as a copy, so that when setFolder throws, the slot keeps its earlier folder and
    // nothing is written.
    Destinations changed = m_destinations;
    try {
        changed.setFolder(folder, slot);
    } catch (const SystemError &) {
        m_toasts.show(QStringLiteral("Couldn’t use that folder"), folderName(folder), std::nullopt, false, true);
        return;
    }
    setDestinations(std::move(changed));
    refreshSlotStates();
    std::optional<QString> label;
    // Read back from the stored slot, because the label belongs to the slot and is not passed in
    // here.
    if (const std::optional<DestinationSlot> assigned = m_destinations.slot(slot))
        label = assigned->label;
    m_toasts.show(QStringLiteral("Assigned to ") + slotKeyText(slot), label);
}

// Asks the user for access to the slot's folder and returns that folder once it is available. None
// does not always mean refusal: it is also the answer for an empty slot and for one that did not
// need access in the first place.
std::optional<QUrl> SessionSlots::grantSlotAccess(int slot)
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
        m_toasts.show(QStringLiteral("Couldn’t use that folder"), folderName(before.url), std::nullopt, false, true);
        return std::nullopt;
    }
    setDestinations(std::move(changed));
    refreshSlotStates();
    // Resolved again because the user's consent alone does not prove that the folder can be
    // reached; anything but available gives none.
    DestinationSlot now = m_destinations.slot(slot).value_or(copy);
    const Resolution after = now.resolve(m_folderAccess);
    if (after.kind != Resolution::Kind::available)
        return std::nullopt;
    return after.url;
}

// Changes only the stored destinations; the slot states are not resolved again, and the same goes
// for setSlotMode.
void SessionSlots::relabelSlot(int slot, const QString &label)
{
    Destinations changed = m_destinations;
    changed.setLabel(label, slot);
    setDestinations(std::move(changed));
}

void SessionSlots::setSlotMode(int slot, TransferMode mode)
{
    Destinations changed = m_destinations;
    changed.setMode(mode, slot);
    setDestinations(std::move(changed));
}

void SessionSlots::revealSlot(int slot)
{
    std::optional<DestinationSlot> copy = m_destinations.slot(slot);
    if (!copy)
        return;
    // The resolved copy is not kept: showing a folder changes nothing.
    const Resolution resolution = copy->resolve(m_folderAccess);
    // The callback may be empty, and calling an empty std::function throws.
    if (resolution.kind == Resolution::Kind::available && m_reveal)
        m_reveal({resolution.url});
}

void SessionSlots::clearSlot(int slot)
{
    Destinations changed = m_destinations;
    changed.clearSlot(slot);
    setDestinations(std::move(changed));
    // Empties the cleared slot's state, which would otherwise still describe the removed folder;
    // the other slots are resolved along with it.
    refreshSlotStates();
}

// Uses the states last stored instead of resolving, so building the menu touches no folder. Each
// entry carries its slot number because gaps are left out: with slots 0 and 3 filled, the second
// entry is slot 3.
std::vector<MenuDestination> SessionSlots::menuDestinations() const
{
    std::vector<MenuDestination> menu;
    for (int i = 0; i < Destinations::slotCount; ++i) {
        const std::optional<DestinationSlot> slot = m_destinations.slot(i);
        if (!slot)
            continue;
        // Relies on the states having an entry for each slot; refreshSlotStates and resolveSlot
        // both store them at full length.
        const std::optional<Resolution> &state = m_slotStates[size_t(i)];
        menu.push_back({i, slot->label, state ? std::optional(state->kind) : std::nullopt, slot->mode});
    }
    return menu;
}

void SessionSlots::flashSlot(int slot)
{
    setActiveSlot(slot);
    // Without this an earlier flash would end the new one early: slot 2 flashed at 0 s and slot 5
    // at 1 s would go dark at 1.2 s instead of 2.2 s.
    if (m_activeSlotTask)
        m_activeSlotTask->cancel();
    m_activeSlotTask = m_clock.singleShot(slotFlashSeconds, this, [this] { setActiveSlot(std::nullopt); });
}

} // namespace moravel
