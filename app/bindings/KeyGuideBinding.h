#pragma once

class QWidget;

namespace moravel {

class PlayerSession;
class UserDefaults;

// Where the key guide meets the session.
namespace KeyGuideBinding {

// Shows the guide over `window` whenever the session asks for it (`isKeyGuideShown`): at once
// when it already does, as soon as the window is shown; closing the guide clears the request.
// One guide at most; it shows the session's key bindings as they change. The session's
// settings store is `defaults`. Main thread.
void attach(QWidget *window, PlayerSession &session, UserDefaults &defaults);

} // namespace KeyGuideBinding

} // namespace moravel
