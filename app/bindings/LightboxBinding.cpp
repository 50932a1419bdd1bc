/*
 * Gives the lightbox one value made of the picture, its bytes and the playing track, rebuilt whole
 * on each of four session signals and once when bound.
 */
#include "app/bindings/LightboxBinding.h"

#include "app/nowplaying/Lightbox.h"
#include "session/PlayerSession.h"

namespace moravel::LightboxBinding {

void bind(PlayerSession &session, Lightbox &lightbox)
{
    auto *s = &session;
    const auto refresh = [s, &lightbox] {
        lightbox.setValue({.artwork = s->artwork(),
                           .artworkData = s->artworkData(),
                           .playing = s->playingID() ? s->track(*s->playingID()) : std::nullopt});
    };
    // The playlist's signal counts as well: the playing track can change or leave the list while
    // its ID stays the same.
    for (auto signal : {&PlayerSession::artworkChanged, &PlayerSession::artworkDataChanged,
                        &PlayerSession::playingIDChanged, &PlayerSession::tracksChanged})
        QObject::connect(s, signal, &lightbox, refresh);
    lightbox.setCallbacks({.dismiss = [s] { s->setIsLightboxShown(false); },
                           .undoToast = [s](const QUuid &toast) { s->undoToast(toast); }});
    refresh();
}

} // namespace moravel::LightboxBinding
