/*
 * Names an album by its folder, a track by its file stem, even without tracks.
 */
#include "session/SendJob.h"

#include "core/base/FileName.h"

namespace moravel {

QString SendJob::name() const
{
    if (isAlbum())
        return FileName::lastComponent(FileName::pathOf(url));
    return tracks.empty() ? FileName::stem(FileName::pathOf(url)) : tracks.front().fileStem();
}

} // namespace moravel
