#pragma once

#include "session/UndoStep.h"

#include <QString>

#include <optional>
#include <vector>

namespace moravel {

// How toasts name the steps of the history, for every part that records one. Plain functions:
// any thread may call them.
namespace StepPhrases {

// " the album", " 3 albums", " 14 tracks", or empty for a single track: what follows the verb
// in the titles of files steps.
QString stepCount(const std::vector<HistoryEntry> &entries);
// For exactly one entry, the album folder's name or the track's file name without its
// extension; none otherwise.
std::optional<QString> stepDetail(const std::vector<HistoryEntry> &entries);
// For exactly one rename, the file name before (`from`) or after it; none otherwise.
std::optional<QString> renameDetail(const std::vector<FileAction> &actions, bool from);

} // namespace StepPhrases

} // namespace moravel
