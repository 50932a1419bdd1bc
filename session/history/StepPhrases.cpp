/*
 * Words a history step for its toast from its entries or actions alone: a count to follow the
 * verb, and a name only where the step holds exactly one item.
 */
#include "session/history/StepPhrases.h"

#include "core/base/FileName.h"

#include <algorithm>

namespace moravel::StepPhrases {

QString stepCount(const std::vector<HistoryEntry> &entries)
{
    // `all_of` holds for an empty list, so without the check no entries would read " 0 albums".
    const bool allAlbums = !entries.empty()
        && std::all_of(entries.begin(), entries.end(), [](const HistoryEntry &e) { return e.album.has_value(); });
    if (allAlbums) {
        if (entries.size() == 1)
            return QStringLiteral(" the album");
        return u' ' + QString::number(entries.size()) + QStringLiteral(" albums");
    }
    // In a mixed step an album counts as its tracks: one of 12 and two single tracks give " 14
    // tracks".
    size_t total = 0;
    for (const HistoryEntry &e : entries)
        total += e.album ? e.album->tracks.size() : 1;
    if (total < 2)
        return {};
    return u' ' + QString::number(total) + QStringLiteral(" tracks");
}

std::optional<QString> stepDetail(const std::vector<HistoryEntry> &entries)
{
    if (entries.size() != 1)
        return std::nullopt;
    const HistoryEntry &entry = entries.front();
    if (entry.album)
        return FileName::lastComponent(FileName::pathOf(entry.album->root));
    return entry.track.fileStem();
}

std::optional<QString> renameDetail(const std::vector<FileAction> &actions, bool from)
{
    if (actions.size() != 1)
        return std::nullopt;
    // Null when the action is of another kind.
    const auto *renamed = actions.front().as<FileAction::Renamed>();
    if (!renamed)
        return std::nullopt;
    return FileName::lastComponent(FileName::pathOf(from ? renamed->from : renamed->to));
}

} // namespace moravel::StepPhrases
