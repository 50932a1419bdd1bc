/*
 * Pure decisions for the main window, worked out from the arguments alone with no state kept.
 */
#include "app/empty/MainWindowRules.h"

namespace moravel::MainWindowRules {

ListContent listContent(bool playlistIsEmpty, bool visibleListIsEmpty)
{
    // The playlist is tested first: with both flags true the answer is emptyState, not noMatches.
    if (playlistIsEmpty)
        return ListContent::emptyState;
    return visibleListIsEmpty ? ListContent::noMatches : ListContent::table;
}

DropMode dropMode(bool playlistIsEmpty, bool optionHeld)
{
    return playlistIsEmpty || optionHeld ? DropMode::replace : DropMode::add;
}

QList<QUrl> droppedFiles(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

} // namespace moravel::MainWindowRules
