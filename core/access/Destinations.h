#pragma once

#include "core/access/DestinationSlot.h"
#include "core/files/TransferMode.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace moravel {

class UserDefaults;

// The destination slots behind the send keys; slot 0 is the one the user sees as slot 1.
// Every edit ignores an index outside the list and reports nothing.
struct Destinations {
    static constexpr int slotCount = 9;
    // The user-defaults key the slots are kept under, as JSON data.
    static const QString defaultsKey; // "destinations"

    // The slots in order, empty ones none. (Qt reserves the word "slots".)
    std::vector<std::optional<DestinationSlot>> slotList = std::vector<std::optional<DestinationSlot>>(slotCount);

    std::optional<DestinationSlot> slot(int index) const;
    void setSlot(std::optional<DestinationSlot> slot, int index);
    // A new bookmark, path and default label for the folder; the mode stays (move for an
    // empty slot). Throws SystemError when the folder cannot be bookmarked, changing nothing.
    void setFolder(const QUrl &folder, int index, const FolderBookmarks &bookmarks = FolderBookmarks::platform());
    // The same for an occupied slot, keeping a custom label.
    void replaceFolder(const QUrl &folder, int index, const FolderBookmarks &bookmarks = FolderBookmarks::platform());
    void clearSlot(int index);
    void swapSlots(int a, int b);
    // Blank-trimmed; an empty result brings the default label back.
    void setLabel(const QString &text, int index);
    void setMode(TransferMode mode, int index);

    // {"slots":[null,{"bookmark":"…","path":"…","label":"…","hasCustomLabel":false,"mode":"move"},…]}
    QByteArray encoded() const;
    // None when "slots" or any key of any slot is missing or of the wrong type, or a mode is
    // neither "move" nor "copy". A list of another length is read as it is.
    static std::optional<Destinations> decoded(const QByteArray &json);

    // The stored value, or nine empty slots when there is none or it cannot be read (the
    // stored data is left as it is).
    static Destinations read(const UserDefaults &defaults);
    // Stores the value; false when it could not be written.
    bool write(UserDefaults &defaults) const;

    friend bool operator==(const Destinations &, const Destinations &) = default;
};

} // namespace moravel
