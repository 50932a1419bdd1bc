#pragma once

#include <QString>

namespace moravel {

// One assigned destination slot as the track list's Copy and Move menus offer it.
struct MenuDestination {
    // The slot, 0–8.
    int index = 0;
    QString label;
    // The slot's last resolution found its folder; the menu item is disabled otherwise.
    bool isAvailable = false;

    friend bool operator==(const MenuDestination &, const MenuDestination &) = default;
};

} // namespace moravel
