#pragma once

#include "app/tracklist/TrackMenus.h"

#include <functional>
#include <vector>

class QMenu;

namespace moravel {

// Fills Qt menus from the track list's menu entries. Items show their key hints as text only
// (no Qt shortcut), plain titles (an '&' is no mnemonic), their symbols, tooltips, enabled and
// checked states; choosing a command item calls `choose` with its action. Submenus are new
// menus owned by their parent. Main thread.
namespace TrackMenuBuilder {

void fill(QMenu &menu, const std::vector<TrackMenus::Entry> &entries,
          const std::function<void(const TrackMenuAction &)> &choose);

} // namespace TrackMenuBuilder

} // namespace moravel
