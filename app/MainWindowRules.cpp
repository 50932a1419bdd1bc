/*
 * Each function decides from its arguments alone and keeps no state, so the order of calls does
 * not matter.
 */
#include "app/MainWindowRules.h"

namespace moravel::MainWindowRules {

ListContent listContent(bool playlistIsEmpty, bool visibleListIsEmpty)
{
    // Tested first because an empty playlist also leaves the visible list empty, which would
    // otherwise read as a filter without matches.
    if (playlistIsEmpty)
        return ListContent::emptyState;
    return visibleListIsEmpty ? ListContent::noMatches : ListContent::table;
}

int rowHeight(const QString &density)
{
    if (density == QLatin1String("compact"))
        return 20;
    if (density == QLatin1String("comfortable"))
        return 28;
    return 24;
}

DropMode dropMode(bool playlistIsEmpty, bool optionHeld)
{
    return playlistIsEmpty || optionHeld ? DropMode::replace : DropMode::add;
}

QList<QUrl> droppedFiles(const QList<QUrl> &urls)
{
    // Duplicates stay, and a drop of web links alone gives an empty list.
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

QSet<QUrl> dimmedTracks(bool dimHeard, const QSet<QUrl> &heard)
{
    return dimHeard ? heard : QSet<QUrl>();
}

std::optional<CamelotKey> mixKey(bool highlightMixingKeys, bool isPlaying, const std::optional<Track> &playing)
{
    if (!highlightMixingKeys || !isPlaying || !playing)
        return std::nullopt;
    return playing->camelotKey();
}

} // namespace moravel::MainWindowRules
