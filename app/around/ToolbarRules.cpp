/*
 * Builds a switch's symbol, wording and on state from one flag; the symbol stays the same either
 * way, so only the wording and the flag tell the two states apart.
 */
#include "app/around/ToolbarRules.h"

namespace moravel::ToolbarRules {

NowPlayingRules::SwitchFace groupingSwitch(bool groupsByAlbum)
{
    return {QStringLiteral("square.stack"), groupsByAlbum ? QStringLiteral("Grouped by album") : QStringLiteral("Group by album"),
            groupsByAlbum};
}

NowPlayingRules::SwitchFace destinationsSwitch(bool showsDestinations)
{
    return {QStringLiteral("sidebar.right"),
            showsDestinations ? QStringLiteral("Hide destinations (\u21E7\u2318D)") : QStringLiteral("Show destinations (\u21E7\u2318D)"),
            showsDestinations};
}

} // namespace moravel::ToolbarRules
