#include "app/opening/DropRules.h"

#include "platform/LocalPath.h"

namespace moravel::DropRules {

DropMode dropMode(bool playlistIsEmpty, bool optionHeld)
{
    return playlistIsEmpty || optionHeld ? DropMode::replace : DropMode::add;
}

QList<QUrl> droppedFiles(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        // A file manager escapes a name's own bytes, UTF-8 or not.
        if (url.isLocalFile())
            files.append(LocalPath::inProgramForm(url));
    }
    return files;
}

} // namespace moravel::DropRules
