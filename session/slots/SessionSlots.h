#pragma once

#include "core/access/DestinationSlot.h"
#include "core/access/Destinations.h"
#include "core/base/Clock.h"
#include "core/files/TransferMode.h"
#include "session/MenuDestination.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace moravel {

class FolderAccess;
class SessionKeys;
class SessionPrompts;
class ToastCenter;
class UserDefaults;
class Volumes;

// The nine destination slots: the folders the send keys go to, set up by the destinations
// panel, each slot's last resolution (what the panel shows, the track menu offers and a send
// looks at first), and the slot lit after a send. Drives coming and going and folder grants
// changing resolve the slots again.
//
// Main thread only; the grants' change notices arrive on it.
class SessionSlots : public QObject {
    Q_OBJECT

public:
    using Resolution = DestinationSlot::Resolution;

    // The stored destinations; nine slot states, all none, until `refreshSlotStates`.
    SessionSlots(SessionKeys &keys, ToastCenter &toasts, SessionPrompts &prompts, FolderAccess &folderAccess,
                 UserDefaults &defaults, Clock &clock, std::function<void(const std::vector<QUrl> &)> reveal,
                 QObject *parent = nullptr);

    // Resolves the slots again whenever a drive is mounted, unmounted or renamed (with the
    // grants on a drive that came back opened again) and whenever the folder grants change.
    void observeDrivesAndAccess(Volumes *volumes);

    // Assigning them (or changing them in place and assigning the result) stores them.
    const Destinations &destinations() const { return m_destinations; }
    void setDestinations(Destinations destinations);
    // The slot highlighted after a send.
    const std::optional<int> &activeSlot() const { return m_activeSlot; }
    void setActiveSlot(std::optional<int> slot);
    // Per slot, its last resolution; none for an empty slot.
    const std::vector<std::optional<Resolution>> &slotStates() const { return m_slotStates; }
    void setSlotStates(std::vector<std::optional<Resolution>> states);
    // Counter bumped when a drive comes or goes or grants change.
    int volumesChanged() const { return m_volumesChanged; }
    void setVolumesChanged(int count);

    // Resolves every slot into `slotStates`, storing slots whose folder was found elsewhere.
    void refreshSlotStates();
    // Resolves one slot now, as a send does: a slot whose folder was found elsewhere keeps
    // the new place, and its state follows. None for an empty slot.
    std::optional<Resolution> resolveSlot(int slot);
    // Asks for a folder (the folder chooser) and assigns it to the slot; a cancelled chooser
    // changes nothing.
    void chooseSlotFolder(int slot);
    // Grants the folder, points the slot at it (a new slot moves) and says so in a toast.
    void assignSlot(const QUrl &folder, int slot);
    // For a slot whose folder needs access: asks for it, re-points the slot at the folder now
    // that it may be used and returns the folder when the slot is available; none otherwise.
    std::optional<QUrl> grantSlotAccess(int slot);
    // The label as typed (blank-trimmed; blank brings the default back) and the mode of an
    // assigned slot; neither changes `slotStates`.
    void relabelSlot(int slot, const QString &label);
    void setSlotMode(int slot, TransferMode mode);
    // Shows the slot's folder in the file manager when it is available; otherwise nothing.
    void revealSlot(int slot);
    void clearSlot(int slot);
    // The assigned slots in slot order, as last resolved (nothing is resolved here).
    std::vector<MenuDestination> menuDestinations() const;
    // How texts name the key of a slot: the display text of the key bound to its send
    // ("Ctrl+3"), or "destination 3" when that send has no key.
    QString slotKeyText(int slot) const;
    // Highlights the slot for 1.2 s after the latest flash.
    void flashSlot(int slot);

    // A drive was mounted, unmounted or renamed.
    void drivesChanged();
    // The folder grants changed.
    void accessChanged();

signals:
    void destinationsChanged();
    void activeSlotChanged();
    void slotStatesChanged();
    void volumesChangedChanged();

private:
    SessionKeys &m_keys;
    ToastCenter &m_toasts;
    SessionPrompts &m_prompts;
    FolderAccess &m_folderAccess;
    UserDefaults &m_defaults;
    Clock &m_clock;
    const std::function<void(const std::vector<QUrl> &)> m_reveal;

    Destinations m_destinations;
    std::optional<int> m_activeSlot;
    TimerHandle m_activeSlotTask;
    std::vector<std::optional<Resolution>> m_slotStates = std::vector<std::optional<Resolution>>(Destinations::slotCount);
    int m_volumesChanged = 0;
    // Kept for the life of the slots.
    std::vector<QMetaObject::Connection> m_volumeObservers;
    QMetaObject::Connection m_accessObserver;
};

} // namespace moravel
