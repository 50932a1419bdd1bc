#pragma once

#include <QUrl>
#include <QUuid>

#include <vector>

namespace moravel {

// A request that opens a track sheet: a new id for every request (the sheet's identity) and
// the tracks to work on, in order. The list may be empty; the sheet then works on nothing.
struct SheetJob {
    QUuid id = QUuid::createUuid();
    std::vector<QUrl> ids;
};

struct RenameJob : SheetJob {};
struct ConvertJob : SheetJob {};
struct AnalyzeJob : SheetJob {};

} // namespace moravel
