#pragma once

class QUuid;

namespace moravel {

class Lightbox;
class PlayerSession;

// Where the cover lightbox meets the session: it is handed the session's picture, its bytes and
// the playing track whenever one of them changes; dismissing it clears the session's request,
// and its toasts' Undo undoes through the session. The connections go with the lightbox.
// Main thread.
namespace LightboxBinding {

void bind(PlayerSession &session, Lightbox &lightbox);

} // namespace LightboxBinding

} // namespace moravel
