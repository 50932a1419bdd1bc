#pragma once

#include "core/access/DestinationSlot.h"

#include <QString>

#include <optional>

namespace moravel {

// One assigned destination slot as the track list's Copy and Move menus offer it, with how the
// slot resolved last, so that the menu can tell a folder that needs access (which a send asks
// for) from one on an unplugged drive or one that is gone.
struct MenuDestination {
    using Kind = DestinationSlot::Resolution::Kind;

    // The slot, 0–8.
    int index = 0;
    QString label;
    // The slot's last resolution; none before its first.
    std::optional<Kind> state;
    // What the slot's own send key does; its opposite key does the other.
    TransferMode mode = TransferMode::move;

    bool isAvailable() const { return state == Kind::available; }

    friend bool operator==(const MenuDestination &, const MenuDestination &) = default;
};

} // namespace moravel
