/*
 * Picks the list area's content from two flags; an empty playlist wins, whatever the second flag
 * says.
 */
#include "app/window/MainWindowRules.h"

namespace moravel::MainWindowRules {

ListContent listContent(bool playlistIsEmpty, bool visibleListIsEmpty)
{
    if (playlistIsEmpty)
        return ListContent::emptyState;
    return visibleListIsEmpty ? ListContent::noMatches : ListContent::table;
}

} // namespace moravel::MainWindowRules
