#pragma once

#include "app/nowplaying/NowPlayingRules.h"

namespace moravel {

// The faces of the window toolbar's two switches, as plain functions.
namespace ToolbarRules {

// "Grouped by album" while grouping is in effect, else "Group by album".
NowPlayingRules::SwitchFace groupingSwitch(bool groupsByAlbum);
// "Hide destinations (Ctrl+Shift+D)" while the panel shows, else "Show destinations (Ctrl+Shift+D)".
NowPlayingRules::SwitchFace destinationsSwitch(bool showsDestinations);

} // namespace ToolbarRules

} // namespace moravel
