#pragma once

#include "app/waveform/WaveformLayout.h"

namespace moravel {

class PlayerSession;
class UserDefaults;
class WaveformWell;

// Where a waveform well meets the session: whenever one of the session's properties the well
// shows (the waveform, the playing track and its tags, position, length and loudness) or one
// of its five settings changes, the well is handed fresh inputs; a click on it seeks the
// session. The connections go with the well. Main thread.
namespace WaveformWellBinding {

// What the well shows now (without the seek callback).
WaveformWellView inputs(const PlayerSession &session, const UserDefaults &settings);

void bind(PlayerSession &session, UserDefaults &settings, WaveformWell &well);

} // namespace WaveformWellBinding

} // namespace moravel
