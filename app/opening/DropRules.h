#pragma once

#include <QList>
#include <QUrl>

namespace moravel {

// What a drop of files and folders opens and how, as plain functions: the window's own drop
// target and the drop zones read them.
namespace DropRules {

// How dropped items join: an empty playlist is replaced; otherwise Alt held replaces, else the
// items are added.
enum class DropMode { add, replace };
DropMode dropMode(bool playlistIsEmpty, bool optionHeld);

// The dropped URLs that are local files or folders, in their order; web links go.
QList<QUrl> droppedFiles(const QList<QUrl> &urls);

} // namespace DropRules

} // namespace moravel
