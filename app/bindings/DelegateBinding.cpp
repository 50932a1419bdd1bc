#include "app/bindings/DelegateBinding.h"

#include "session/PlayerSession.h"

#include <QPointer>

namespace moravel::DelegateBinding {

ApplicationDelegate::Program program(PlayerSession &session)
{
    const QPointer<PlayerSession> weak(&session);
    return {.hasTracks = [weak] { return weak && !weak->tracks().empty(); },
            .open =
                [weak](const std::vector<QUrl> &files, OpenMode mode) {
                    if (weak)
                        weak->open(files, mode);
                },
            .isPlaying = [weak] { return weak && weak->isPlaying(); },
            // The session copies a cache kept in memory to disk when "sessionOnlyCache" has
            // since been turned off, and only then forgets the trashed files' rows, in its own
            // cache.
            .shutDown =
                [weak] {
                    if (weak)
                        weak->shutDown();
                }};
}

} // namespace moravel::DelegateBinding
