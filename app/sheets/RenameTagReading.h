#pragma once

#include "core/tags/EditableTags.h"

#include <QHash>
#include <QObject>
#include <QUrl>

#include <functional>
#include <stop_token>
#include <vector>

namespace moravel {

// Reads the tags of the rename sheet's files off the main thread, one file after another in
// the order given, without covers. A file that cannot be read is left out; when a URL comes
// twice the later reading wins. `done` runs on `receiver`'s thread with the readings, unless
// the receiver has gone or `stop` was asked for first: then reading ends after the file under
// way and nothing is handed back.
namespace RenameTagReading {

void start(std::vector<QUrl> urls, QObject *receiver, std::function<void(QHash<QUrl, EditableTags>)> done,
           std::stop_token stop);

// The reading itself, on the calling thread (what `start` runs on its worker).
QHash<QUrl, EditableTags> read(const std::vector<QUrl> &urls, std::stop_token stop);

} // namespace RenameTagReading

} // namespace moravel
