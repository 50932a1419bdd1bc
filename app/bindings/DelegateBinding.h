#pragma once

#include "app/desktop/ApplicationDelegate.h"

namespace moravel {

class PlayerSession;

// Where the application delegate meets the session.
namespace DelegateBinding {

// The session as the delegate asks of it; every call does nothing (and `isPlaying` says
// false) once the session has gone.
ApplicationDelegate::Program program(PlayerSession &session);

} // namespace DelegateBinding

} // namespace moravel
