/*
 * Maps each on/off state to the symbol, label and checked flag of a toolbar switch, without
 * keeping state.
 */
#include "app/toolbar/ToolbarRules.h"

#include "app/look/FixedKeys.h"

namespace moravel::ToolbarRules {

NowPlayingRules::SwitchFace groupingSwitch(bool groupsByAlbum)
{
    return {QStringLiteral("square.stack"), groupsByAlbum ? QStringLiteral("Grouped by album") : QStringLiteral("Group by album"),
            groupsByAlbum};
}

NowPlayingRules::SwitchFace destinationsSwitch(bool showsDestinations)
{
    // This label names what a click will do, so it reads Hide while the flag is true; the grouping
    // label names the state instead.
    return {QStringLiteral("sidebar.right"),
            (showsDestinations ? QStringLiteral("Hide destinations (") : QStringLiteral("Show destinations ("))
                + FixedKeys::destinations() + QLatin1Char(')'),
            showsDestinations};
}

} // namespace moravel::ToolbarRules
